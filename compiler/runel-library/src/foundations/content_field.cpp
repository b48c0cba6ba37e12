/*
 * Reads an element's fields by name through the field table in its vtable. The label is handled
 * apart, because it lives in the content header and has no table entry. One lookup tells an
 * unknown name from an unset field, and the variants that return a message build their text from
 * that error. The last function goes over the same table by index and lets each entry update the
 * content from a style chain.
 */
#include "runel/library/foundations/content_field.h"

#include <utility>

#include "runel/library/foundations/element.h"
#include "runel/library/foundations/styles.h"

namespace runel {

namespace {

// The field table's entry for a readable name; null for unknown names, the label and internal ids.
const FieldVtable* table_field(const Content& content, std::string_view name) {
  // An id can lie past the end of the table, so it is checked against the size before it is used
  // as an index.
  std::optional<uint8_t> id = content.vtable().field_id(name);
  if (!id || *id >= content.vtable().fields.size()) return nullptr;
  return &content.vtable().fields[*id];
}

}  // namespace

Result<Value, FieldAccessError> get_field_by_name(const Content& content, std::string_view field) {
  if (field == "label") {
    // A missing label is reported as Unknown, not as Unset.
    if (const std::optional<Label>& label = content.header().label) return Value(*label);
    return Err(FieldAccessError{FieldAccessError::Kind::Unknown});
  }
  const FieldVtable* entry = table_field(content, field);
  if (!entry) return Err(FieldAccessError{FieldAccessError::Kind::Unknown});
  std::optional<Value> value = entry->get(content);
  if (!value) return Err(FieldAccessError{FieldAccessError::Kind::Unset});
  return std::move(*value);
}

MessageResult<Value> field_by_name(const Content& content, std::string_view field) {
  auto value = get_field_by_name(content, field);
  if (value.is_err()) return Err(value.error().message(content.vtable().name, field));
  return value.release_value();
}

MessageResult<Value> content_at(const Content& content, std::string_view field, std::optional<Value> default_) {
  auto value = get_field_by_name(content, field);
  if (value.is_ok()) return value.release_value();
  // The default answers both kinds of error, so a misspelt name gives the default too.
  if (default_) return std::move(*default_);
  return Err(value.error().message_no_default(content.vtable().name, field));
}

bool content_has(const Content& content, std::string_view field) {
  if (field == "label") return content.header().label.has_value();
  const FieldVtable* entry = table_field(content, field);
  // An unknown name gives false and no error.
  return entry && entry->is_set(content);
}

Dict content_fields(const Content& content) {
  Dict fields;
  for (const FieldVtable& entry : content.vtable().fields) {
    if (std::optional<Value> value = entry.get(content)) fields.insert(Str(entry.name), std::move(*value));
  }
  if (const std::optional<Label>& label = content.header().label) fields.insert(Str("label"), Value(*label));
  return fields;
}

void materialize(Content& content, StyleChain styles) {
  std::span<const FieldVtable> fields = content.vtable().fields;
  // The second bound keeps `i` below the label's id, however long the table is.
  for (size_t i = 0; i < fields.size() && i < ContentVtable::kLabelField; i++) fields[i].materialize(content, styles);
}

}  // namespace runel
