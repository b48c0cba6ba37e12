// The raw element and its lines: their plain text is the raw text itself.
#include "runel/library/gen/text/raw.gen.h"

#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"

namespace runel {

namespace {

void write_raw(const Content& content, std::string& out) { out += unpack<RawElem>(content).text.view(); }
void write_line(const Content& content, std::string& out) { out += unpack<RawLine>(content).text.view(); }

const PlainTextImpl kRawPlainText{write_raw};
const PlainTextImpl kLinePlainText{write_line};

}  // namespace

const void* RawElem::capability_table(Capability) { return &kRawPlainText; }
const void* RawLine::capability_table(Capability) { return &kLinePlainText; }

}  // namespace runel
