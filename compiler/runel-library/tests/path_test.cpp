// Path arguments and the path value: resolution against the calling file, bundle paths, the casts,
// the representation and the `path` constructor.
#include "runel/library/foundations/path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/value.h"
#include "runel/library/gen/foundations/path.gen.h"
#include "runel/utils/hash.h"

#include "native_call.h"

namespace runel {
namespace path_test {

using namespace test_support;

// Gives the id of a project file, which the resolve calls take as the calling file. The text must
// be a valid virtual path, because the result is released without a check.
FileId project_file(std::string_view path) {
  return RootedPath{PathRoot::project(), VirtualPath::new_(path).release_value()}.intern();
}

// Does the same under a package root, so that tests can tell the two roots apart while using
// similar paths.
FileId package_file(std::string_view path) {
  PackageSpec spec = PackageSpec::from_str("@preview/example:0.1.0").release_value();
  return RootedPath{PathRoot::package(spec), VirtualPath::new_(path).release_value()}.intern();
}

// The message and hints joined by " | ".
std::string texts(const HintedString& error) {
  std::string out = error.message().str();
  // Hints are appended in their stored order, so a comparison with this text checks their wording,
  // number and order at once.
  for (const SharedString& hint : error.hints()) out += " | " + hint.str();
  return out;
}

// The resolved virtual path, or the failure's texts.
std::string resolved(const PathOrStr& path, FileId within) {
  HintedResult<RootedPath> result = path.resolve(within);
  return result.is_ok() ? std::string(result.value().path.get_with_slash()) : texts(result.error());
}

// The name of the calling file is dropped and the text continues from its directory. From
// /chapters/intro.rnl one ".." reaches the root, and a second has nothing left to leave and fails.
// A leading slash starts at the root, and empty or "." components vanish.
TEST(PathResolve, JoinsOntoTheDirectoryOfTheCallingFile) {
  FileId intro = project_file("/chapters/intro.rnl");
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"data.csv", "/chapters/data.csv"},
      {"../data.csv", "/data.csv"},
      {"/data.csv", "/data.csv"},
      {"./a//b/.", "/chapters/a/b"},
      {"../../data.csv",
       "path `\"../../data.csv\"` would escape the project root | cannot access files outside of the project "
       "sandbox | you can adjust the project root with the `--root` argument"},
      {"data\\set.csv",
       "path must not contain a backslash | use forward slashes instead: `\"data/set.csv\"` | in earlier Runel "
       "versions, backslashes indicated path separators on Windows | this behavior is no longer supported as it is "
       "not portable"},
      // The first fault met from the left decides.
      {"../../a\\b", "path `\"../../a\\\\b\"` would escape the project root | cannot access files outside of the "
                     "project sandbox | you can adjust the project root with the `--root` argument"},
      {"a\\b/../../..", "path must not contain a backslash | use forward slashes instead: `\"a/b/../../..\"` | in "
                        "earlier Runel versions, backslashes indicated path separators on Windows | this behavior is "
                        "no longer supported as it is not portable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Failures quote the given path as a string literal, so the single backslash in the text
    // appears doubled in the escape message. The backslash hint instead shows the text with
    // forward slashes put in and nothing else normalised.
    EXPECT_EQ(resolved(PathOrStr(Str(c.text)), intro), c.expected);
  }
}

// A leading slash means the root of the package when the caller lies in one, not the root of the
// project. The escape message names the package and leaves out the hint about the `--root`
// argument.
TEST(PathResolve, StaysInThePackageOfTheCallingFile) {
  FileId lib = package_file("/src/lib.rnl");
  HintedResult<RootedPath> inside = PathOrStr(Str("/data.json")).resolve(lib);
  ASSERT_TRUE(inside.is_ok());
  EXPECT_EQ(inside.value().root, lib.get().root);
  EXPECT_EQ(inside.value().path.get_with_slash(), "/data.json");
  // The caller sits in /src, so the first ".." reaches the package root and the second would leave
  // it.
  EXPECT_EQ(resolved(PathOrStr(Str("../../x")), lib),
            "path `\"../../x\"` would escape the package root | cannot access files outside of the package sandbox");
}

TEST(PathResolve, APathValueKeepsItsRoot) {
  RootedPath made = PathOrStr(Str("x.csv")).resolve(package_file("/lib.rnl")).release_value();
  // The path was resolved inside a package and is now used from a project file. The result must
  // equal the original, root included, so the second caller has no influence on it.
  HintedResult<RootedPath> again = PathOrStr(made).resolve(project_file("/main.rnl"));
  ASSERT_TRUE(again.is_ok());
  EXPECT_EQ(again.value(), made);
}

TEST(PathResolve, NeedsAFile) {
  // With no calling file there is no directory to start from, and a string is refused even though
  // its text is valid.
  HintedResult<RootedPath> result = PathOrStr(Str("a.csv")).resolve_if_some(std::nullopt);
  EXPECT_EQ(message_of(result), "cannot access file system from here");
}

// The bundle path, or the failure's texts.
std::string bundle(Value v) {
  HintedResult<BundlePath> result = FromValue<BundlePath>::from_value(std::move(v));
  return result.is_ok() ? std::string(result.value().get_with_slash()) : texts(result.error());
}

// A bundle path has no calling file, so it starts at the bundle root whether or not it begins with
// a slash. In "a/../../x" the first ".." undoes "a" and the second would leave the root. Input
// that reduces to nothing, such as "a/..", is refused because a bundle path needs at least one
// component.
TEST(BundlePathCast, Normalises) {
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"out/index.html", "/out/index.html"},
      {"/out/index.html", "/out/index.html"},
      {"./out/index.html", "/out/index.html"},
      {"out//index.html", "/out/index.html"},
      {"a/../b.html", "/b.html"},
      {"../x.html", "path `\"../x.html\"` would escape the bundle root"},
      {"a/../../x", "path `\"a/../../x\"` would escape the bundle root"},
      {"out\\index.html", "path must not contain a backslash | use forward slashes instead: `\"out/index.html\"`"},
      {"", "path must have at least one component"},
      {"/", "path must have at least one component"},
      {".", "path must have at least one component"},
      {"a/..", "path must have at least one component"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bundle(s(c.text)), c.expected);
  }
  // The cast accepts strings only, and its message names no other type.
  EXPECT_EQ(bundle(Value(int64_t{1})), "expected string, found integer");
}

