// Imports and includes over a project of in-memory files: what each form binds, the errors with the
// text they point at, the warnings, cycles and the import trace, packages and their manifests; and
// the `eval` function, which also evaluates text from no file.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/trace.h"
#include "runel/library/engine/trace_target.h"

namespace runel {
namespace import_test {

using test_support::test_library;

// Builds a small project in memory for each case, evaluates its main file and turns the bindings,
// the errors or the warnings into one string that is compared exactly. Further files have to be
// added before `outcome` or `run`, and `warnings` has something to show only after that, because
// the run fills the sink it reads. The helpers at the top render the results; the tests then go
// from plain imports over cycles and paths to packages and the `eval` function. The package
// specification is parsed once and shared.
const PackageSpec& example_spec() {
  static const PackageSpec spec = PackageSpec::from_str("@preview/example:0.1.0").release_value();
  return spec;
}

// The text ends with a line feed and still inside `[package]`, so a key appended by a test belongs
// to that table.
constexpr std::string_view kExampleManifest =
    "[package]\nname = \"example\"\nversion = \"0.1.0\"\nentrypoint = \"src/lib.rnl\"\n";

// A project whose main file is /main.rnl, with further files added before `run`.
class Project {
 public:
  explicit Project(std::string main) : m_world(test_library(), "/main.rnl", std::move(main)) {}

  // Returning the project lets a case be built and evaluated in one expression.
  Project& file(std::string_view path, std::string text) {
    m_world.add_source(path, std::move(text));
    return *this;
  }
  // Files of a package are stored under its specification, apart from those of the project, so
  // both may have a file at the same path.
  Project& package_file(std::string_view path, std::string text, const PackageSpec& spec = example_spec()) {
    m_world.add_package_source(spec, path, std::move(text));
    return *this;
  }
  // Takes raw bytes so that a test can store a file that is not valid text.
  Project& package_bytes(std::string_view path, Bytes bytes, const PackageSpec& spec = example_spec()) {
    m_world.add_package_bytes(spec, path, std::move(bytes));
    return *this;
  }

  // The module of /main.rnl, or its errors.
  SourceResult<Module> run() {
    Source main = m_world.source(m_world.main()).release_value();
    Route route = Route::root();
    TraceTarget no_target;
    // The sink belongs to the project and not to this call, so the warnings remain readable even
    // when the evaluation fails.
    return eval(m_world, test_library(), no_target, m_sink, route, main);
  }

  // "name=repr" for each top-level binding of the main module, in order; or the errors, each as
  // "message @ `text`" with "| hint" and "<- point @ `text`" for its hints and trace.
  std::string outcome() {
    SourceResult<Module> module = run();
    if (module.is_err()) return errors(module.error());
    std::string out;
    for (const Scope::Entry& entry : module.value().scope()) {
      if (!out.empty()) out += ", ";
      out += entry.first.str() + "=" + shown(entry.second.value());
    }
    return out;
  }

  // A module by its name, since its representation does not show it; other values by their repr.
  static std::string shown(const Value& value) {
    if (value.kind() == ValueKind::Module) return "<module " + std::string(value.as<Module>().name().value_or("")) + ">";
    return value.repr().str();
  }

  // Two unresolved items give "unresolved import @ `nope`" and "unresolved import @ `gone`" on
  // separate lines. The trace points follow the error on its own line, innermost first.
  std::string errors(const Diagnostics& diagnostics) const {
    std::string out;
    for (const CompilerDiagnostic& diag : diagnostics) {
      if (!out.empty()) out += "\n";
      out += diag.message.str() + " @ `" + text_at(diag.span) + "`";
      for (const Hint& hint : diag.hints) out += " | " + hint.text.str();
      for (const Spanned<TracePoint>& point : diag.trace) {
        out += " <- " + point.v.text.value_or("").str() + " @ `" + text_at(DiagSpan::from(point.span)) + "`";
      }
    }
    return out;
  }

  // The warnings, as "message @ `text`", one per line.
  std::string warnings() const {
    std::string out;
    for (const CompilerDiagnostic& warning : m_sink.warnings()) {
      if (!out.empty()) out += "\n";
      out += warning.message.str() + " @ `" + text_at(warning.span) + "`";
    }
    return out;
  }

