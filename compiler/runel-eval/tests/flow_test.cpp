// Conditionals and loops, and the pattern engine that let bindings, for loops and destructuring
// assignments share, evaluated from code runs so that every error can be checked against the text
// it points at and the variables can be read after a failure.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "code.h"
#include "eval_fixture.h"
#include "flow.h"
#include "runel/eval/eval.h"
#include "runel/eval/vm.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/scopes.h"
#include "runel/syntax/path.h"
#include "runel/syntax/source.h"

namespace runel {
namespace flow_test {

// Runs short pieces of code and compares either the representation of the result, through
// check_cases, or the one error with its place and hints, through check_failures. Tests that need
// more keep the run and afterwards read variables with `var` or the pending jump in `vm().flow`,
// which mean something only once `repr` or `eval` has run the code. The tests of constant
// conditions only parse and then inspect the syntax tree. Their sources share the id made here,
// which is created on first use and then reused.
FileId test_file() {
  static const FileId id =
      FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_("/flow-test.rnl").release_value()});
  return id;
}

// One code run over `code` with the default library.
class CodeRun : public test_support::CodeRun {
 public:
  explicit CodeRun(std::string_view code) : test_support::CodeRun("/flow-test.rnl", code) {}
};

void check_cases(std::initializer_list<test_support::ReprCase> cases) {
  test_support::check_reprs("/flow-test.rnl", cases);
}

// A failing run: its one error, with the text it points at and its hints.
struct Failure {
  const char* code;
  const char* message;
  const char* at;
  // A row that leaves this out claims that the error has no hints, since the lists are compared
  // whole.
  std::vector<std::string> hints = {};
};

// An ASSERT leaves only this function: a row that gives no error, or more than one, skips the rows
// after it, while the calling test goes on.
void check_failures(std::initializer_list<Failure> failures) {
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.code);
    CodeRun run(f.code);
    SourceResult<Value> result = run.eval();
    ASSERT_TRUE(result.is_err());
    ASSERT_EQ(result.error().size(), 1u);
    const CompilerDiagnostic& error = result.error()[0];
    EXPECT_EQ(error.message.view(), f.message);
    EXPECT_EQ(run.text_at(error), f.at);
    std::vector<std::string> hints;
    for (const Hint& hint : error.hints) hints.push_back(hint.text.str());
    EXPECT_EQ(hints, f.hints);
  }
}

TEST(Conditional, PicksItsBranch) {
  check_cases({
      {"if false { 1 }", "none"},
      {"if true { 1 } else { 2 }", "1"},
      {"if false { 1 } else if true { 2 } else { 3 }", "2"},
      {"let x = 0; if x == 0 [a] else [b]", "[a]"},
      {"if false [a]", "none"},
  });
  // Conditions are not converted, so 1 is an error and does not count as true.
  check_failures({{"if 1 { }", "expected boolean, found integer", "1"}});
}

TEST(WhileLoop, RunsAndJoins) {
  // In the second row, i = 1 gives "1", 2 is skipped, 3 gives "3", and 4 breaks before its `str`,
  // hence "13". The third row may start despite its constant condition because its body holds a
  // `break`.
  check_cases({
      {"let i = 0; while i < 3 { i += 1; str(i) }", "\"123\""},
      {"let i = 0; while i < 5 { i += 1; if i == 2 { continue }; if i == 4 { break }; str(i) }", "\"13\""},
      {"let x = true; while true { if x { break } }", "none"},
  });
}

TEST(WhileLoop, GuardsAgainstLoopsThatCannotEnd) {
  // Two guards are at work. A constant condition without a `break` or `return` in the body is
  // rejected with the error on the condition, and `continue` does not count as a way out. Any
  // other loop starts and fails once it has run too often, with the error on the whole loop. The
  // joining row fails in its second run, when 1 meets 2.
  check_failures({
      {"while true { }", "condition is always true", "true"},
      {"while true { continue }", "condition is always true", "true"},
      {"while 1 < 2 { }", "condition is always true", "1 < 2"},
      {"let x = 0; while x < 3 { }", "loop seems to be infinite", "while x < 3 { }"},
      {"while 1 { }", "expected boolean, found integer", "1"},
      {"let i = 0; while i < 2 { i += 1; i }", "cannot join integer with integer", "{ i += 1; i }"},
      // The test is by syntax: a `break` of an inner loop lets the outer one start.
      {"while true { for x in (1,) { break } }", "loop seems to be infinite", "while true { for x in (1,) { break } }"},
  });
  // A `return` in the body also lets a constant condition pass, just as a `break` does.
  check_cases({
      {"while true { return 1 }", "none"},
      {"let n = 0; while true { n += 1; if n == 3 { break } }; n", "3"},
  });
}

