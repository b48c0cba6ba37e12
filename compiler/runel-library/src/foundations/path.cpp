/*
 * Resolves paths given as text or as rooted paths, and converts path types to and from dynamic
 * values. Text is joined to the directory of the file it is resolved within and keeps that file's
 * root, while a rooted path is returned as it is. The `construct` functions take the file from the
 * source span and attach errors to that span. Bundle paths are built from text, which is
 * normalised before it is checked for having a component.
 */
#include "runel/library/foundations/path.h"

#include <string>

#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/gen/foundations/path.gen.h"

namespace runel {

namespace {

// How a path travels in the dynamic variant: the rooted path with the operations a boxed value needs.
struct PathValue {
  RootedPath path;

  std::string debug() const { return std::string(path.fmt()); }
  SharedString repr() const { return path_repr(path); }
  void hash(StableHasher& h) const { path.hash(h); }
  static Type native_type() { return Type(types::path); }
  friend bool operator==(const PathValue&, const PathValue&) = default;
};

// The result is quoted for display in a hint and is not a path to open: `a\b` comes back as "a/b"
// with the quotes.
SharedString with_forward_slashes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return repr::repr_str(out);
}

HintedString backslash_error(std::string_view text) {
  return HintedString(SharedString("path must not contain a backslash"))
      .and_hint(SharedString("use forward slashes instead: `") + with_forward_slashes(text) + "`");
}

}  // namespace

void PathOrStr::hash(StableHasher& h) const {
  // The index of the active alternative goes in first, so that a rooted path and a string feed the
  // hasher differently.
  h.write_usize(m_repr.index());
  if (const RootedPath* rooted = path()) {
    rooted->hash(h);
  } else {
    h.write_str(str()->view());
  }
}

HintedResult<RootedPath> PathOrStr::resolve(FileId within) const {
  // A rooted path ignores `within`, since it already carries its own root.
  if (const RootedPath* resolved = path()) return *resolved;
  std::string_view text = *str();
  const RootedPath& file = within.get();
  // Text is relative to the file's directory: within `/chapters/one`, `img.png` is joined to
  // `/chapters`. A path that has no parent serves as its own base.
  VirtualPath base = file.path.parent().value_or(file.path);
  Result<VirtualPath, VirtualPathError> joined = base.join(text);
  if (joined.is_ok()) return RootedPath{file.root, joined.release_value()};

  switch (joined.error()) {
    case VirtualPathError::Backslash:
      return Err(backslash_error(text)
                     .and_hint_str("in earlier Runel versions, backslashes indicated path separators on Windows")
                     .and_hint_str("this behavior is no longer supported as it is not portable"));
    case VirtualPathError::Escapes: {
      std::string_view root = file.root.is_project() ? "project" : "package";
      HintedString error(SharedString("path `") + repr::repr_str(text) + "` would escape the " + root + " root");
      error = std::move(error).and_hint(SharedString("cannot access files outside of the ") + root + " sandbox");
      // The hint is tied to the project root and left out for files in a package.
      if (file.root.is_project()) error = std::move(error).and_hint_str("you can adjust the project root with the `--root` argument");
      return Err(std::move(error));
    }
  }
  // Both cases above return, so this line is reached just for an error value that matches neither.
  return Err(diag::internal_error("unknown path error"));
}

HintedResult<RootedPath> PathOrStr::resolve_if_some(std::optional<FileId> within) const {
  // The file is checked before the kind of path, so without one even a rooted path is refused.
  if (!within) return Err(HintedString(SharedString("cannot access file system from here")));
  return resolve(*within);
}

MessageResult<BundlePath> BundlePath::new_(VirtualPath path) {
  // The bare root names no file in the bundle, so it is rejected here and a constructed value has
  // at least one component.
  if (path.get_with_slash() == "/") return Err(SharedString("path must have at least one component"));
  return BundlePath(std::move(path));
}

SharedString BundlePath::repr() const { return repr::repr_str(get_with_slash()); }

SharedString path_repr(const RootedPath& path) {
  return SharedString("path(") + repr::repr_str(path.path.get_with_slash()) + ")";
}

SourceResult<RootedPath> RootedPathExt::construct(PathOrStr path, Span span) {
  HintedResult<RootedPath> resolved = path.resolve_if_some(span.id());
  if (resolved.is_err()) return Err(resolved.error().into_diagnostics(span));
  return resolved.release_value();
}

namespace path {

SourceResult<RootedPath> construct(Spanned<PathOrStr> path) {
  return RootedPathExt::construct(std::move(path.v), path.span);
}

}  // namespace path

bool Reflect<RootedPath>::castable(const Value& v) {
  // The dynamic variant can hold other types as well, so the kind alone is not enough; the
  // downcast decides.
  return v.kind() == ValueKind::Dyn && v.as<DynValue>().downcast<PathValue>() != nullptr;
}

HintedResult<RootedPath> FromValue<RootedPath>::from_value(Value v) {
  if (v.kind() == ValueKind::Dyn) {
    if (const PathValue* path = v.as<DynValue>().downcast<PathValue>()) return path->path;
  }
  return Err(Reflect<RootedPath>::input().error(v));
}

Value IntoValue<RootedPath>::into_value(RootedPath v) { return Value(DynValue::make(PathValue{std::move(v)})); }

HintedResult<PathOrStr> FromValue<PathOrStr>::from_value(Value v) {
  if (Reflect<RootedPath>::castable(v)) return PathOrStr(RUNEL_TRY(FromValue<RootedPath>::from_value(std::move(v))));
  if (Reflect<Str>::castable(v)) return PathOrStr(RUNEL_TRY(FromValue<Str>::from_value(std::move(v))));
  return Err(Reflect<PathOrStr>::input().error(v));
}

Value IntoValue<PathOrStr>::into_value(PathOrStr v) {
  // A rooted path goes back into its boxed form and text stays a string, so `from_value` can
  // recover either one.
  if (const RootedPath* path = v.path()) return IntoValue<RootedPath>::into_value(*path);
  return Value(*v.str());
}

HintedResult<BundlePath> FromValue<BundlePath>::from_value(Value v) {
  if (!Reflect<Str>::castable(v)) return Err(Reflect<BundlePath>::input().error(v));
  Str text = RUNEL_TRY(FromValue<Str>::from_value(std::move(v)));
  // Normalising comes first, so text that reduces to the bare root is caught by `BundlePath::new_`
  // below. `text` itself stays available for the error messages.
  Result<VirtualPath, VirtualPathError> normalised = VirtualPath::new_(text);
  if (normalised.is_err()) {
    switch (normalised.error()) {
      case VirtualPathError::Backslash:
        return Err(backslash_error(text));
      case VirtualPathError::Escapes:
        return Err(HintedString(SharedString("path `") + repr::repr_str(text) + "` would escape the bundle root"));
    }
  }
  MessageResult<BundlePath> path = BundlePath::new_(normalised.release_value());
  if (path.is_err()) return Err(HintedString(path.release_error()));
  return path.release_value();
}

}  // namespace runel