 private:
  // Turns a span back into the source text it covers, so the tests can name places without
  // counting offsets. Text from /main.rnl stands alone and text from another file has its path in
  // front, as in `/b.rnl:"a.rnl"`. A span that cannot be resolved gives a marker in angle
  // brackets, so the comparison fails with a readable reason.
  std::string text_at(DiagSpan span) const {
    DiagSpanTarget target = span.get();
    if (target.kind != DiagSpanTarget::Kind::Node) return "<detached>";
    FileResult<Source> source = m_world.source(FileId::from_raw(target.file));
    if (source.is_err()) return "<no file>";
    std::optional<IndexRange> range = source.value().range(target.number, target.sub_range);
    if (!range) return "<no range>";
    // The range holds a start and an end, while `substr` wants a length.
    std::string text(source.value().text().substr(range->first, range->second - range->first));
    std::string_view path = FileId::from_raw(target.file)->path.get_with_slash();
    return path == "/main.rnl" ? text : std::string(path) + ":" + text;
  }

  MemoryWorld m_world;
  Sink m_sink;
};

// The final line feed lets a test append another definition, and `h-i` makes sure that a name with
// a hyphen survives a wildcard.
constexpr std::string_view kLib = "#let f = 1\n#let g = 2\n#let h-i = 3\n";

struct Case {
  const char* main;
  const char* expected;
};

void check(std::initializer_list<Case> cases, std::string_view lib_path = "/lib.rnl") {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main);
    // Each row gets a project of its own, so no binding or warning carries over to the next.
    EXPECT_EQ(Project(c.main).file(lib_path, std::string(kLib)).outcome(), c.expected);
  }
}

TEST(Import, BindsWhatEachFormNames) {
  // A list of items binds only those items; the module itself is bound when there is no list or
  // when `as` names it. An import also replaces an earlier `let` of the same name.
  check({
      {"#import \"lib.rnl\": f, g as h", "f=1, h=2"},
      {"#import \"lib.rnl\"", "lib=<module lib>"},
      {"#import \"lib.rnl\" as m", "m=<module lib>"},
      {"#import \"lib.rnl\" as m: f", "m=<module lib>, f=1"},
      {"#import \"lib.rnl\": *", "f=1, g=2, h-i=3"},
      {"#import \"/lib.rnl\": g", "g=2"},
      {"#let m = 1\n#import \"lib.rnl\" as m", "m=<module lib>"},
      // The list comes after the rename, so a wildcard name replaces it.
      {"#import \"lib.rnl\" as f: *", "f=1, g=2, h-i=3"},
  });
}

TEST(Import, UnresolvedItemsAreCollected) {
  Project project("#import \"lib.rnl\": f, nope, g, gone\n#let after = 1");
  project.file("/lib.rnl", std::string(kLib));
  // Both missing names are reported in one go, but `f` and `g` do not show, as a failed run gives
  // errors in place of bindings.
  EXPECT_EQ(project.outcome(), "unresolved import @ `nope`\nunresolved import @ `gone`");
}

TEST(Import, ItemsAfterAFailingOneAreStillProcessed) {
  // The warning of the last item shows that it was reached after the failing one.
  Project project("#import \"lib.rnl\": f, nope, g as g");
  project.file("/lib.rnl", std::string(kLib));
  EXPECT_EQ(project.outcome(), "unresolved import @ `nope`");
  EXPECT_EQ(project.warnings(), "unnecessary import rename to same name @ `g`");
}

TEST(Import, NamesItDerives) {
  struct PathCase {
    const char* path;
    const char* main;
    const char* expected;
  };
  // A name is derived only from a literal string, using the file name without its extension. `1x`
  // starts with a digit and `a.b` contains a dot, so neither can be a name. A variable, a sum or a
  // `path` needs `as`, unless a list of items makes the name unnecessary. Renaming affects the
  // binding alone: `ok` still shows a module called 1x.
  for (const PathCase& c : std::initializer_list<PathCase>{
           {"/my-lib.rnl", "#import \"my-lib.rnl\"", "my-lib=<module my-lib>"},
           {"/1x.rnl", "#import \"1x.rnl\"",
            "module name would not be a valid identifier @ `\"1x.rnl\"` | you can rename the import with `as`"},
           {"/a.b.rnl", "#import \"a.b.rnl\"",
            "module name would not be a valid identifier @ `\"a.b.rnl\"` | you can rename the import with `as`"},
           {"/1x.rnl", "#import \"1x.rnl\" as ok", "ok=<module 1x>"},
           {"/lib.rnl", "#let p = \"lib.rnl\"\n#import p",
            "dynamic import requires an explicit name @ `p` | you can name the import with `as`"},
           {"/lib.rnl", "#let p = \"lib.rnl\"\n#import p as q", "p=\"lib.rnl\", q=<module lib>"},
           {"/lib.rnl", "#import (\"li\" + \"b.rnl\")",
            "dynamic import requires an explicit name @ `(\"li\" + \"b.rnl\")` | you can name the import with `as`"},
           {"/lib.rnl", "#let p = path(\"lib.rnl\")\n#import p",
            "dynamic import requires an explicit name @ `p` | you can name the import with `as`"},
           {"/lib.rnl", "#import path(\"lib.rnl\"): f", "f=1"},
       }) {
    SCOPED_TRACE(c.main);
    EXPECT_EQ(Project(c.main).file(c.path, std::string(kLib)).outcome(), c.expected);
  }
}

