#include "runel/library/text/text_elem.h"

#include <utility>

#include "foundations/elem_fields.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/utils/debug_str.h"

namespace runel {

namespace {

using Text = elem_fields::Required<TextElem, SharedString, &TextElem::text>;

constexpr std::string_view kSource = "text/mod";

const FieldVtable kFields[] = {
    elem_fields::required_vtable<Text>("text", "The text.", kSource, "TextElem::text"),
};

void write_text(const Content& content, std::string& out) { out += unpack<TextElem>(content).text.view(); }
const PlainTextImpl kPlainText{write_text};

const void* capability(u128 type_id) {
  if (type_id == type_id_of(Capability::PlainText)) return &kPlainText;
  return nullptr;
}

SharedString repr(const Content& content) {
  SharedString out("[");
  out.push_str(unpack<TextElem>(content).text);
  out.push_str("]");
  return out;
}

const ContentVtable kVtable{
    .name = "text",
    .title = "Text",
    .docs = "A run of text. Its settings decide how all text below a set rule looks and is laid out.",
    .source_path = kSource,
    .type_name = "TextElem",
    .keywords = {},
    .fields = kFields,
    .capability = capability,
    .drop = elem_entries::drop<TextElem>,
    .clone = elem_entries::clone<TextElem>,
    .hash = elem_entries::hash<TextElem>,
    .debug = elem_entries::debug<TextElem>,
    .repr = repr,
};

}  // namespace

const ContentVtable& TextElem::vtable() { return kVtable; }

Content TextElem::packed(SharedString text) { return pack(TextElem{std::move(text)}); }

void TextElem::hash(StableHasher& h) const { text.hash(h); }

std::string TextElem::debug() const { return "TextElem { text: " + debug_str(text) + " }"; }

}  // namespace runel
