// PackageManifest: a package's "runel.toml", read in one go and checked against the package that
// was asked for.
//
// Plain values owning their texts and lists. Keys the reader does not know survive as TomlValue
// handles into one immutable copy of the parsed document, shared by every handle and freed with
// the last; copying a manifest copies strings and bumps reference counts, nothing is parsed again.
// Nothing changes after reading; any thread may read a manifest and its values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "runel/syntax/package.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel {

// One TOML value as the manifest wrote it. A cheap handle: copies share the document.
class TomlValue {
 public:
  enum class Kind : uint8_t { String, Integer, Float, Boolean, Date, Time, DateTime, Array, Table };

  // Defined by the reader, the only place that builds handles.
  struct Node;
  explicit TomlValue(std::shared_ptr<const Node> node) : m_node(std::move(node)) {}

  Kind kind() const;
  // TOML's inline syntax, keys sorted: `1`, `'text'`, `[ 1, 2 ]`, `{ a = 1, b = { c = true } }`.
  SharedString fmt() const;
  // The entry under `key` of a table; nothing for other kinds or a missing key.
  std::optional<TomlValue> get(std::string_view key) const;

 private:
  std::shared_ptr<const Node> m_node;
};

// Keys a table holds beyond the ones the reader knows, sorted by key.
using TomlEntries = std::map<SharedString, TomlValue, std::less<>>;

// The keys of `entries` in byte order: what a reader that keeps only names sees of them.
std::vector<SharedString> unknown_keys(const TomlEntries& entries);

// The [package] table. Lists and optional texts are taken as written: nothing is trimmed, and
// empty texts are allowed.
struct PackageInfo {
  SharedString name;
  PackageVersion version;
  SharedString entrypoint;
  std::vector<SharedString> authors;
  std::optional<SharedString> license;
  std::optional<SharedString> description;
  std::optional<SharedString> homepage;
  std::optional<SharedString> repository;
  std::vector<SharedString> keywords;
  std::vector<SharedString> categories;
  std::vector<SharedString> disciplines;
  // The oldest compiler the package works with.
  std::optional<VersionBound> compiler;
  std::vector<SharedString> exclude;
  TomlEntries other_keys;

  std::vector<SharedString> unknown_keys() const { return runel::unknown_keys(other_keys); }
};

// The [template] table of a package that can start a new project.
struct TemplateInfo {
  SharedString path;
  SharedString entrypoint;
  std::optional<SharedString> thumbnail;
  TomlEntries other_keys;

  std::vector<SharedString> unknown_keys() const { return runel::unknown_keys(other_keys); }
};

// The [tool] table: one table per tool, kept unread for the tool that owns it.
struct ToolInfo {
  TomlEntries tables;
};

struct PackageManifest {
  PackageInfo package;
  std::optional<TemplateInfo> template_;
  ToolInfo tool;
  TomlEntries other_keys;

  std::vector<SharedString> unknown_keys() const { return runel::unknown_keys(other_keys); }

  // Reads and checks every table, [template] and [tool] included, even where an import needs only
  // [package]. Keys are read in the order the text first names them; the first fault ends the read
  // with one message and no position. Required keys are reported missing after their table, in
  // field order. A TOML syntax fault gives the reader's message without its position.
  static Result<PackageManifest, SharedString> from_toml(std::string_view text);

  // Whether this manifest belongs to `spec` and the running compiler is new enough for it: the name,
  // then the version, then the compiler bound. The first mismatch's message, or nothing.
  [[nodiscard]] std::optional<SharedString> validate(const PackageSpec& spec) const;
};

}  // namespace runel