TEST(Import, FromValuesWithScopes) {
  // Modules, types and built-in functions can be imported from, but a function written in the
  // language cannot, even with a wildcard. In `m: f.x` the error is on `f`, the step whose value
  // has no scope, and not on `x`.
  check({
      {"#import calc: pow\n#let x = pow(2, 3)", "pow=pow, x=8"},
      {"#import \"lib.rnl\" as m\n#import m: g", "m=<module lib>, g=2"},
      {"#import \"lib.rnl\" as m\n#import m.f: x", "expected path, module, function, or type, found integer @ `m.f`"},
      {"#import \"lib.rnl\" as m\n#import m: f.x", "expected module, function, or type, found integer @ `f`"},
      {"#import \"lib.rnl\" as m\n#import m\n", "m=<module lib>"},
      {"#import str: from-unicode", "from-unicode=from-unicode"},
      {"#let c(x) = x\n#import c: *", "cannot import from user-defined functions @ `c`"},
      {"#let c(x) = x\n#import c", "cannot import from user-defined functions @ `c`"},
      {"#let d = (a: 1)\n#import d: a", "expected path, module, function, or type, found dictionary @ `d`"},
      {"#import 5", "expected path, module, function, or type, found integer @ `5`"},
  });
}

TEST(Import, ItemPathsWalkIntoNestedScopes) {
  // Only the middle path fails, at `c`, where the walk would have to enter a user-defined
  // function.
  Project project("#import \"outer.rnl\": inner.f, inner.c.x, inner.g as gee");
  project.file("/outer.rnl", "#import \"lib.rnl\" as inner\n#let c(x) = x");
  project.file("/lib.rnl", std::string(kLib) + "#let c(x) = x\n");
  EXPECT_EQ(project.outcome(), "cannot import from user-defined functions @ `c`");

  Project ok("#import \"outer.rnl\": inner.f, inner.g as gee");
  ok.file("/outer.rnl", "#import \"lib.rnl\" as inner");
  ok.file("/lib.rnl", std::string(kLib));
  // A path binds its last name, so `inner.f` gives `f` unless `as` says otherwise.
  EXPECT_EQ(ok.outcome(), "f=1, gee=2");
}

TEST(Import, Warnings) {
  // The first line is the only one without a warning. Importing `m` again under its own name
  // changes nothing, and the last two lines rename something to the name it already has.
  Project project("#import \"lib.rnl\" as m\n#import m\n#import m as m\n#import m: f as f");
  project.file("/lib.rnl", std::string(kLib));
  EXPECT_EQ(project.outcome(), "m=<module lib>, f=1");
  EXPECT_EQ(project.warnings(),
            "this import has no effect @ `m`\nunnecessary import rename to same name @ `m`\n"
            "unnecessary import rename to same name @ `f`");
}

TEST(Import, Cycles) {
  Project self("#let x = 1\n#import \"main.rnl\": x");
  EXPECT_EQ(self.outcome(), "cyclic import @ `\"main.rnl\"`");

  // Main imports a, a imports b, and b asks for a while a is still being evaluated. The error is
  // therefore on the import in b, and the trace leads outwards through a to main.
  Project pair("#import \"a.rnl\"");
  pair.file("/a.rnl", "#import \"b.rnl\"");
  pair.file("/b.rnl", "#import \"a.rnl\"");
  EXPECT_EQ(pair.outcome(), "cyclic import @ `/b.rnl:\"a.rnl\"` <- b.rnl @ `/a.rnl:import \"b.rnl\"` <- a.rnl @ "
                            "`import \"a.rnl\"`");
}

