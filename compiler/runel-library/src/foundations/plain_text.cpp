#include "runel/library/foundations/plain_text.h"

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/element.h"

namespace runel {

namespace {

void write_value(const Value& value, std::string& out) {
  if (value.kind() == ValueKind::Content) {
    write_plain_text(value.as<Content>(), out);
  } else if (value.kind() == ValueKind::Array) {
    for (const Value& item : value.as<Array>()) write_value(item, out);
  }
}

}  // namespace

SharedString plain_text(const Content& content) {
  std::string out;
  write_plain_text(content, out);
  return SharedString(out);
}

void write_plain_text(const Content& content, std::string& out) {
  const ContentVtable& vtable = content.vtable();
  if (vtable.capability) {
    if (const void* impl = vtable.capability(type_id_of(Capability::PlainText))) {
      static_cast<const PlainTextImpl*>(impl)->plain_text(content, out);
    }
  }
  // An element's own text and the content of its fields both count: a text's string field is not
  // content and is skipped here.
  for (const auto& [name, value] : content_fields(content)) write_value(value, out);
}

}  // namespace runel
