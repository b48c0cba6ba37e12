/*
 * Turns the text of a package manifest into typed structs and checks the result against the
 * specifier it was requested by. The text is first parsed into one TOML document, which a reader
 * then walks from the root, filling the package, template and tool sections. Keys the reader does
 * not know are kept as handles into the document instead of being rejected. Those handles share
 * ownership of the document, so they stay usable after the reader is gone. Reading stops at the
 * first error, and validation is a separate step for the caller.
 */
#include "runel/syntax/package_manifest.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

#include "runel/syntax/toml.h"
#include "runel/utils/version.h"
#include "package_internal.h"

namespace runel {

using package_detail::quoted;

// A handle keeps the whole document alive and points at one node inside it.
struct TomlValue::Node {
  // Shared and const: handles made from one parse point into the same document, and none can
  // change it through this pointer.
  std::shared_ptr<const TomlDocument> document;
  TomlId id;

  const TomlNode& get() const { return document->node(id); }
};

// TOML has a single datetime kind, which is split here by the parts present: a date alone is Date,
// a time alone is Time, both together are DateTime.
TomlValue::Kind TomlValue::kind() const {
  const TomlNode& node = m_node->get();
  switch (node.kind) {
    case TomlKind::String: return Kind::String;
    case TomlKind::Integer: return Kind::Integer;
    case TomlKind::Float: return Kind::Float;
    case TomlKind::Boolean: return Kind::Boolean;
    case TomlKind::Datetime:
      if (!node.datetime.time) return Kind::Date;
      return node.datetime.date ? Kind::DateTime : Kind::Time;
    case TomlKind::Array: return Kind::Array;
    case TomlKind::Table: break;
  }
  return Kind::Table;
}

SharedString TomlValue::fmt() const { return m_node->document->fmt_inline(m_node->id); }

// The child handle holds the document itself and not its parent, so it may outlive the handle it
// came from.
std::optional<TomlValue> TomlValue::get(std::string_view key) const {
  std::optional<TomlId> child = m_node->document->find(m_node->id, key);
  if (!child) return std::nullopt;
  return TomlValue(std::make_shared<const Node>(Node{m_node->document, *child}));
}

namespace {

SharedString missing_field(std::string_view key) { return "missing field " + quoted(key); }

bool is_date_or_time(const TomlNode& value) { return value.kind == TomlKind::Datetime; }

// The shortest decimal text that reads back as `x`, never in exponent form; an integral value keeps
// a ".0" so that it still reads as a float.
SharedString format_float(double x) {
  // NaN and the infinities must leave before the formatting below, whose ".0" rule would turn
  // "inf" into "inf.0".
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  char buffer[400];  // the longest fixed form of a double has about 330 characters
  // Fixed format without a precision gives the shortest digits that round-trip: 0.1 gives "0.1"
  // and 3.0 gives "3", which becomes "3.0" below.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  if (ec != std::errc()) return "NaN";  // cannot happen with this buffer
  // to_chars writes no terminating zero, so the length has to come from `end`.
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  SharedString out(text);
  if (text.find('.') == std::string_view::npos) out.push_str(".0");
  return out;
}

// The text goes in as it is, without escaping. `Reader::tool` also uses this to name a date or
// time by its text.
SharedString describe_string(std::string_view text) {
  SharedString out("string \"");
  out.push_str(text);
  out.push('"');
  return out;
}

// How a value of the wrong type is named in a message. Dates and times count as maps: they read
// as a map holding their text under a key of their own.
SharedString describe(const TomlNode& value) {
  switch (value.kind) {
    case TomlKind::String: return describe_string(value.string);
    case TomlKind::Integer: return "integer " + package_detail::quoted(std::to_string(value.integer));
    case TomlKind::Float: return "floating point " + quoted(format_float(value.floating));
    case TomlKind::Boolean: return SharedString("boolean ") + quoted(value.boolean ? "true" : "false");
    case TomlKind::Array: return "sequence";
    case TomlKind::Table:
    case TomlKind::Datetime: break;
  }
  return "map";
}

// For `name = 3` the whole message reads "invalid type: integer `3`, expected a string".
SharedString invalid_type(const SharedString& found, std::string_view expected) {
  return "invalid type: " + found + ", expected " + expected;
}

SharedString invalid_type(const TomlNode& value, std::string_view expected) {
  return invalid_type(describe(value), expected);
}

// The entries of a value read where a struct belongs; nothing when it is no map at all. A date or
// time is a map whose only key no struct knows, so the struct then lacks every required key.
const std::vector<TomlEntry>* struct_entries(const TomlNode& value) {
  static const std::vector<TomlEntry> kNone;
  if (value.kind == TomlKind::Table) return &value.entries;
  if (is_date_or_time(value)) return &kNone;
  return nullptr;
}

Result<SharedString, SharedString> read_string(const TomlNode& value) {
  if (value.kind == TomlKind::String) return value.string;
  return Err(invalid_type(value, "a string"));
}

Result<PackageVersion, SharedString> read_version(const TomlNode& value) {
  SharedString text = RUNEL_TRY(read_string(value));
  return PackageVersion::from_str(text);
}

// The bound must be a TOML string: `compiler = 0.12` is a float and fails as a wrong type before
// any bound is parsed.
Result<VersionBound, SharedString> read_bound(const TomlNode& value) {
  SharedString text = RUNEL_TRY(read_string(value));
  return VersionBound::from_str(text);
}

// Walks one parsed document and builds the manifest from it. It keeps no state between calls
// besides the document, so its methods are const.
class Reader {
 public:
  explicit Reader(std::shared_ptr<const TomlDocument> document) : m_document(std::move(document)) {}

