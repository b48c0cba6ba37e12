/*
 * Turns JSON values into package index entries and namespace entries, or into an error text that
 * says what was expected. Both record readers take either an array, matched by position, or an
 * object, matched by key, and pass the fields they know to small converters, whose first failure
 * ends the read. They part ways on repeated keys: an index entry keeps the last one, a namespace
 * entry refuses the second. read_namespace_list starts from raw text and parses it before any
 * record is read.
 */
#include "runel/kit/package_records.h"

#include <fmt/format.h>

#include <utility>

namespace runel::kit {

namespace {

SharedString invalid_type(const JsonValue& value, std::string_view expected) {
  return SharedString(fmt::format("invalid type: {}, expected {}", value.describe(), expected));
}

SharedString invalid_length(size_t length, std::string_view expected) {
  return SharedString(fmt::format("invalid length {}, expected {}", length, expected));
}

SharedString missing_field(std::string_view key) { return SharedString(fmt::format("missing field `{}`", key)); }

Result<SharedString, SharedString> text_of(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::String) return Err(invalid_type(value, "a string"));
  return SharedString(value.text);
}

Result<PackageVersion, SharedString> version_of(const JsonValue& value) {
  SharedString text = RUNEL_TRY(text_of(value));
  return PackageVersion::from_str(text.view());
}

// Null gives the same empty result as a missing key, while an empty string counts as a
// description.
Result<std::optional<SharedString>, SharedString> description_of(const JsonValue& value) {
  if (value.kind == JsonValue::Kind::Null) return std::optional<SharedString>();
  SharedString text = RUNEL_TRY(text_of(value));
  return std::optional<SharedString>(std::move(text));
}

// Whether `at` is the last member with its key: earlier ones are overridden.
bool is_last(const JsonValue& object, size_t at) {
  // For the keys name, version, name, position 0 meets its key again at 2 and gives false, while
  // position 2 has nothing after it and gives true.
  for (size_t later = at + 1; later < object.members.size(); later++) {
    if (object.members[later].key == object.members[at].key) return false;
  }
  return true;
}

Result<NamespaceEntry, SharedString> namespace_entry(const JsonValue& value) {
  std::optional<SharedString> namespace_;
  std::optional<SharedString> path;
  if (value.kind == JsonValue::Kind::Array) {
    const size_t length = value.items.size();
    // The second argument completes the message: one item gives `invalid length 1, expected struct
    // NamespaceEntry with 2 elements`, three give `invalid length 3, expected fewer elements in
    // array`.
    if (length < 2) return Err(invalid_length(length, "struct NamespaceEntry with 2 elements"));
    if (length > 2) return Err(invalid_length(length, "fewer elements in array"));
    namespace_ = RUNEL_TRY(text_of(value.items[0]));
    path = RUNEL_TRY(text_of(value.items[1]));
    return NamespaceEntry{std::move(*namespace_), std::move(*path)};
  }
  if (value.kind != JsonValue::Kind::Object) return Err(invalid_type(value, "struct NamespaceEntry"));
  for (const auto& [key, member] : value.members) {
    // Other keys give null and are skipped, their values unchecked.
    std::optional<SharedString>* field = key == "namespace" ? &namespace_ : key == "path" ? &path : nullptr;
    if (field == nullptr) continue;
    // Tested before the value is converted, so a second `path` holding a number is reported as a
    // duplicate and not as a wrong type.
    if (field->has_value()) return Err(SharedString(fmt::format("duplicate field `{}`", key)));
    *field = RUNEL_TRY(text_of(member));
  }
  if (!namespace_) return Err(missing_field("namespace"));
  if (!path) return Err(missing_field("path"));
  return NamespaceEntry{std::move(*namespace_), std::move(*path)};
}

}  // namespace

Result<PackageIndexEntry, SharedString> PackageIndexEntry::from_value(const JsonValue& value) {
  std::optional<SharedString> name;
  std::optional<PackageVersion> version;
  std::optional<SharedString> description;
  if (value.kind == JsonValue::Kind::Array) {
    const size_t length = value.items.size();
    // Two items are enough: the description is then left empty, as for an object without that key.
    if (length < 2) return Err(invalid_length(length, "struct PackageIndexEntry with 3 elements"));
    if (length > 3) return Err(invalid_length(length, "fewer elements in array"));
    name = RUNEL_TRY(text_of(value.items[0]));
    version = RUNEL_TRY(version_of(value.items[1]));
    if (length == 3) description = RUNEL_TRY(description_of(value.items[2]));
    return PackageIndexEntry{std::move(*name), *version, std::move(description)};
  }
  if (value.kind != JsonValue::Kind::Object) return Err(invalid_type(value, "struct PackageIndexEntry"));
  for (size_t at = 0; at < value.members.size(); at++) {
    // An overridden member is passed over before its value is looked at, so a numeric `version`
    // followed by a valid one raises no error.
    if (!is_last(value, at)) continue;
    const auto& [key, member] = value.members[at];
    if (key == "name") {
      name = RUNEL_TRY(text_of(member));
    } else if (key == "version") {
      version = RUNEL_TRY(version_of(member));
    } else if (key == "description") {
      description = RUNEL_TRY(description_of(member));
    }
  }
  if (!name) return Err(missing_field("name"));
  if (!version) return Err(missing_field("version"));
  return PackageIndexEntry{std::move(*name), *version, std::move(description)};
}

Result<std::vector<NamespaceEntry>, SharedString> read_namespace_list(std::string_view text) {
  auto parsed = parse_json_value(text);
  if (parsed.is_err()) return Err(SharedString(parsed.error()));
  const JsonValue& list = parsed.value();
  if (list.kind != JsonValue::Kind::Array) return Err(invalid_type(list, "a sequence"));
  std::vector<NamespaceEntry> entries;
  entries.reserve(list.items.size());
  // One bad item fails the whole list, and the entries read before it are dropped.
  for (const JsonValue& item : list.items) entries.push_back(RUNEL_TRY(namespace_entry(item)));
  return entries;
}

}  // namespace runel::kit