TEST(WhileLoop, StopsAfterTenThousandRuns) {
  // The body has run exactly 10000 times when the error comes, which `n` shows because it stays
  // readable after the failure.
  CodeRun endless("let x = 0; let n = 0; while x < 3 { n += 1 }");
  EXPECT_EQ(endless.repr(), "error: loop seems to be infinite");
  EXPECT_EQ(endless.var("n"), "10000");

  // This loop also runs 10000 times, but then its condition is false. The limit may therefore
  // strike only when another run is due; testing it straight after a run would reject this loop.
  CodeRun exact("let n = 0; while n < 10000 { n += 1 }; n");
  EXPECT_EQ(exact.repr(), "10000");
}

TEST(WhileLoop, AReturnLeavesItAndIsMarkedConditional) {
  CodeRun run("let i = 0; while i < 5 { i += 1; if i == 2 { return i } }");
  // The returned 2 is not the result of the run. It waits in the flow event for whoever called the
  // code, and the loop itself gives `none`.
  EXPECT_EQ(run.repr(), "none");
  ASSERT_TRUE(run.vm().flow.has_value());
  EXPECT_EQ(run.vm().flow->kind, FlowEvent::Kind::Return);
  EXPECT_EQ(run.vm().flow->value, std::optional<Value>(Value(int64_t{2})));
  EXPECT_TRUE(run.vm().flow->conditional);
  EXPECT_EQ(run.var("i"), "2");
}

TEST(ConstantConditions, OnlyVariablesMakeAConditionChange) {
  struct Row {
    const char* condition;
    bool constant;
  };
  // The test goes by names, not by what they hold: `calc.pi` never changes, yet `calc` is a name
  // and so the condition counts as changing. The method name in `"abc".len()` does not count,
  // while the `x` inside the array in `(1, x).len()` does.
  const Row rows[] = {
      {"true", true},          {"1 < 2", true},      {"\"abc\".len() > 0", true},
      {"x < 3", false},        {"calc.pi > 3", false}, {"f(1)", false},
      {"(1, x).len() > 0", false}, {"1 + 1 + 1 + 1 < 9", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.condition);
    // Source text starts out as markup, so the condition is wrapped in `#{...}`. The first
    // expression of the markup is then the code block, and the first expression in that block is
    // the condition.
    Source source = Source::new_(test_file(), "#{" + std::string(row.condition) + "}");
    ast::Expr block = *ast::Markup::from_untyped(source.root())->exprs().begin();
    ast::Expr condition = *block.cast<ast::CodeBlock>()->body().exprs().begin();
    EXPECT_EQ(is_constant_condition(condition.to_untyped()), row.constant);
  }
}

TEST(ConstantConditions, DeepConditionsDoNotDeepenTheStack) {
  std::string condition = "1";
  // Each ` + 1` wraps the sum before it, so the tree becomes about 100000 levels deep. A walk that
  // called itself once per level could run out of stack, which is why both functions are tried on
  // the root.
  for (int i = 0; i < 100000; i++) condition += " + 1";
  Source source = Source::new_(test_file(), "#{" + condition + " > 0}");
  EXPECT_TRUE(is_constant_condition(source.root()));
  EXPECT_FALSE(contains_break_or_return(source.root()));
}

TEST(ForLoop, IteratesEveryKindOfCollection) {
  // A dictionary hands out pairs of key and value, so one name receives the whole pair, as `(("a",
  // 1),)` shows, and `(k, v)` takes it apart. What a run has joined before a `break` is kept: only
  // `[1]` remains in the seventh row.
  check_cases({
      {"for x in (1, 2) { }", "none"},
      {"for x in (\"a\", \"b\") { x }", "\"ab\""},
      {"for (k, v) in (a: 1, b: 2) { k + str(v) }", "\"a1b2\""},
      {"for p in (a: 1) { (p,) }", "((\"a\", 1),)"},
      {"for _ in \"ab\" { \"x\" }", "\"xx\""},
      {"for x in \"\" { x }", "none"},
      {"for x in (1, 2, 3) { if x == 2 { break }; [#x] }", "[1]"},
      {"for x in (1, 2, 3) { if x == 2 { continue }; str(x) }", "\"13\""},
      {"for ((a, b), c) in (((1, 2), 3),) { (a, b, c) }", "(1, 2, 3)"},
  });
}