  Result<PackageManifest, SharedString> manifest() const {
    PackageManifest manifest;
    // A default-made PackageInfo looks no different from one that was read, so a flag records that
    // the section was present.
    bool has_package = false;
    for (const TomlEntry& entry : node(m_document->root()).entries) {
      std::string_view key = entry.key;
      if (key == "package") {
        manifest.package = RUNEL_TRY(package(node(entry.value)));
        has_package = true;
      } else if (key == "template") {
        manifest.template_ = RUNEL_TRY(template_(node(entry.value)));
      } else if (key == "tool") {
        manifest.tool = RUNEL_TRY(tool(node(entry.value)));
      } else {
        manifest.other_keys.insert_or_assign(entry.key, handle(entry.value));
      }
    }
    // Checked only after the loop, so an error inside a template or tool section is reported ahead
    // of a missing package section.
    if (!has_package) return Err(missing_field("package"));
    return manifest;
  }

 private:
  const TomlNode& node(TomlId id) const { return m_document->node(id); }

  TomlValue handle(TomlId id) const {
    return TomlValue(std::make_shared<const TomlValue::Node>(TomlValue::Node{m_document, id}));
  }

  // One item that is no string fails the whole list. An empty array gives an empty list, and a
  // bare string is not taken as a list of one.
  Result<std::vector<SharedString>, SharedString> read_list(const TomlNode& value) const {
    if (value.kind != TomlKind::Array) return Err(invalid_type(value, "a sequence"));
    std::vector<SharedString> items;
    items.reserve(value.items.size());
    for (TomlId item : value.items) items.push_back(RUNEL_TRY(read_string(node(item))));
    return items;
  }

  // Name, version and entrypoint are required; the other known fields keep their defaults when
  // absent. Accepting a new key takes a branch here, since otherwise it lands among the unknown
  // ones.
  Result<PackageInfo, SharedString> package(const TomlNode& value) const {
    auto entries = struct_entries(value);
    if (!entries) return Err(invalid_type(value, "struct PackageInfo"));
    PackageInfo info;
    bool has_name = false, has_version = false, has_entrypoint = false;
    for (const TomlEntry& entry : *entries) {
      std::string_view key = entry.key;
      const TomlNode& field = node(entry.value);
      if (key == "name") {
        info.name = RUNEL_TRY(read_string(field));
        has_name = true;
      } else if (key == "version") {
        info.version = RUNEL_TRY(read_version(field));
        has_version = true;
      } else if (key == "entrypoint") {
        info.entrypoint = RUNEL_TRY(read_string(field));
        has_entrypoint = true;
      } else if (key == "authors") {
        info.authors = RUNEL_TRY(read_list(field));
      } else if (key == "license") {
        info.license = RUNEL_TRY(read_string(field));
      } else if (key == "description") {
        info.description = RUNEL_TRY(read_string(field));
      } else if (key == "homepage") {
        info.homepage = RUNEL_TRY(read_string(field));
      } else if (key == "repository") {
        info.repository = RUNEL_TRY(read_string(field));
      } else if (key == "keywords") {
        info.keywords = RUNEL_TRY(read_list(field));
      } else if (key == "categories") {
        info.categories = RUNEL_TRY(read_list(field));
      } else if (key == "disciplines") {
        info.disciplines = RUNEL_TRY(read_list(field));
      } else if (key == "compiler") {
        info.compiler = RUNEL_TRY(read_bound(field));
      } else if (key == "exclude") {
        info.exclude = RUNEL_TRY(read_list(field));
      } else {
        info.other_keys.insert_or_assign(entry.key, handle(entry.value));
      }
    }
    // The required fields are checked in this fixed order, whatever order the manifest uses. A
    // manifest lacking both name and version is told about the name.
    if (!has_name) return Err(missing_field("name"));
    if (!has_version) return Err(missing_field("version"));
    if (!has_entrypoint) return Err(missing_field("entrypoint"));
    return info;
  }

