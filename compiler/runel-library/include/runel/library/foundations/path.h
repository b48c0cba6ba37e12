// Path arguments and the path value.
//
// The path value is a RootedPath (a virtual path in the project or in one package) carried by the
// dynamic variant. Functions that read files take a PathOrStr: a path value, already resolved, or a
// path string that is resolved against the file the call stands in, never leaving that file's root.
// A BundlePath names a place in the exported bundle, never a file of the project.
//
// All of these are immutable values; any thread may read and resolve them. Resolution is pure text
// work: whether a file exists is found out when the caller reads it through the world.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/str.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/path.h"
#include "runel/syntax/span.h"
#include "runel/syntax/spanned.h"

namespace runel {

class PathOrStr {
 public:
  // The empty string, where an element is built field by field.
  PathOrStr() : m_repr(Str()) {}
  PathOrStr(RootedPath path) : m_repr(std::move(path)) {}  // NOLINT: both forms convert implicitly
  PathOrStr(Str text) : m_repr(std::move(text)) {}        // NOLINT

  const RootedPath* path() const { return std::get_if<RootedPath>(&m_repr); }
  const Str* str() const { return std::get_if<Str>(&m_repr); }

  // A path value unchanged; a string joined onto the directory of `within` (a leading "/" starts at
  // its root), in the same root. Fails on a backslash or on a ".." that leaves the root.
  HintedResult<RootedPath> resolve(FileId within) const;
  // The same, where `within` may be unknown (code read from no file).
  HintedResult<RootedPath> resolve_if_some(std::optional<FileId> within) const;

  void hash(StableHasher& h) const;
  friend bool operator==(const PathOrStr&, const PathOrStr&) = default;

 private:
  std::variant<RootedPath, Str> m_repr;
};

// The place a path in the bundle names: "/" and at least one segment, normalised.
class BundlePath {
 public:
  // A normalised path text; the root alone fails.
  static MessageResult<BundlePath> new_(VirtualPath path);

  const VirtualPath& path() const { return m_path; }
  std::string_view get_with_slash() const { return m_path.get_with_slash(); }

  // The path text as a string literal.
  SharedString repr() const;
  std::string debug() const { return repr().str(); }
  void hash(StableHasher& h) const { m_path.hash(h); }

  friend bool operator==(const BundlePath&, const BundlePath&) = default;

 private:
  explicit BundlePath(VirtualPath path) : m_path(std::move(path)) {}

  VirtualPath m_path;
};

// "path(" + the virtual path, with its leading slash, as a string literal + ")"; the root is not shown.
SharedString path_repr(const RootedPath& path);

struct RootedPathExt {
  // The path constructor: resolves `path` against the file of `span`, reporting failures there.
  static SourceResult<RootedPath> construct(PathOrStr path, Span span);
};

namespace path {

// The body of the `path` constructor.
SourceResult<RootedPath> construct(Spanned<PathOrStr> path);

}  // namespace path

template <>
struct Reflect<RootedPath> {
  static CastInfo input() { return CastInfo::type(types::path); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<RootedPath> {
  static HintedResult<RootedPath> from_value(Value v);
};
template <>
struct IntoValue<RootedPath> {
  static Value into_value(RootedPath v);
};

template <>
struct Reflect<PathOrStr> {
  static CastInfo input() { return CastInfo::type(types::path) + CastInfo::type(types::str); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<RootedPath>::castable(v) || Reflect<Str>::castable(v); }
};
template <>
struct FromValue<PathOrStr> {
  static HintedResult<PathOrStr> from_value(Value v);
};
template <>
struct IntoValue<PathOrStr> {
  static Value into_value(PathOrStr v);
};

template <>
struct Reflect<BundlePath> {
  static CastInfo input() { return CastInfo::type(types::str); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v); }
};
template <>
struct FromValue<BundlePath> {
  static HintedResult<BundlePath> from_value(Value v);
};
template <>
struct IntoValue<BundlePath> {
  static Value into_value(BundlePath v) { return Value(Str(v.get_with_slash())); }
};

}  // namespace runel