TEST(ForLoop, BytesGiveIntegers) {
  CodeRun run("let items = (); for b in data { items.push(b) }; items");
  run.define("data", Value(Bytes(std::vector<uint8_t>{1, 255})));
  EXPECT_EQ(run.repr(), "(1, 255)");

  // A plain name can loop over bytes, but a destructuring pattern cannot, and the error then
  // points at the pattern instead of the bytes.
  CodeRun destructured("for (a, b) in data { }");
  destructured.define("data", Value(Bytes(std::vector<uint8_t>{1})));
  SourceResult<Value> result = destructured.eval();
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error()[0].message.view(), "cannot destructure values of bytes");
  EXPECT_EQ(destructured.text_at(result.error()[0]), "(a, b)");
}

TEST(ForLoop, StringsSplitIntoGraphemeClusters) {
  // The emoji is a thumb followed by a skin tone, two code points. The string has four code points
  // but three clusters, so n = 3 shows that the pair stays together.
  CodeRun run("let n = 0; let items = (); for c in \"a👍🏽b\" { n += 1; items.push(c) }");
  EXPECT_EQ(run.repr(), "none");
  EXPECT_EQ(run.var("n"), "3");
  EXPECT_EQ(run.var("items"), "(\"a\", \"👍🏽\", \"b\")");
}

TEST(ForLoop, Failures) {
  // A string can be looped over with a plain name or `_`. Even `(x)` is refused although it holds
  // one name, with the error on the string, while `(a, b)` gets the destructuring error on the
  // pattern.
  check_failures({
      {"for x in 5 { }", "cannot loop over integer", "5"},
      {"for x in none { }", "cannot loop over none", "none"},
      {"for (x) in \"ab\" { }", "cannot loop over string", "\"ab\""},
      {"for (a, b) in \"xy\" { }", "cannot destructure values of string", "(a, b)"},
      {"for (a, b) in (1, 2) { }", "cannot destructure integer", "(a, b)"},
      {"for x in (1, 2, 3) { x }", "cannot join integer with integer", "{ x }"},
  });
}

TEST(ForLoop, ItsVariablesLiveInTheLoopsScope) {
  // The loop's `x` is gone afterwards and leaves an outer `x` at 0, but `sum += x` reaches the
  // outer variable: 1 + 2 + 3 = 6.
  check_cases({
      {"for x in (1,) { }; x", "error: unknown variable: x"},
      {"let x = 0; for x in (5,) { }; x", "0"},
      {"let sum = 0; for x in (1, 2, 3) { sum += x }; sum", "6"},
  });
}

TEST(ForLoop, AReturnPassesThroughNestedLoops) {
  CodeRun run("for x in (1, 2) { for y in (3, 4) { return y }; 5 }");
  EXPECT_EQ(run.repr(), "none");
  ASSERT_TRUE(run.vm().flow.has_value());
  // The inner loop returns at its first item, 3. Neither the `5` after it nor the outer run for 2
  // takes place, and the event is conditional although no `if` is involved.
  EXPECT_EQ(run.vm().flow->value, std::optional<Value>(Value(int64_t{3})));
  EXPECT_TRUE(run.vm().flow->conditional);
}

TEST(ForLoop, AnEventPendingBeforeTheLoopIsPutBack) {
  CodeRun run("for x in (1,) { }");
  // The event has to be set before `repr`, which runs the code. A loop uses up a `break` from its
  // own body, but this one was pending earlier, so it has to be there again afterwards.
  run.vm().flow = FlowEvent::break_(Span::detached());
  EXPECT_EQ(run.repr(), "none");
  ASSERT_TRUE(run.vm().flow.has_value());
  EXPECT_EQ(run.vm().flow->kind, FlowEvent::Kind::Break);
}

TEST(LetPattern, Binds) {
  // A spread takes what the other names leave over, which may be nothing: `(..rest, x)` on one
  // element gives `()` and 1. For a dictionary it leaves out the keys named anywhere in the
  // pattern, even after it. Without a spread, extra dictionary keys are ignored, whereas extra
  // array elements are an error.
  check_cases({
      {"let _ = 1", "none"},
      {"let (_, a) = (1, 2); a", "2"},
      {"let (x) = 1; x", "1"},
      {"let ((a, b), c) = ((1, 2), 3); (a, b, c)", "(1, 2, 3)"},
      {"let (first, .., last) = (1, 2, 3, 4); (first, last)", "(1, 4)"},
      {"let (..rest, x) = (1,); (rest, x)", "((), 1)"},
      {"let (a, ..rest) = (1, 2, 3); rest", "(2, 3)"},
      {"let (..) = (1, 2); 0", "0"},
      {"let (a: x, b) = (a: 1, b: 2, c: 3); (x, b)", "(1, 2)"},
      {"let (a, ..rest) = (a: 1, b: 2, c: 3); rest", "(b: 2, c: 3)"},
      {"let (..rest, b) = (a: 1, b: 2, c: 3); (rest, b)", "((a: 1, c: 3), 2)"},
      {"let (a: (b, c)) = (a: (1, 2)); (b, c)", "(1, 2)"},
  });
}

