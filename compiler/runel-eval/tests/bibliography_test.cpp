// Bibliography sources as documents give them: which files and bytes load, and where each failure
// of reading, decoding and the key checks is reported.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/trace_target.h"

namespace runel {
namespace bibliography_test {

using test_support::test_library;

// "ok", or the errors as "message @ place", the place being the main file's text or
// "path:start-end" inside a data file.
std::string outcome(std::string_view main_path, std::string_view expr,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> files) {
  // The call is bound to a name inside a block that ends in "ok", so it is evaluated but its
  // result never becomes part of the module's content.
  MemoryWorld world(test_library(), main_path, "#let v = { let b = " + std::string(expr) + "; \"ok\" }");
  // Files go in as raw bytes, which lets a case supply data that is not valid UTF-8.
  for (const auto& [path, data] : files) world.add_bytes(path, Bytes::from_string(data));
  Source main = world.source(world.main()).release_value();
  Route route = Route::root();
  TraceTarget no_target;
  Sink sink;
  SourceResult<Module> module = eval(world, test_library(), no_target, sink, route, main);
  if (module.is_ok()) return "ok";
  // Later errors are ignored; a case states the first one.
  const CompilerDiagnostic& diag = module.error()[0];
  DiagSpanTarget target = diag.span.get();
  std::string place;
  // A range target carries byte offsets straight into a data file, so it is printed as numbers:
  // the stray brace in bad.bib follows 17 bytes and gives 17-18.
  if (target.kind == DiagSpanTarget::Kind::Range) {
    place = std::string(FileId::from_raw(target.file)->path.get_with_slash()) + ":" + std::to_string(target.start) +
            "-" + std::to_string(target.end);
  } else if (target.kind == DiagSpanTarget::Kind::Node) {
    // A node target names a syntax node by number, which has to be looked up in its parsed source
    // before there is any text to quote. If the lookup finds no range, the place stays empty.
    Source source = world.source(FileId::from_raw(target.file)).release_value();
    std::optional<IndexRange> range = source.range(target.number, target.sub_range);
    if (range) place = "`" + std::string(source.text().substr(range->first, range->second - range->first)) + "`";
  }
  return diag.message.str() + " @ " + place;
}

TEST(Bibliography, SourcesLoadOrFailAtTheirPlace) {
  // The upper-case extension in refs.BIB checks that case does not matter. In latin1.bib the byte
  // E9 stands alone, which UTF-8 does not permit; 18 characters precede it, hence column 19 in the
  // expected error. The sequence in bad.yaml is still open when the 15 bytes end, so its range is
  // the empty 15-15.
  const std::pair<std::string_view, std::string_view> files[] = {
      {"/refs.BIB", "@book{plato, title = {Republic}}"},
      {"/refs.json", "{}"},
      {"/a.bib", "@misc{a}"},
      {"/a.yaml", "a:\n  title: A\n"},
      {"/three.bib", "@misc{a}\n@misc{a}\n@misc{a}\n"},
      {"/bad.bib", "@misc{a,\n  title {x}}"},
      {"/bad.yaml", "a:\n  title: [x\n"},
      {"/shape.yaml", "a:\n  issued: [1]\n"},
      {"/latin1.bib", "@misc{a, title = {\xE9}}"},
  };
  // Failures inside a file that decoded as text point into that file, while a missing file, bad
  // UTF-8 and the key checks point at the argument in the main source. Duplicates are listed once
  // per repeat, so three entries named a give "a, a".
  struct Case {
    const char* expr;
    const char* expected;
  } cases[] = {
      {R"(bibliography("refs.BIB"))", "ok"},
      {R"(bibliography(("a.bib", "refs.BIB")))", "ok"},
      {R"(bibliography("refs.json"))", "unknown bibliography format (must be .yaml/.yml or .bib) @ `\"refs.json\"`"},
      {R"(bibliography(bytes("@book{k, title = {T}}")))", "ok"},
      {R"(bibliography(bytes("k:\n  title: T\n")))", "ok"},
      // Bytes of neither format: YAML's error where colons outnumber braces, else BibLaTeX's.
      {R"(bibliography(bytes("a: b: {")))",
       "failed to parse YAML (mapping values are not allowed in this context at line 1 column 5) @ "
       "`bytes(\"a: b: {\")`"},
      {R"(bibliography(bytes("@book{k, title = {T")))",
       "failed to parse BibLaTeX (unclosed brace at 1:18) @ `bytes(\"@book{k, title = {T\")`"},
      {R"(bibliography(("a.bib", "a.yaml")))", "duplicate bibliography keys: a @ `(\"a.bib\", \"a.yaml\")`"},
      {R"(bibliography("three.bib"))", "duplicate bibliography keys: a, a @ `\"three.bib\"`"},
      {R"(bibliography(bytes("@misc{, title = {x}}")))",
       "bibliography contains entry with empty key @ `bytes(\"@misc{, title = {x}}\")`"},
      {R"(bibliography(("a.bib", "missing.bib")))",
       "file not found (searched at /missing.bib) @ `(\"a.bib\", \"missing.bib\")`"},
      {R"(bibliography("bad.bib"))", "failed to parse BibLaTeX (expected '=') @ /bad.bib:17-18"},
      {R"(bibliography("bad.yaml"))",
       "failed to parse YAML (did not find expected ',' or ']' at line 3 column 1, while parsing a flow sequence at "
       "line 2 column 10) @ /bad.yaml:15-15"},
      {R"(bibliography("shape.yaml"))",
       "failed to parse YAML (expected a date for 'issued' at line 2 column 11) @ /shape.yaml:13-16"},
      {R"(bibliography("latin1.bib"))",
       "failed to convert to string (file is not valid UTF-8 in latin1.bib:1:19) @ `\"latin1.bib\"`"},
      {R"(bibliography())", "missing argument: sources @ `bibliography()`"},
      {R"(bibliography(bytes("@misc{a}"), target: heading))", "ok"},
      {R"(bibliography(bytes("@misc{a}"), target: 1))",
       "expected label, function, location, selector, or auto, found integer @ `1`"},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    // The row number gives each case its own main path, so no two cases put different text under
    // the same path.
    std::string path = "/bibliography-" + std::to_string(row++) + ".rnl";
    // The files are spelled out one by one because an array does not convert to an
    // initializer_list. missing.bib is deliberately not among them.
    EXPECT_EQ(outcome(path, c.expr,
                      {files[0], files[1], files[2], files[3], files[4], files[5], files[6], files[7], files[8]}),
              c.expected);
  }
}

}  // namespace bibliography_test
}  // namespace runel