TEST(Import, ErrorsInsideTheFileAreTraced) {
  // The failure happens inside the page, so the error points there and the trace adds the
  // `include` that led to it. The missing file below has no trace, because nothing in it was
  // evaluated.
  Project project("#import \"lib.rnl\": f\n#include \"page.rnl\"");
  project.file("/lib.rnl", "#let f = 1\n");
  project.file("/page.rnl", "#let y = 1 + \"a\"");
  EXPECT_EQ(project.outcome(),
            "cannot add integer and string @ `/page.rnl:1 + \"a\"` <- page.rnl @ `include \"page.rnl\"`");

  Project missing("#import \"nope.rnl\"");
  EXPECT_EQ(missing.outcome(), "file not found (searched at /nope.rnl) @ `\"nope.rnl\"`");
}

TEST(Import, PathsStayInTheirRoot) {
  Project escaping("#import \"../up.rnl\"");
  EXPECT_EQ(escaping.outcome(),
            "path `\"../up.rnl\"` would escape the project root @ `\"../up.rnl\"` | cannot access files outside of "
            "the project sandbox | you can adjust the project root with the `--root` argument");

  // Inside a package, relative and absolute paths resolve within it.
  Project package("#import \"@preview/example:0.1.0\": a, b");
  package.package_file("/runel.toml", std::string(kExampleManifest));
  package.package_file("/src/lib.rnl", "#import \"part.rnl\": a\n#import \"/top.rnl\": b");
  package.package_file("/src/part.rnl", "#let a = 1");
  package.package_file("/top.rnl", "#let b = 2");
  package.file("/top.rnl", "#let b = 3");
  // Both the project and the package have a /top.rnl. Getting b=2 and not 3 shows that a leading
  // slash inside a package means the root of the package.
  EXPECT_EQ(package.outcome(), "a=1, b=2");
}

TEST(Include, YieldsTheContent) {
  // An `include` accepts a path or a module that is already imported; `m` yields the same content
  // as the path does.
  Project project("#let c = [before #{include \"part.rnl\"} after]\n#import \"part.rnl\" as m\n#let d = {include m}");
  project.file("/part.rnl", "*bold*");
  EXPECT_EQ(project.outcome(),
            "c=sequence([before], [ ], strong(body: [bold]), [ ], [after]), m=<module part>, d=strong(body: [bold])");

  // An empty outcome means success without bindings, since an include binds no name.
  check({
      {"#include 5", "expected path or module, found integer @ `5`"},
      // A module of the library has no content of its own.
      {"#include calc", ""},
      {"#include str", "expected path or module, found type @ `str`"},
      {"#include repr", "expected path or module, found function @ `repr`"},
  });
}

TEST(Import, Packages) {
  Project project("#import \"@preview/example:0.1.0\"\n#let n = example.f");
  project.package_file("/runel.toml", std::string(kExampleManifest));
  project.package_file("/src/lib.rnl", "#let f = 7");
  EXPECT_EQ(project.outcome(), "example=<module example>, n=7");

  // The module is named by the manifest, not by the entry file.
  Project renamed("#import \"@preview/example:0.1.0\" as e");
  // The entry file would suggest `lib`, but the module is called `example`, after the manifest.
  renamed.package_file("/runel.toml", std::string(kExampleManifest));
  renamed.package_file("/src/lib.rnl", "#let f = 7");
  EXPECT_EQ(renamed.outcome(), "e=<module example>");
}