TEST(PathValue, CastsAndRepr) {
  RootedPath data = PathOrStr(Str("data.json")).resolve(project_file("/chapters/main.rnl")).release_value();
  Value value = IntoValue<RootedPath>::into_value(data);
  EXPECT_TRUE(Reflect<RootedPath>::castable(value));
  EXPECT_EQ(value.ty(), Type(types::path));
  // The representation shows the resolved path from the root, not the "data.json" that was
  // written.
  EXPECT_EQ(value.repr().str(), "path(\"/chapters/data.json\")");
  EXPECT_EQ(FromValue<RootedPath>::from_value(value).release_value(), data);
  // A plain string is not taken as a finished path, since no calling file is at hand to resolve it
  // against.
  EXPECT_FALSE(Reflect<RootedPath>::castable(s("data.json")));
  EXPECT_EQ(message_of(FromValue<RootedPath>::from_value(s("x"))), "expected path, found string");

  // The combined type accepts both forms and remembers which it got: path() is set for a path
  // value and str() for a string.
  EXPECT_TRUE(FromValue<PathOrStr>::from_value(value).release_value().path());
  EXPECT_EQ(*FromValue<PathOrStr>::from_value(s("a")).release_value().str(), "a");
  EXPECT_EQ(message_of(FromValue<PathOrStr>::from_value(Value(int64_t{5}))), "expected path or string, found integer");
}

TEST(PathConstructor, ResolvesAtTheCall) {
  FileRecords records("/chapters/main.rnl");
  EngineFixture fixture;
  Context context;
  // The same function, engine and context give different outcomes below when only the arguments
  // change, so the calling file is taken from the arguments. Here it is /chapters/main.rnl, and
  // "../data.json" therefore becomes /data.json.
  Args args = records.make({pos(s("../data.json"))});
  SourceResult<Value> made = kRootedPathConstruct.function(fixture.engine, context, args);
  ASSERT_TRUE(made.is_ok());
  EXPECT_EQ(made.value().repr().str(), "path(\"/data.json\")");

  Args escaping = records.make({pos(s("../../x"))});
  SourceResult<Value> failed = kRootedPathConstruct.function(fixture.engine, context, escaping);
  ASSERT_TRUE(failed.is_err());
  // Exactly one diagnostic is required before the first is read by index, and the number of hints
  // is asserted below for the same reason.
  ASSERT_EQ(failed.error().size(), 1u);
  const CompilerDiagnostic& error = failed.error()[0];
  EXPECT_EQ(error.message.str(), "path `\"../../x\"` would escape the project root");
  ASSERT_EQ(error.hints.size(), 2u);
  EXPECT_EQ(error.hints[0].text.str(), "cannot access files outside of the project sandbox");
  // The error must lie on the span that the records give for the argument's value, so that a user
  // is pointed at the path text.
  EXPECT_EQ(error.span, DiagSpan::from(records.value_span(0)));

  // Text without a file cannot name one.
  Args detached(Span::detached(), SharedVec<Arg>{Arg{std::nullopt, Spanned<Value>(s("a.json"), Span::detached()),
                                                     Span::detached()}});
  expect_one_error(kRootedPathConstruct.function(fixture.engine, context, detached),
                   "cannot access file system from here", Span::detached());
}

}  // namespace path_test
}  // namespace runel
