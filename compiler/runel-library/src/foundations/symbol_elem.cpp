/*
 * Connects the symbol element's text field to content: plain_text() appends it to the output,
 * repr() writes it as markup, and packed() wraps a text as content.
 */
#include "runel/library/foundations/symbol_elem.h"

#include <utility>

#include "runel/library/foundations/content_repr.h"
#include "runel/library/foundations/packed.h"

namespace runel {

void SymbolElem::plain_text(const Content& elem, std::string& out) { out += unpack<SymbolElem>(elem).text.view(); }

SharedString SymbolElem::repr(const Content& content) { return repr_markup(unpack<SymbolElem>(content).text); }

Content SymbolElem::packed(SharedString text) { return pack(SymbolElem{std::move(text)}); }

}  // namespace runel
