#include "runel/syntax/package_manifest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>

// The only place toml++ is seen: header-only, and without exceptions, so parse() returns a result.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include "runel/utils/version.h"
#include "package_internal.h"

namespace runel {

using package_detail::quoted;

// A handle keeps the whole document alive and points at one node inside it.
struct TomlValue::Node {
  std::shared_ptr<const toml::table> document;
  const toml::node* node;
};

TomlValue::Kind TomlValue::kind() const {
  switch (m_node->node->type()) {
    case toml::node_type::string: return Kind::String;
    case toml::node_type::integer: return Kind::Integer;
    case toml::node_type::floating_point: return Kind::Float;
    case toml::node_type::boolean: return Kind::Boolean;
    case toml::node_type::date: return Kind::Date;
    case toml::node_type::time: return Kind::Time;
    case toml::node_type::date_time: return Kind::DateTime;
    case toml::node_type::array: return Kind::Array;
    case toml::node_type::table:
    case toml::node_type::none: break;
  }
  return Kind::Table;
}

SharedString TomlValue::fmt() const {
  std::ostringstream out;
  if (const toml::table* table = m_node->node->as_table()) {
    // Written as a document, a table turns its sub-tables into [headers] relative to itself.
    toml::table copy = *table;
    copy.is_inline(true);
    out << toml::toml_formatter(copy);
  } else {
    out << toml::toml_formatter(*m_node->node);
  }
  return SharedString(out.str());
}

std::optional<TomlValue> TomlValue::get(std::string_view key) const {
  const toml::table* table = m_node->node->as_table();
  if (!table) return std::nullopt;
  const toml::node* child = table->get(key);
  if (!child) return std::nullopt;
  return TomlValue(std::make_shared<const Node>(Node{m_node->document, child}));
}

namespace {

// toml++ checks the depth of nested arrays and inline tables but not of tables made by dotted keys,
// and it walks and frees its tree recursively: `a.a.a...` a few hundred thousand keys long
// overflows the stack inside the parser. Refusing deeper documents first keeps that from happening.
constexpr size_t kMaxDepth = 512;

// Whether some valid document starting like `text` could nest deeper than `limit`. Counts along
// the current nesting: the last header's keys twice (each may step through an array of tables),
// the keys of the current statement and of each open inline table, and one per open bracket. It
// only ever counts too much: where it misreads the text, the text is no valid TOML and toml++
// stops at or before that point.
bool nests_deeper_than(std::string_view text, size_t limit) {
  struct Frame {
    bool inline_table;
    size_t keys;  // segments of the key being read in an inline table
  };
  std::vector<Frame> frames;
  size_t depth = 0;
  size_t header = 0;          // counted for the last [header]
  size_t statement_keys = 0;  // segments of the top-level key being read
  bool in_key = true;         // reading a key, not a value
  bool key_started = false;
  size_t i = 0;
  const size_t n = text.size();

  auto add_key_segment = [&] {
    if (frames.empty()) {
      statement_keys++;
    } else {
      frames.back().keys++;
    }
    depth++;
  };
  auto skip_string = [&] {
    char quote = text[i];
    bool escapes = quote == '"';
    if (text.substr(i, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''")) {
      i += 3;
      while (i < n) {
        if (escapes && text[i] == '\\') {
          i += 2;
        } else if (text.substr(i, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''")) {
          i += 3;
          // Up to two more quotes belong to the text, right before the closing three.
          for (int extra = 0; extra < 2 && i < n && text[i] == quote; extra++) i++;
          return;
        } else {
          i++;
        }
      }
      return;
    }
    i++;
    while (i < n && text[i] != '\n') {
      if (escapes && text[i] == '\\') {
        i += 2;
        continue;
      }
      if (text[i++] == quote) return;
    }
  };

  while (i < n) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      if (in_key && !key_started) {
        add_key_segment();
        key_started = true;
      }
      skip_string();
    } else if (c == '#') {
      while (i < n && text[i] != '\n') i++;
      continue;
    } else if (c == '\n') {
      if (frames.empty()) {
        depth -= statement_keys;
        statement_keys = 0;
        in_key = true;
        key_started = false;
      }
      i++;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      i++;
    } else if (c == '[' && frames.empty() && in_key && !key_started) {
      // A table header: its keys replace the previous header's.
      size_t segments = 1;
      i++;
      while (i < n && text[i] != ']' && text[i] != '\n') {
        if (text[i] == '"' || text[i] == '\'') {
          skip_string();
          continue;
        }
        if (text[i] == '.') segments++;
        i++;
      }
      depth -= header;
      header = 2 * segments;
      depth += header;
      key_started = true;  // the rest of the line holds no key
    } else if ((c == '[' || c == '{') && !in_key) {
      frames.push_back({c == '{', 0});
      depth++;
      in_key = c == '{';
      key_started = false;
      i++;
    } else if ((c == ']' || c == '}') && !frames.empty() && frames.back().inline_table == (c == '}')) {
      depth -= 1 + frames.back().keys;
      frames.pop_back();
      in_key = false;
      i++;
    } else if (c == ',' && !frames.empty()) {
      Frame& top = frames.back();
      depth -= top.keys;
      top.keys = 0;
      in_key = top.inline_table;
      key_started = false;
      i++;
    } else if (c == '=' && in_key) {
      in_key = false;
      i++;
    } else if (c == '.' && in_key) {
      add_key_segment();
      i++;
    } else {
      if (in_key && !key_started) {
        add_key_segment();
        key_started = true;
      }
      i++;
    }
    if (depth > limit) return true;
  }
  return false;
}

SharedString missing_field(std::string_view key) { return "missing field " + quoted(key); }

bool is_date_or_time(const toml::node& value) { return value.is_date() || value.is_time() || value.is_date_time(); }

// The shortest decimal text that reads back as `x`, never in exponent form; an integral value keeps
// a ".0" so that it still reads as a float.
SharedString format_float(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  char buffer[400];  // the longest fixed form of a double has about 330 characters
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  if (ec != std::errc()) return "NaN";  // cannot happen with this buffer
  std::string_view text(buffer, static_cast<size_t>(end - buffer));
  SharedString out(text);
  if (text.find('.') == std::string_view::npos) out.push_str(".0");
  return out;
}

SharedString describe_string(std::string_view text) {
  SharedString out("string \"");
  out.push_str(text);
  out.push('"');
  return out;
}

// How a value of the wrong type is named in a message. Dates and times count as maps: they read
// as a map holding their text under a key of their own.
SharedString describe(const toml::node& value) {
  switch (value.type()) {
    case toml::node_type::string: return describe_string(value.as_string()->get());
    case toml::node_type::integer: return "integer " + quoted(std::to_string(value.as_integer()->get()));
    case toml::node_type::floating_point: return "floating point " + quoted(format_float(value.as_floating_point()->get()));
    case toml::node_type::boolean: return SharedString("boolean ") + quoted(value.as_boolean()->get() ? "true" : "false");
    case toml::node_type::array: return "sequence";
    case toml::node_type::table:
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
    case toml::node_type::none: break;
  }
  return "map";
}

SharedString invalid_type(const SharedString& found, std::string_view expected) {
  return "invalid type: " + found + ", expected " + expected;
}

SharedString invalid_type(const toml::node& value, std::string_view expected) {
  return invalid_type(describe(value), expected);
}

struct Entry {
  std::string_view key;
  const toml::node* value;
};

// toml++ keeps a table sorted by key, while reading must follow the text. The key's position is
// where it first appeared; the table's own position moves to its [header] when a [table.child]
// created it earlier.
std::vector<Entry> in_text_order(const toml::table& table) {
  struct Positioned {
    toml::source_position at;
    Entry entry;
  };
  std::vector<Positioned> entries;
  entries.reserve(table.size());
  for (const auto& [key, value] : table) entries.push_back({key.source().begin, {key.str(), &value}});
  std::stable_sort(entries.begin(), entries.end(), [](const Positioned& a, const Positioned& b) {
    if (a.at.line != b.at.line) return a.at.line < b.at.line;
    return a.at.column < b.at.column;
  });
  std::vector<Entry> ordered;
  ordered.reserve(entries.size());
  for (const Positioned& p : entries) ordered.push_back(p.entry);
  return ordered;
}

// The entries of a value read where a struct belongs; nothing when it is no map at all. A date or
// time is a map whose only key no struct knows, so the struct then lacks every required key.
std::optional<std::vector<Entry>> struct_entries(const toml::node& value) {
  if (const toml::table* table = value.as_table()) return in_text_order(*table);
  if (is_date_or_time(value)) return std::vector<Entry>{};
  return std::nullopt;
}

Result<SharedString, SharedString> read_string(const toml::node& value) {
  if (const toml::value<std::string>* text = value.as_string()) return SharedString(text->get());
  return Err(invalid_type(value, "a string"));
}

Result<std::vector<SharedString>, SharedString> read_list(const toml::node& value) {
  const toml::array* array = value.as_array();
  if (!array) return Err(invalid_type(value, "a sequence"));
  std::vector<SharedString> items;
  items.reserve(array->size());
  for (const toml::node& item : *array) items.push_back(RUNEL_TRY(read_string(item)));
  return items;
}

Result<PackageVersion, SharedString> read_version(const toml::node& value) {
  SharedString text = RUNEL_TRY(read_string(value));
  return PackageVersion::from_str(text);
}

Result<VersionBound, SharedString> read_bound(const toml::node& value) {
  SharedString text = RUNEL_TRY(read_string(value));
  return VersionBound::from_str(text);
}

class Reader {
 public:
  explicit Reader(std::shared_ptr<const toml::table> document) : m_document(std::move(document)) {}

