#include "runel/library/foundations/symbol_elem.h"

#include <utility>

#include "runel/library/foundations/plain_text.h"

namespace runel {

namespace {

void write_text(const Content& content, std::string& out) { out += unpack<SymbolElem>(content).text.view(); }
const PlainTextImpl kPlainText{write_text};

}  // namespace

const void* SymbolElem::capability_table(Capability) { return &kPlainText; }

SharedString SymbolElem::repr(const Content& content) {
  SharedString out("[");
  out.push_str(unpack<SymbolElem>(content).text);
  out.push_str("]");
  return out;
}

Content SymbolElem::packed(SharedString text) { return pack(SymbolElem{std::move(text)}); }

}  // namespace runel