  // Works like `package`, with path and entrypoint required and the thumbnail optional. This
  // entrypoint is the template's own field, separate from the package's.
  Result<TemplateInfo, SharedString> template_(const TomlNode& value) const {
    auto entries = struct_entries(value);
    if (!entries) return Err(invalid_type(value, "struct TemplateInfo"));
    TemplateInfo info;
    bool has_path = false, has_entrypoint = false;
    for (const TomlEntry& entry : *entries) {
      std::string_view key = entry.key;
      const TomlNode& field = node(entry.value);
      if (key == "path") {
        info.path = RUNEL_TRY(read_string(field));
        has_path = true;
      } else if (key == "entrypoint") {
        info.entrypoint = RUNEL_TRY(read_string(field));
        has_entrypoint = true;
      } else if (key == "thumbnail") {
        info.thumbnail = RUNEL_TRY(read_string(field));
      } else {
        info.other_keys.insert_or_assign(entry.key, handle(entry.value));
      }
    }
    if (!has_path) return Err(missing_field("path"));
    if (!has_entrypoint) return Err(missing_field("entrypoint"));
    return info;
  }

  // Stricter than the other sections about its entries: each must be a table, whatever its key, so
  // there are no unknown keys to collect. An empty section is fine and gives no tables.
  Result<ToolInfo, SharedString> tool(const TomlNode& value) const {
    // A date's one entry is its own text, which is no table.
    if (is_date_or_time(value)) return Err(invalid_type(describe_string(value.datetime.fmt()), "a map"));
    if (value.kind != TomlKind::Table) return Err(invalid_type(value, "struct ToolInfo"));
    ToolInfo info;
    for (const TomlEntry& entry : value.entries) {
      const TomlNode& section = node(entry.value);
      if (section.kind != TomlKind::Table) return Err(invalid_type(section, "a map"));
      // Only a handle is stored. What stands inside a tool's table is not read or checked here.
      info.tables.insert_or_assign(entry.key, handle(entry.value));
    }
    return info;
  }

  std::shared_ptr<const TomlDocument> m_document;
};

}  // namespace

// Returns the keys alone, in the order the container iterates them; the values are not looked at.
std::vector<SharedString> unknown_keys(const TomlEntries& entries) {
  std::vector<SharedString> keys;
  keys.reserve(entries.size());
  for (const auto& entry : entries) keys.push_back(entry.first);
  return keys;
}

// Only the message of a syntax error is passed on. On success the document moves into shared
// ownership, because the handles in the returned manifest outlive this call and the temporary
// reader.
Result<PackageManifest, SharedString> PackageManifest::from_toml(std::string_view text) {
  auto parsed = TomlDocument::parse(text);
  if (parsed.is_err()) return Err(parsed.error().message);
  return Reader(std::make_shared<const TomlDocument>(parsed.release_value())).manifest();
}

// Returns nothing when the manifest fits, otherwise the message for the first mismatch: name, then
// version, then compiler. The specifier's namespace is not compared.
std::optional<SharedString> PackageManifest::validate(const PackageSpec& spec) const {
  if (package.name != spec.name) return "package manifest contains mismatched name " + quoted(package.name);
  if (package.version != spec.version)
    return "package manifest contains mismatched version " + package.version.fmt();
  // A manifest without a compiler bound accepts any compiler. With a bound of 0.13, a running
  // 0.12.5 is refused and 0.13.0 is accepted.
  if (package.compiler) {
    const CompilerVersion& running = version::version();
    // The running compiler's version is copied into a PackageVersion so that meets_minimum can
    // compare it and fmt can print it in the message.
    PackageVersion current{running.major, running.minor, running.patch};
    if (!meets_minimum(current, *package.compiler))
      return "package requires Runel " + package.compiler->fmt() + " or newer (current version is " + current.fmt() +
             ")";
  }
  return std::nullopt;
}

}  // namespace runel