  Result<PackageManifest, SharedString> manifest() const {
    PackageManifest manifest;
    bool has_package = false;
    for (auto [key, value] : in_text_order(*m_document)) {
      if (key == "package") {
        manifest.package = RUNEL_TRY(package(*value));
        has_package = true;
      } else if (key == "template") {
        manifest.template_ = RUNEL_TRY(template_(*value));
      } else if (key == "tool") {
        manifest.tool = RUNEL_TRY(tool(*value));
      } else {
        manifest.other_keys.insert_or_assign(SharedString(key), handle(*value));
      }
    }
    if (!has_package) return Err(missing_field("package"));
    return manifest;
  }

 private:
  TomlValue handle(const toml::node& value) const {
    return TomlValue(std::make_shared<const TomlValue::Node>(TomlValue::Node{m_document, &value}));
  }

  Result<PackageInfo, SharedString> package(const toml::node& value) const {
    auto entries = struct_entries(value);
    if (!entries) return Err(invalid_type(value, "struct PackageInfo"));
    PackageInfo info;
    bool has_name = false, has_version = false, has_entrypoint = false;
    for (auto [key, field] : *entries) {
      if (key == "name") {
        info.name = RUNEL_TRY(read_string(*field));
        has_name = true;
      } else if (key == "version") {
        info.version = RUNEL_TRY(read_version(*field));
        has_version = true;
      } else if (key == "entrypoint") {
        info.entrypoint = RUNEL_TRY(read_string(*field));
        has_entrypoint = true;
      } else if (key == "authors") {
        info.authors = RUNEL_TRY(read_list(*field));
      } else if (key == "license") {
        info.license = RUNEL_TRY(read_string(*field));
      } else if (key == "description") {
        info.description = RUNEL_TRY(read_string(*field));
      } else if (key == "homepage") {
        info.homepage = RUNEL_TRY(read_string(*field));
      } else if (key == "repository") {
        info.repository = RUNEL_TRY(read_string(*field));
      } else if (key == "keywords") {
        info.keywords = RUNEL_TRY(read_list(*field));
      } else if (key == "categories") {
        info.categories = RUNEL_TRY(read_list(*field));
      } else if (key == "disciplines") {
        info.disciplines = RUNEL_TRY(read_list(*field));
      } else if (key == "compiler") {
        info.compiler = RUNEL_TRY(read_bound(*field));
      } else if (key == "exclude") {
        info.exclude = RUNEL_TRY(read_list(*field));
      } else {
        info.other_keys.insert_or_assign(SharedString(key), handle(*field));
      }
    }
    if (!has_name) return Err(missing_field("name"));
    if (!has_version) return Err(missing_field("version"));
    if (!has_entrypoint) return Err(missing_field("entrypoint"));
    return info;
  }

