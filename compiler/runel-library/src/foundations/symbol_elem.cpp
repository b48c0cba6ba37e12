#include "runel/library/foundations/symbol_elem.h"

#include <utility>

#include "runel/library/foundations/content_repr.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"

namespace runel {

namespace {

void write_text(const Content& content, std::string& out) { out += unpack<SymbolElem>(content).text.view(); }
const PlainTextImpl kPlainText{write_text};

}  // namespace

const void* SymbolElem::capability_table(Capability) { return &kPlainText; }

SharedString SymbolElem::repr(const Content& content) { return repr_markup(unpack<SymbolElem>(content).text); }

Content SymbolElem::packed(SharedString text) { return pack(SymbolElem{std::move(text)}); }

}  // namespace runel
