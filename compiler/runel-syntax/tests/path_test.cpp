/*
 * Pins down how package specs, virtual paths and rooted paths are built, printed, compared and
 * hashed. Most path tests run a table of cases, each built through `vpath` or `outcome` under a
 * `SCOPED_TRACE` that names the failing row. Because construction already normalises, text that
 * breaks the path rules can only come from `VirtualPathTestAccess`, which the realize and death
 * tests use. The hash tests feed a `StableHasher` by hand and compare digests, so they fix the
 * exact order and width of what is written.
 */
#include "runel/syntax/path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/utils/hash.h"

namespace runel {

// Builds paths that skip normalisation, to reach the guards against malformed text.
struct VirtualPathTestAccess {
  static VirtualPath unchecked(std::string_view text) { return VirtualPath(SharedString(text)); }
};

namespace path_test {

using std::nullopt;

// A bad literal is reported without stopping the test: the failure is recorded and a default path
// is returned, so later checks in that test may fail as a consequence.
VirtualPath vpath(std::string_view text) {
  Result<VirtualPath, VirtualPathError> result = VirtualPath::new_(text);
  if (!result) ADD_FAILURE() << "not a path: " << text;
  return std::move(result).value_or(VirtualPath());
}

PackageSpec example_spec() { return PackageSpec{"preview", "example", PackageVersion{0, 1, 0}}; }

// The outcome of building or joining a path: its text or the error.
std::string outcome(const Result<VirtualPath, VirtualPathError>& result) {
  if (result.is_ok()) return std::string(result->get_with_slash());
  // Any error other than `Escapes` prints as `<backslash>`, so a further error kind would need its
  // own branch here to be told apart.
  return result.error() == VirtualPathError::Escapes ? "<escapes>" : "<backslash>";
}

TEST(Package, TextForms) {
  EXPECT_EQ((PackageVersion{1, 2, 3}).fmt(), "1.2.3");
  // The largest 32-bit unsigned value must print in full and not wrap to a negative number.
  EXPECT_EQ((PackageVersion{0, 0, 4294967295u}).fmt(), "0.0.4294967295");
  EXPECT_EQ(example_spec().fmt(), "@preview/example:0.1.0");
}

TEST(Package, VersionsOrderByMajorMinorPatch) {
  // The smaller version has the larger minor and patch, so comparing the fields in any order but
  // major first would fail.
  EXPECT_LT((PackageVersion{1, 9, 9}), (PackageVersion{2, 0, 0}));
  EXPECT_LT((PackageVersion{1, 2, 9}), (PackageVersion{1, 3, 0}));
  EXPECT_LT((PackageVersion{1, 2, 3}), (PackageVersion{1, 2, 4}));
  EXPECT_EQ((PackageVersion{1, 2, 3}), (PackageVersion{1, 2, 3}));
}

TEST(Package, SpecHashStream) {
  // Order matters: namespace, name, then the three version numbers as 32-bit values. Reordering
  // the fields or changing a width changes the digest.
  StableHasher want;
  want.write_str("preview");
  want.write_str("example");
  want.write_u32(0);
  want.write_u32(1);
  want.write_u32(0);
  EXPECT_EQ(hash128(example_spec()), want.finish128());

  PackageSpec other = example_spec();
  other.version.patch = 1;
  EXPECT_NE(other, example_spec());
  EXPECT_NE(hash128(other), hash128(example_spec()));
}

TEST(VirtualPath, Components) {
  using Pieces = std::vector<std::string_view>;
  // Splitting keeps empty pieces, so a text with n slashes gives n + 1 pieces: "a//b/" has three
  // slashes and four pieces. Dots are passed through unresolved.
  EXPECT_EQ(components(""), (Pieces{""}));
  EXPECT_EQ(components("/"), (Pieces{"", ""}));
  EXPECT_EQ(components("a//b/"), (Pieces{"a", "", "b", ""}));
  EXPECT_EQ(components("/a/./.."), (Pieces{"", "a", ".", ".."}));
}

TEST(VirtualPath, Normalises) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // Empty and "." pieces vanish and ".." removes the piece before it. In "/a/../.." the first ".."
  // removes "a" and the second finds nothing left, which is an escape. "..." is an ordinary name.
  const Case cases[] = {
      {"", "/"},
      {"/", "/"},
      {".", "/"},
      {"./", "/"},
      {"//", "/"},
      {"a/./b//c/", "/a/b/c"},
      {"/a/../b", "/b"},
      {"a/b/..", "/a"},
      {"/a/b/../../c", "/c"},
      {"a/../", "/"},
      {"main.rnl", "/main.rnl"},
      {"...", "/..."},
      {"..", "<escapes>"},
      {"/a/../..", "<escapes>"},
      {"../a", "<escapes>"},
      {"a\\b", "<backslash>"},
      {"ok/\\", "<backslash>"},
      // Pieces are handled left to right; the first failure decides.
      {"../a\\b", "<escapes>"},
      {"a\\b/../..", "<backslash>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(outcome(VirtualPath::new_(c.text)), c.want);
  }
}

TEST(VirtualPath, Joins) {
  struct Case {
    std::string_view base, text, want;
  };
  // The base counts as a directory even when it looks like a file, so "/dir" with "../x" gives
  // "/x". Text that starts with a slash discards the base, and empty text leaves it unchanged.
  const Case cases[] = {
      {"/dir/main.rnl", "/abs/x.rnl", "/abs/x.rnl"},
      {"/dir", "../x", "/x"},
      {"/dir", "../../x", "<escapes>"},
      {"/dir", "", "/dir"},
      {"/dir", "a/b", "/dir/a/b"},
      {"/", "a", "/a"},
      {"/dir", "/", "/"},
      {"/dir", "./a//b/", "/dir/a/b"},
      {"/a/b", "../..", "/"},
      {"/dir", "x\\y", "<backslash>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.base << " + " << c.text);
    EXPECT_EQ(outcome(vpath(c.base).join(c.text)), c.want);
  }
}

TEST(VirtualPath, Parent) {
  EXPECT_EQ(vpath("/a/b").parent(), vpath("/a"));
  EXPECT_EQ(vpath("/a").parent(), vpath("/"));
  EXPECT_EQ(vpath("/").parent(), nullopt);
}

TEST(VirtualPath, NameStemAndExtension) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> name, stem, extension;
  };
  // The extension starts after the last dot, unless that dot is the first character of the name. A
  // name ending in a dot has an empty extension, which differs from having none: "..." splits at
  // its third dot into stem ".." and extension "".
  const Case cases[] = {
      {"/", nullopt, nullopt, nullopt},
      {"/a.tar.gz", "a.tar.gz", "a.tar", "gz"},
      {"/.hidden", ".hidden", ".hidden", nullopt},
      {"/.hidden.rnl", ".hidden.rnl", ".hidden", "rnl"},
      {"/noext", "noext", "noext", nullopt},
      {"/a.", "a.", "a", ""},
      {"/dir.d/main", "main", "main", nullopt},
      {"/...", "...", "..", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    VirtualPath path = vpath(c.path);
    EXPECT_EQ(path.file_name(), c.name);
    EXPECT_EQ(path.file_stem(), c.stem);
    EXPECT_EQ(path.extension(), c.extension);
  }
}

TEST(VirtualPath, WithExtension) {
  struct Case {
    std::string_view path, extension, want;
  };
  // Only the last extension is replaced, a name without one gains it, and the root, having no
  // name, comes back unchanged.
  const Case cases[] = {
      {"/dir/main.txt", "rnl", "/dir/main.rnl"},
      {"/", "rnl", "/"},
      {"/main", "rnl", "/main.rnl"},
      {"/a.tar.gz", "rnl", "/a.tar.rnl"},
      {"/.hidden", "rnl", "/.hidden.rnl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(vpath(c.path).with_extension(c.extension).get_with_slash(), c.want);
  }
}

TEST(VirtualPath, WithAndWithoutSlash) {
  EXPECT_EQ(vpath("/a/b").get_with_slash(), "/a/b");
  EXPECT_EQ(vpath("/a/b").get_without_slash(), "a/b");
  EXPECT_EQ(vpath("/").get_without_slash(), "");
  EXPECT_EQ(vpath("/a/b").fmt(), "/a/b");
}

TEST(VirtualPath, RelativeFrom) {
  struct Case {
    std::string_view path, base, want;
  };
  // The shared leading components are dropped, then each remaining base component gives one ".."
  // before the rest of the path. From "/a/d" to "/a/b/c.rnl", "a" is shared, "d" gives "..", and
  // "b/c.rnl" follows. Equal paths give the empty string.
  const Case cases[] = {
      {"/a/b", "/a/b", ""},
      {"/", "/", ""},
      {"/a/b/c.rnl", "/a/d", "../b/c.rnl"},
      {"/a", "/a/b/c", "../.."},
      {"/a/b", "/", "a/b"},
      {"/", "/a", ".."},
      {"/a/b/c", "/a", "b/c"},
      {"/x/y", "/a/b", "../../x/y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " from " << c.base);
    EXPECT_EQ(vpath(c.path).relative_from(vpath(c.base)), c.want);
  }
}

TEST(VirtualPath, Realizes) {
  std::filesystem::path root("/project/root");
  Result<std::filesystem::path, RealizeError> nested = vpath("/a/b.rnl").realize(root);
  // Fatal on failure, because the next line dereferences the result.
  ASSERT_TRUE(nested.is_ok());
  EXPECT_EQ(*nested, std::filesystem::path("/project/root/a/b.rnl"));

  Result<std::filesystem::path, RealizeError> top = vpath("/").realize(root);
  ASSERT_TRUE(top.is_ok());
  // `std::filesystem::path` equality sees a trailing separator, so appending an empty component to
  // the root would fail here.
  EXPECT_EQ(*top, root);

  // A backslash is an ordinary character of a POSIX file name.
  EXPECT_EQ(*VirtualPathTestAccess::unchecked("/a\\b").realize(root), root / "a\\b");
}

TEST(VirtualPath, RealizeRejectsMalformedText) {
  struct Case {
    std::string_view text, component;
  };
  // The leading slash yields no reported component, but a doubled or trailing slash does, as an
  // empty one.
  const Case cases[] = {
      {"/a//b", ""},
      {"/a/./b", "."},
      {"/a/../b", ".."},
      {"/ok/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<std::filesystem::path, RealizeError> result =
        VirtualPathTestAccess::unchecked(c.text).realize("/root");
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().component, c.component);
  }
  EXPECT_EQ(RealizeError{".."}.fmt(), "path contains invalid component `..`");
}

TEST(VirtualPathDeathTest, BrokenInvariants) {
  EXPECT_DEATH((void)VirtualPathTestAccess::unchecked("a/b").get_without_slash(),
               "internal error: path to start with slash");
  // A separator inside the extension would turn one file name into two components, so the call
  // must abort instead of returning a path.
  EXPECT_DEATH((void)vpath("/main.txt").with_extension("a/b"), "internal error: extension is invalid");
  EXPECT_DEATH((void)vpath("/main.txt").with_extension("a\\b"), "internal error: extension is invalid");
  // The stem of "..x" is "."; an empty extension would make the name "..".
  EXPECT_DEATH((void)vpath("/..x").with_extension(""), "internal error: extension is invalid");
}

TEST(RootedPath, EqualityAndDebugText) {
  RootedPath project{PathRoot::project(), vpath("/main.rnl")};
  RootedPath package{PathRoot::package(example_spec()), vpath("/main.rnl")};
  EXPECT_TRUE(project.root.is_project());
  EXPECT_FALSE(package.root.is_project());
  EXPECT_EQ(package.root.package_spec(), example_spec());

  EXPECT_EQ(project.fmt(), "/main.rnl");
  EXPECT_EQ(package.fmt(), "@preview/example:0.1.0/main.rnl");

  EXPECT_NE(project, package);
  // A default `PathRoot` equals the project root, and "main.rnl" normalises to the same path as
  // "/main.rnl".
  EXPECT_EQ(project, (RootedPath{PathRoot(), vpath("main.rnl")}));
  RootedPath other_version = package;
  other_version.root = PathRoot::package(PackageSpec{"preview", "example", PackageVersion{0, 2, 0}});
  EXPECT_NE(package, other_version);

  // The interner's map needs hashes that agree with equality.
  std::hash<RootedPath> fast;
  EXPECT_EQ(fast(project), fast(RootedPath{PathRoot(), vpath("main.rnl")}));
  EXPECT_NE(hash128(project), hash128(package));
  EXPECT_NE(hash128(package), hash128(other_version));
}

TEST(RootedPath, HashStream) {
  StableHasher want;
  // The root's tag comes first, then the package spec's fields in the same order as its own hash,
  // and last the path with its leading slash.
  want.write_usize(1);  // package root
  want.write_str("preview");
  want.write_str("example");
  want.write_u32(0);
  want.write_u32(1);
  want.write_u32(0);
  want.write_str("/main.rnl");
  EXPECT_EQ(hash128(RootedPath{PathRoot::package(example_spec()), vpath("/main.rnl")}), want.finish128());
}

}  // namespace path_test
}  // namespace runel