  Result<TemplateInfo, SharedString> template_(const toml::node& value) const {
    auto entries = struct_entries(value);
    if (!entries) return Err(invalid_type(value, "struct TemplateInfo"));
    TemplateInfo info;
    bool has_path = false, has_entrypoint = false;
    for (auto [key, field] : *entries) {
      if (key == "path") {
        info.path = RUNEL_TRY(read_string(*field));
        has_path = true;
      } else if (key == "entrypoint") {
        info.entrypoint = RUNEL_TRY(read_string(*field));
        has_entrypoint = true;
      } else if (key == "thumbnail") {
        info.thumbnail = RUNEL_TRY(read_string(*field));
      } else {
        info.other_keys.insert_or_assign(SharedString(key), handle(*field));
      }
    }
    if (!has_path) return Err(missing_field("path"));
    if (!has_entrypoint) return Err(missing_field("entrypoint"));
    return info;
  }

  Result<ToolInfo, SharedString> tool(const toml::node& value) const {
    if (is_date_or_time(value)) {
      // Its one entry is the date's own text, which is no table.
      std::ostringstream text;
      value.visit([&text](const auto& v) { text << v; });
      return Err(invalid_type(describe_string(text.str()), "a map"));
    }
    const toml::table* table = value.as_table();
    if (!table) return Err(invalid_type(value, "struct ToolInfo"));
    ToolInfo info;
    for (auto [key, section] : in_text_order(*table)) {
      if (!section->is_table()) return Err(invalid_type(*section, "a map"));
      info.tables.insert_or_assign(SharedString(key), handle(*section));
    }
    return info;
  }

  std::shared_ptr<const toml::table> m_document;
};

}  // namespace

Result<PackageManifest, SharedString> PackageManifest::from_toml(std::string_view text) {
  if (nests_deeper_than(text, kMaxDepth))
    return Err(SharedString("document is nested more than ") + std::to_string(kMaxDepth) + " levels deep");
  toml::parse_result parsed = toml::parse(text);
  if (!parsed) return Err(SharedString(parsed.error().description()));
  return Reader(std::make_shared<const toml::table>(std::move(parsed).table())).manifest();
}

std::optional<SharedString> PackageManifest::validate(const PackageSpec& spec) const {
  if (package.name != spec.name) return "package manifest contains mismatched name " + quoted(package.name);
  if (package.version != spec.version)
    return "package manifest contains mismatched version " + package.version.fmt();
  if (package.compiler) {
    const CompilerVersion& running = version::version();
    PackageVersion current{running.major, running.minor, running.patch};
    if (!meets_minimum(current, *package.compiler))
      return "package requires Runel " + package.compiler->fmt() + " or newer (current version is " + current.fmt() +
             ")";
  }
  return std::nullopt;
}

}  // namespace runel
