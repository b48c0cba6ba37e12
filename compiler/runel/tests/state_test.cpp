// States through whole compiles: what the reads show after the loop settles, the errors of reads
// and updates, and the warnings of a state that never settles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compile_fixture.h"
#include "runel/compiler/compile.h"
#include "runel/library/docs.h"

namespace runel::compile_test {

namespace {

std::string state_text(const PagedDocument& document) {
  std::string out;
  for (const TextRun& run : runs_of(document)) out += (out.empty() ? "" : "|") + run.text;
  return out;
}

std::string state_error(const CompileResult& result) {
  return result.output.is_ok() ? "ok" : result.output.error()[0].message.str();
}

std::vector<std::string> state_hints(const CompilerDiagnostic& diag) {
  std::vector<std::string> out;
  for (const Hint& hint : diag.hints) out.push_back(hint.text.str());
  return out;
}

TEST(State, ReadsShowTheValueAtTheirPlace) {
  struct Case {
    const char* path;
    std::string source;
    const char* shown;
  };
  const Case cases[] = {
      {"/state/road.rnl",
       "#let s = state(\"x\", 0)\n#context s.final()\n\n#context s.get()\n\n#s.update(1)\n#context s.get()\n\n"
       "#s.update(v => v + 1)\n#context s.final()\n",
       "2|0|1|2"},
      {"/state/init.rnl", "#let s = state(\"x\")\n#context repr(s.get())\n\n#context repr(s.final())\n\n#repr(s)\n",
       "none|none|state(\"x\", none)"},
      // One key, two initial values: each starts from its own, both see every update.
      {"/state/shared.rnl",
       "#let a = state(\"k\", 1)\n#let b = state(\"k\", 10)\n#context [#a.get() #b.get()]\n\n#b.update(v => v * 2)\n"
       "#context [#a.get() #b.get()]\n",
       "1 10|2 20"},
      // A function's result replaces the value whatever it is; a type is called as a function.
      {"/state/kinds.rnl",
       "#let s = state(\"x\", -3)\n#s.update(calc.abs)\n#s.update(str)\n#s.update(v => (v, v))\n"
       "#context repr(s.final())\n",
       "(\"3\", \"3\")"},
      // Made but not placed: nothing; placed twice: twice.
      {"/state/placed.rnl",
       "#let s = state(\"x\", 0)\n#let u = s.update(v => v + 1)\n#let _ = s.update(100)\n#u #u\n#context s.final()\n",
       "2"},
      {"/state/at.rnl",
       "#let s = state(\"x\", \"a\")\n#context s.at(<mark>)\n\n#s.update(\"b\")\n#metadata(none) <mark>\n#s.update(\"c\")\n",
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto world = project(c.path, c.source);
    CompileResult result = compile(*world);
    ASSERT_TRUE(result.output.is_ok()) << state_error(result);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(state_text(result.output.value()), c.shown);
  }
}

TEST(State, ManyUpdatesOfOneState) {
  std::string source = "#let s = state(\"x\", 0)\n";
  for (int i = 0; i < 10'000; i++) source += "#s.update(v => v + 1)";
  source += "\n#context s.final()\n";
  auto world = project("/state/many.rnl", source);
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_ok()) << state_error(result);
  EXPECT_EQ(state_text(result.output.value()), "10000");
}

TEST(State, FailingReadsAndUpdates) {
  struct Case {
    const char* path;
    std::string source;
    const char* error;
  };
  const Case cases[] = {
      {"/state/get-outside.rnl", "#let s = state(\"x\")\n#s.get()\n", "can only be used when context is known"},
      {"/state/final-outside.rnl", "#let s = state(\"x\")\n#s.final()\n", "can only be used when context is known"},
      {"/state/at-two.rnl", "#let s = state(\"x\")\n= A\n= B\n#context s.at(heading)\n",
       "selector matches multiple elements"},
      {"/state/construct-update.rnl", "#let s = state(\"x\")\n#(s.update(1).func())(\"x\")\n",
       "cannot be constructed manually"},
      {"/state/key.rnl", "#state(1)\n", "expected string, found integer"},
      // A symbol goes through the function cast, which refuses one that is not callable.
      {"/state/symbol.rnl", "#state(\"x\").update(sym.plus)\n", "symbol + is not callable"},
      // The update function's error fails every read of the state.
      {"/state/failing.rnl", "#let s = state(\"x\", 1)\n#s.update(v => v + \"a\")\n#context s.final()\n",
       "cannot add integer and string"},
      // An update function runs without context, so reading its own state fails instead of
      // recursing; one that calls itself stops at the call-depth limit.
      {"/state/reads-itself.rnl", "#let s = state(\"x\", 1)\n#s.update(v => s.get())\n#context s.final()\n",
       "can only be used when context is known"},
      {"/state/calls-itself.rnl",
       "#let s = state(\"x\", 1)\n#let f(v) = f(v)\n#s.update(f)\n#context s.final()\n",
       "maximum function call depth exceeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto world = project(c.path, c.source);
    CompileResult result = compile(*world);
    EXPECT_EQ(state_error(result), c.error);
  }
  auto world = project("/state/get-hint.rnl", "#let s = state(\"x\")\n#s.get()\n");
  CompileResult result = compile(*world);
  ASSERT_FALSE(result.output.is_ok());
  EXPECT_EQ(state_hints(result.output.error()[0])[0], "try wrapping this in a `context` expression");
}

TEST(State, AValueThatNeverSettlesIsReported) {
  auto world = project("/state/grows.rnl", "#let s = state(\"x\", 0)\n#context s.update(s.final() + 1)\n");
  CompileResult result = compile(*world);
  ASSERT_TRUE(result.output.is_ok()) << state_error(result);
  ASSERT_EQ(result.warnings.size(), 2u);
  EXPECT_EQ(result.warnings[0].message, "document did not converge within five attempts");
  EXPECT_EQ(result.warnings[1].message, "value of `state(\"x\")` did not converge");
  EXPECT_FALSE(result.warnings[1].span.is_detached());
  EXPECT_EQ(state_hints(result.warnings[1]),
            (std::vector<std::string>{"the following values were observed:\n- run 1: `0`\n- run 2: `1`\n"
                                      "- run 3: `2`\n- run 4: `3`\n- run 5: `4`\n- final: `5`",
                                      "see " + std::string(kDocsAddress) + "/help/state-convergence for help"}));

  // Alternating on every iteration: run 5 and the final document disagree.
  auto flips = project("/state/flips.rnl", "#let s = state(\"x\", false)\n#context s.update(not s.final())\n");
  CompileResult flipped = compile(*flips);
  ASSERT_TRUE(flipped.output.is_ok()) << state_error(flipped);
  ASSERT_EQ(flipped.warnings.size(), 2u);
  EXPECT_EQ(state_hints(flipped.warnings[1])[0],
            "the following values were observed:\n- run 1: `false`\n- run 2: `true`\n- run 3: `false`\n"
            "- run 4: `true`\n- run 5: `false`\n- final: `true`");
}

}  // namespace

}  // namespace runel::compile_test
