#include "runel/library/text/text_elem.h"

#include <utility>

#include "runel/library/foundations/content_repr.h"
#include "runel/library/foundations/plain_text.h"

namespace runel {

namespace {

void write_text(const Content& content, std::string& out) { out += unpack<TextElem>(content).text.view(); }
const PlainTextImpl kPlainText{write_text};

}  // namespace

const void* TextElem::capability_table(Capability) { return &kPlainText; }

SharedString TextElem::repr(const Content& content) { return repr_markup(unpack<TextElem>(content).text); }

Content TextElem::packed(SharedString text) { return pack(TextElem{std::move(text)}); }

}  // namespace runel