TEST(Import, PackageFailures) {
  // Both possible entry files exist, so a case that names either of them can fail only because of
  // its manifest.
  auto manifest_case = [](std::string manifest) {
    Project project("#import \"@preview/example:0.1.0\"");
    project.package_file("/runel.toml", std::move(manifest));
    project.package_file("/src/lib.rnl", "#let f = 7");
    project.package_file("/lib.rnl", "#let f = 7");
    return project.outcome();
  };
  const std::string at = " @ `\"@preview/example:0.1.0\"`";
  EXPECT_EQ(manifest_case("[other]\nx = 1\n"), "package manifest is malformed (missing field `package`)" + at);
  EXPECT_EQ(manifest_case("[package]\n"), "package manifest is malformed (missing field `name`)" + at);
  // A version needs all three parts; "0.1" lacks the last one.
  EXPECT_EQ(manifest_case("[package]\nname = \"example\"\nversion = \"0.1\"\nentrypoint = \"lib.rnl\"\n"),
            "package manifest is malformed (version number is missing patch version)" + at);
  EXPECT_EQ(manifest_case("[package]\nname = \"example\"\nversion = 1\nentrypoint = \"lib.rnl\"\n"),
            "package manifest is malformed (invalid type: integer `1`, expected a string)" + at);
  // The `[template]` table is checked even though an import makes no use of it.
  EXPECT_EQ(manifest_case(std::string(kExampleManifest) + "[template]\nentrypoint = \"x\"\n"),
            "package manifest is malformed (missing field `path`)" + at);
  // Name and version are both wrong here, but only the name is reported, as it is compared first.
  EXPECT_EQ(manifest_case("[package]\nname = \"other\"\nversion = \"0.2.0\"\nentrypoint = \"lib.rnl\"\n"),
            "package manifest contains mismatched name `other`" + at);
  EXPECT_EQ(manifest_case("[package]\nname = \"example\"\nversion = \"0.2.0\"\nentrypoint = \"lib.rnl\"\n"),
            "package manifest contains mismatched version 0.2.0" + at);
  // The added line asks for 0.16, which is above the running 0.15.0. The next case asks for 0.15,
  // which 0.15.0 satisfies, and its unknown key and table are ignored.
  EXPECT_EQ(manifest_case(std::string(kExampleManifest) + "compiler = \"0.16\"\n"),
            "package requires Runel 0.16 or newer (current version is 0.15.0)" + at);
  EXPECT_EQ(manifest_case(std::string(kExampleManifest) + "compiler = \"0.15\"\nextra = true\n[more]\n"),
            "example=<module example>");
  // The entry path is held to the root of the package, so message and hint speak of the package
  // and do not suggest `--root`.
  EXPECT_EQ(manifest_case("[package]\nname = \"example\"\nversion = \"0.1.0\"\nentrypoint = \"../escape.rnl\"\n"),
            "path `\"../escape.rnl\"` would escape the package root" + at +
                " | cannot access files outside of the package sandbox");

  Project missing("#import \"@preview/example:0.1.0\"");
  EXPECT_EQ(missing.outcome(), "package not found (searched for @preview/example:0.1.0)" + at);

  Project unversioned("#import \"@preview/example\"");
  EXPECT_EQ(unversioned.outcome(), "package specification is missing version @ `\"@preview/example\"`");

  Project not_utf8("#import \"@preview/example:0.1.0\"");
  // The byte 0xff cannot occur in UTF-8, so reading the manifest fails before its contents matter.
  not_utf8.package_bytes("/runel.toml", Bytes(std::vector<uint8_t>{0xff, 0xfe}));
  EXPECT_EQ(not_utf8.outcome(), "file is not valid UTF-8" + at);
}

TEST(Import, FromTextWithoutAFile) {
  Project project("#let m = eval(\"import \\\"lib.rnl\\\": f\")");
  project.file("/lib.rnl", std::string(kLib));
  // The evaluated text carries the span of the string, which lies in /main.rnl.
  EXPECT_EQ(project.outcome(), "m=none");

  // With a detached span there is no file from which to resolve "lib.rnl", so the import has to
  // fail instead of guessing a root.
  Sink sink;
  SourceResult<Value> detached = eval_string(nullptr, test_library(), sink, nullptr, Context(), "import \"lib.rnl\"",
                                             Span::detached(), SyntaxMode::Code, Scope());
  ASSERT_TRUE(detached.is_err());
  EXPECT_EQ(detached.error()[0].message.str(), "cannot access file system from here");
}

TEST(EvalFunction, EvaluatesItsText) {
  // Without a mode the text is code. The `scope` argument supplies `x`, and math wraps its result
  // in an equation that is not a block.
  Project project(
      "#let a = eval(\"1 + 1\")\n"
      "#let b = eval(\"*hi*\", mode: \"markup\")\n"
      "#let c = eval(\"x + 1\", scope: (x: 2))\n"
      "#let d = eval(\"1\", mode: \"math\")\n");
  EXPECT_EQ(project.outcome(),
            "a=2, b=strong(body: [hi]), c=3, d=equation(block: false, body: [1])");

  // An error within the evaluated text points at the string as a whole, not at a position inside
  // it.
  EXPECT_EQ(Project("#eval(\"1 +\")").outcome(), "expected expression @ `\"1 +\"`");
  // This error arises while the arguments are evaluated, before the text runs, so it points at the
  // sum in the main file.
  EXPECT_EQ(Project("#eval(\"x\", scope: (x: 1 + \"a\"))").outcome(), "cannot add integer and string @ `1 + \"a\"`");
  EXPECT_EQ(Project("#eval(\"1\", mode: \"text\")").outcome(),
            "expected \"markup\", \"math\", or \"code\" @ `\"text\"`");
  // Text that evaluates itself again stops at the call depth.
  EXPECT_EQ(Project("#let f() = eval(\"f()\", scope: (f: f))\n#f()").outcome().substr(0, 38),
            "maximum function call depth exceeded @");
}

}  // namespace import_test
}  // namespace runel