TEST(LetPattern, CountMismatchesExplainTheLengths) {
  const char* count = "the provided array has a length of ";
  // A spread turns the exact count into a minimum, hence "at least" in the last two hints. The
  // error points at the whole pattern, as no single element is to blame.
  check_failures({
      {"let (a, b) = (1, 2, 3)", "too many elements to destructure", "(a, b)",
       {std::string(count) + "3, but the pattern expects 2 elements"}},
      {"let (a, b, c) = (1, 2)", "not enough elements to destructure", "(a, b, c)",
       {std::string(count) + "2, but the pattern expects 3 elements"}},
      {"let () = (1,)", "too many elements to destructure", "()",
       {std::string(count) + "1, but the pattern expects an empty array"}},
      {"let (a,) = (1, 2)", "too many elements to destructure", "(a,)",
       {std::string(count) + "2, but the pattern expects a single element"}},
      {"let (a, ..rest) = ()", "not enough elements to destructure", "(a, ..rest)",
       {std::string(count) + "0, but the pattern expects at least 1 element"}},
      {"let (a, b, ..rest) = (1,)", "not enough elements to destructure", "(a, b, ..rest)",
       {std::string(count) + "1, but the pattern expects at least 2 elements"}},
  });
}

TEST(LetPattern, Failures) {
  // With a dictionary a bare name doubles as the key, so `_` has nothing to look up. With an array
  // it is `a: b` that fails, since elements have no keys.
  check_failures({
      {"let (a, b) = 5", "cannot destructure integer", "(a, b)"},
      {"let (a, b) = 1pt + 10%", "cannot destructure relative length", "(a, b)"},
      {"let (a: b) = (1, 2)", "cannot destructure named pattern from an array", "a: b"},
      {"let (_, a) = (a: 1)", "cannot destructure unnamed pattern from dictionary", "_"},
      {"let (a, c) = (a: 1)", "dictionary does not contain key \"c\"", "c"},
      {"let (x: y) = (a: 1)", "dictionary does not contain key \"x\"", "x"},
  });
}

TEST(LetPattern, BindingsBeforeAFailureStay) {
  // The pattern is worked through from left to right, so `a` is already bound when `(b, c)` meets
  // the integer 2.
  CodeRun run("let (a, (b, c)) = (1, 2)");
  EXPECT_EQ(run.repr(), "error: cannot destructure integer");
  EXPECT_EQ(run.var("a"), "1");
}

TEST(LetPattern, AnInitializerThatJumpedAwayBindsNothing) {
  // The `return` leaves an event pending, and the binding has to stop there; otherwise `x` would
  // be bound to a value the block did not really yield.
  CodeRun run("let x = { return 1 }");
  EXPECT_EQ(run.repr(), "none");
  EXPECT_EQ(run.var("x"), "<unbound>");
  EXPECT_TRUE(run.vm().flow.has_value());
}

TEST(DestructuringAssignment, WritesEveryPlace) {
  // In the swap the right side is complete, as (2, 1), before the first write, so `b` does not
  // receive the new `a`. A place may also be a field or an `at` call, and `_` drops its element.
  check_cases({
      {"let a = 1; let b = 2; (a, b) = (b, a); (a, b)", "(2, 1)"},
      {"let a = (b: 0); let c = 0; (a.b, c) = (1, 2); (a, c)", "((b: 1), 2)"},
      {"let arr = (0, 0); (arr.at(1), _) = (5, 6); arr", "(0, 5)"},
      {"let a = 0; let r = 0; (a, ..r) = (1, 2, 3); r", "(2, 3)"},
      {"let a = 0; let b = 0; (a: a, b) = (a: 1, b: 2); (a, b)", "(1, 2)"},
  });
  // Each place has to exist already: a literal is no place, and a missing dictionary key is not
  // added.
  check_failures({
      {"(1, x) = (1, 2)", "cannot mutate a temporary value", "1"},
      {"let a = (b: 0); (a.c, _) = (1, 2)", "dictionary does not contain key \"c\"", "a.c",
       {"use `insert` to add or update values"}},
  });
}

TEST(DestructuringAssignment, PlacesBeforeAFailureKeepTheirValues) {
  // `y` is looked up only when its turn comes. By then `x` has been written, and the failure does
  // not undo that.
  CodeRun run("let x = 0; (x, y) = (1, 2)");
  SourceResult<Value> result = run.eval();
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error()[0].message.view(), "unknown variable: y");
  EXPECT_EQ(run.text_at(result.error()[0]), "y");
  EXPECT_EQ(run.var("x"), "1");
}

}  // namespace flow_test
}  // namespace runel
