// VirtualPath, PathRoot and RootedPath: how the compiler names files.
//
// A VirtualPath is one SharedString holding a normalised, slash-separated text that starts with
// "/": "/" alone is the root, anything else is "/" plus segments joined by "/", none of them empty,
// ".", ".." or holding a backslash. Copying costs at most one atomic increment (paths of up to 15
// bytes need no heap memory). A RootedPath puts such a path inside the project or one package;
// `intern` turns it into the 16-bit FileId that spans carry. All of these are immutable values:
// copies may be read from any thread. Views returned by the accessors borrow the path's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "runel/syntax/file_id.h"
#include "runel/syntax/package.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"

namespace runel {

class StableHasher;

enum class VirtualPathError : uint8_t {
  Escapes = 0,    // a ".." would go above the root
  Backslash = 1,  // a segment contains a backslash
};

// A path that cannot become a platform path; holds the offending component.
struct RealizeError {
  SharedString component;

  // "path contains invalid component `" component "`".
  SharedString fmt() const;

  friend bool operator==(const RealizeError&, const RealizeError&) = default;
};

// The pieces of `text` split at "/", empty ones included; views into `text`.
std::vector<std::string_view> components(std::string_view text);

class VirtualPath {
 public:
  // The root, "/".
  VirtualPath() : m_text("/") {}

  // Normalises `text` starting from the root.
  static Result<VirtualPath, VirtualPathError> new_(std::string_view text);
  // Normalises `text` on top of this path's segments; a leading "/" starts over at the root.
  Result<VirtualPath, VirtualPathError> join(std::string_view text) const;

  // The path without its last segment; none for the root.
  std::optional<VirtualPath> parent() const;

  std::string_view get_with_slash() const { return m_text; }
  std::string_view get_without_slash() const;

  // The last segment; none for the root.
  std::optional<std::string_view> file_name() const;
  // The file name after its last "."; none without a "." or when the only one leads the name.
  std::optional<std::string_view> extension() const;
  // The file name before its last "."; the whole name when it has no extension.
  std::optional<std::string_view> file_stem() const;
  // The path with its file name replaced by stem "." extension; the root is returned unchanged.
  // Callers pass fixed extensions, so one that makes an invalid segment is a broken invariant.
  VirtualPath with_extension(std::string_view extension) const;

  // The relative text that leads from the directory `base` to this path ("" when equal).
  SharedString relative_from(const VirtualPath& base) const;

  // The platform path of this path below `root`.
  Result<std::filesystem::path, RealizeError> realize(const std::filesystem::path& root) const;

  // Debug text: the path text.
  SharedString fmt() const { return m_text; }
  // The path text.
  void hash(StableHasher& h) const;

  friend bool operator==(const VirtualPath&, const VirtualPath&) = default;

 private:
  // Tests build malformed paths through this to reach the guards against them.
  friend struct VirtualPathTestAccess;

  explicit VirtualPath(SharedString text) : m_text(std::move(text)) {}

  // The pieces after the leading "/"; none for the root.
  std::vector<std::string_view> segments() const;

  SharedString m_text;
};

// Where a virtual path lives: the project being compiled, or one package.
class PathRoot {
 public:
  PathRoot() = default;  // the project

  static PathRoot project() { return PathRoot(); }
  static PathRoot package(PackageSpec spec) {
    PathRoot root;
    root.m_package = std::move(spec);
    return root;
  }

  bool is_project() const { return !m_package.has_value(); }
  // The package's specifier; none for the project.
  const std::optional<PackageSpec>& package_spec() const { return m_package; }

  // A variant word (0 project, 1 package), then the specifier.
  void hash(StableHasher& h) const;

  friend bool operator==(const PathRoot&, const PathRoot&) = default;

 private:
  std::optional<PackageSpec> m_package;
};

struct RootedPath {
  PathRoot root;
  VirtualPath path;

  // The same as FileId::new_(*this).
  FileId intern() const;

  // Debug text: the path for the project; the specifier's text then the path for a package.
  SharedString fmt() const;
  // The root, then the path.
  void hash(StableHasher& h) const;

  friend bool operator==(const RootedPath&, const RootedPath&) = default;
};

}  // namespace runel

template <>
struct std::hash<runel::RootedPath> {
  size_t operator()(const runel::RootedPath& path) const noexcept;
};
