#include "runel/library/text/text_elem.h"

#include <utility>

#include "runel/library/foundations/plain_text.h"

namespace runel {

namespace {

void write_text(const Content& content, std::string& out) { out += unpack<TextElem>(content).text.view(); }
const PlainTextImpl kPlainText{write_text};

}  // namespace

const void* TextElem::capability_table(Capability) { return &kPlainText; }

SharedString TextElem::repr(const Content& content) {
  SharedString out("[");
  out.push_str(unpack<TextElem>(content).text);
  out.push_str("]");
  return out;
}

Content TextElem::packed(SharedString text) { return pack(TextElem{std::move(text)}); }

}  // namespace runel
