// Expressions, operators, assignment, `let`, jumps and the code run, evaluated from numbered sources
// so that every error can be checked against the text it points at.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "code.h"
#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/vm.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/scopes.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/introspection/state.gen.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/define.h"
#include "runel/library/layout/length.h"
#include "runel/syntax/path.h"
#include "runel/syntax/source.h"
#include "runel/test_support/worlds.h"

namespace runel {
namespace code_test {

// A library with a constant, a deprecated definition and the layout elements.
const Library& library() {
  // Built on the first call and never deleted, so the returned reference stays valid for every run
  // in the program, whatever the order of teardown at exit.
  static const Library* const lib = [] {
    Scope global = Scope::deduplicating();
    global.define_value("pi", Value(3.14));
    // The deprecation is attached to the binding and not to the value: `old` still evaluates to 7,
    // and reading it by name is what adds a warning.
    global.define_value("old", Value(int64_t{7})).set_deprecation(Deprecation{"`old` is deprecated", std::nullopt});
    // The set rule tests below need an element to style; `pad` comes from here.
    layout::define(global);
    return new Library(Module::new_(SharedString("global"), std::move(global)),
                       Module::new_(SharedString("math"), Scope()), test_support::eval_only_routines());
  }();
  return *lib;
}

// One code run over `code` with the library above.
class CodeRun : public test_support::CodeRun {
 public:
  // Names in `scope` are bound before the code runs. It is taken by value, so a test can hand the
  // same scope to several runs and each starts from its own copy.
  explicit CodeRun(std::string_view code, Scope scope = Scope())
      : test_support::CodeRun("/eval-code-test.rnl", code, library(), std::move(scope)) {}
};

// Keeps the order of the hints and drops everything but their text, so comparing the result with a
// list checks wording, count and order together.
std::vector<std::string> hints_of(const CompilerDiagnostic& diag) {
  std::vector<std::string> out;
  for (const Hint& hint : diag.hints) out.push_back(hint.text.str());
  return out;
}

// Each case pairs a snippet with the repr of its value. A snippet that fails is written as `error:
// ` followed by the message, so one table can hold both outcomes.
void check_cases(std::initializer_list<test_support::ReprCase> cases) {
  test_support::check_reprs("/eval-code-test.rnl", cases, library());
}

TEST(CodeEval, NumericsCarryTheirUnits) {
  Value cm = CodeRun("2.5cm").eval().release_value();
  // 2.5cm as 9000 raw units makes a centimetre 3600 and an inch, at 2.54cm, 9144. Spread over the
  // 72pt of an inch that is 127 units to a point. All of these are whole numbers, which is why the
  // comparison can be exact.
  EXPECT_EQ(cm.as<Length>().abs.to_raw(), 9000);
  Value em = CodeRun("1.5em").eval().release_value();
  // A font-relative length keeps its em factor apart from the absolute part. No font size is known
  // here, so the absolute part has to stay zero instead of holding a converted guess.
  EXPECT_EQ(em.as<Length>().abs.to_raw(), 0);
  EXPECT_EQ(em.as<Length>().em.get(), 1.5);
  EXPECT_DOUBLE_EQ(CodeRun("90deg").eval().value().as<Angle>().to_rad(), 1.5707963267948966);
  check_cases({{"50%", "50%"}, {"2fr", "2fr"}, {"12pt", "12pt"}, {"1in", "72pt"}, {"none", "none"}});
}

TEST(CodeEval, IdentifiersAndBlocks) {
  // A block's value is the join of its expressions' values. An assignment gives none, which joins
  // with anything, so `{ x = 1; 2 }` is 2, while an integer followed by a string has no join and
  // fails. A `let` in a block hides the outer name only until the block ends.
  check_cases({
      {"let x = 1; x + 1", "2"},
      {"let x; x", "none"},
      {"{}", "none"},
      {"[]", "[]"},
      {"{ let y = 1 }; y", "error: unknown variable: y"},
      {"let x = 1; { let x = 2 }; x", "1"},
      {"{ 1; \"a\" }", "error: cannot join integer with string"},
      {"\"a\"; \"b\"", "\"ab\""},
      {"x = 1", "error: unknown variable: x"},
      {"let x = 0; { x = 1; 2 }", "2"},
      {"let x = 0; x = 1", "none"},
      {"pi", "3.14"},
  });
}

TEST(CodeEval, AnErrorInsideAScopeLeavesTheScopesAsDeepAsBefore) {
  const char* cases[] = {
      "let x = \"outer\"; { let x = 1; { let y = 2; 1 + \"a\" } }",
      "let x = \"outer\"; [#let x = 1; #(1 + \"a\")]",
      "let x = \"outer\"; for i in (1, 2) { let x = i; { 1 + \"a\" } }",
      "let x = \"outer\"; let f(x) = { let y = x; { y + \"a\" } }; { let x = 2; f(x) }",
  };
  for (const char* code : cases) {
    SCOPED_TRACE(code);
    CodeRun run(code);
    // Taken before evaluation, as the depth to return to. The failing addition sits inside one or
    // more open blocks, so the error leaves through scopes that the normal end of a block would
    // have popped.
    const size_t depth = run.vm().scopes.pushed().size();
    ASSERT_TRUE(run.eval().is_err());
    // The machine outlives the failed run and is inspected afterwards. A scope left behind would
    // show here as a greater depth, and below as an inner `x` or a `y` that can still be found.
    EXPECT_EQ(run.vm().scopes.pushed().size(), depth);
    // The run's own binding is found again, not one of the abandoned scopes.
    EXPECT_EQ(run.var("x"), "\"outer\"");
    EXPECT_EQ(run.var("y"), "<unbound>");
  }
}

TEST(CodeEval, DeprecatedIdentifiersWarnOncePerSpan) {
  CodeRun run("old + old");
  // This call is what evaluates the code, so it has to come before the sink is read. The value is
  // 7 + 7.
  EXPECT_EQ(run.repr(), "14");
  // Both reads resolve to the same binding, yet each has its own span and so gets its own warning.
  ASSERT_EQ(run.sink().warnings().size(), 2u);
  for (const CompilerDiagnostic& warning : run.sink().warnings()) {
    EXPECT_EQ(warning.severity, Severity::Warning);
    EXPECT_EQ(warning.message.view(), "`old` is deprecated");
    EXPECT_EQ(run.text_at(warning), "old");
  }
}

TEST(CodeEval, BindingIsWarnsAboutTheFutureKeyword) {
  CodeRun run("let is = 1; is");
  EXPECT_EQ(run.repr(), "1");
  // The name occurs twice in the code but only one warning is expected; the text check below
  // cannot tell the two occurrences apart, so the count carries that part.
  ASSERT_EQ(run.sink().warnings().size(), 1u);
  EXPECT_EQ(run.text_at(run.sink().warnings()[0]), "is");
  EXPECT_EQ(hints_of(run.sink().warnings()[0]).size(), 2u);
}

TEST(CodeEval, ArraysAndSpreads) {
  // Spreading none adds no items, so it is accepted anywhere in an array. A string is refused and
  // not split into characters.
  check_cases({
      {"(..none)", "()"},
      {"(1, ..(2, 3), ..none, 4)", "(1, 2, 3, 4)"},
      {"let a = (1, 2); (..a, ..a)", "(1, 2, 1, 2)"},
      {"(..5)", "error: cannot spread integer into array"},
      {"(..\"ab\")", "error: cannot spread string into array"},
  });
}

TEST(CodeEval, SpreadingADictionaryIntoAnArrayHintsAtTheColon) {
  struct HintCase {
    const char* code;
    const char* spread;
    std::vector<std::string> hints;
  };
  // The hint rewrites the whole literal with a leading colon, so it is expected only where that
  // could give a dictionary. A plain item such as `1` rules it out, and so does a later spread
  // that is visibly an array or none. A none before the dictionary does not, and parentheses
  // around a later dictionary are looked through.
  const HintCase cases[] = {
      {"let d = (a: 1); (..d)", "..d", {"add a colon to create a dictionary instead: `(: ..d)`"}},
      {"let d = (a: 1); let e = (b: 2); (..d, ..e)", "..d", {"add a colon to create a dictionary instead: `(: ..d, ..e)`"}},
      {"let d = (a: 1); (..none, ..d)", "..d", {"add a colon to create a dictionary instead: `(: ..none, ..d)`"}},
      {"let d = (a: 1); (1, ..d)", "..d", {}},
      {"let d = (a: 1); (..d, 1)", "..d", {}},
      {"let d = (a: 1); (..d, ..(1, 2))", "..d", {}},
      {"let d = (a: 1); (..d, ..none)", "..d", {}},
      {"let d = (a: 1); (..d, ..((b: 2)))", "..d", {"add a colon to create a dictionary instead: `(: ..d, ..((b: 2)))`"}},
      // Names are not evaluated to decide: a later spread of any name may be a dictionary.
      {"let d = (a: 1); (..d, ..missing)", "..d", {"add a colon to create a dictionary instead: `(: ..d, ..missing)`"}},
      {"let d = (a: 1); (..d, ..old)", "..d", {"add a colon to create a dictionary instead: `(: ..d, ..old)`"}},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.code);
    CodeRun run(c.code);
    SourceResult<Value> result = run.eval();
    ASSERT_TRUE(result.is_err());
    // Evaluation ends at the first dictionary, so `(..d, ..e)` reports one error although both
    // spreads would fail.
    ASSERT_EQ(result.error().size(), 1u);
    EXPECT_EQ(result.error()[0].message.view(), "cannot spread dictionary into array");
    EXPECT_EQ(run.text_at(result.error()[0]), c.spread);
    EXPECT_EQ(hints_of(result.error()[0]), c.hints);
    // The spreads after the dictionary are never evaluated, so a deprecated name does not warn.
    EXPECT_TRUE(run.sink().warnings().empty());
  }
}

TEST(CodeEval, Dictionaries) {
  // Writing a key that exists replaces its value but keeps its place: `(a: 1, b: 2, ..(a: 3))`
  // gives `(a: 3, b: 2)`. Computed keys follow the same rule, so `"a" + "b"` and a later `ab` are
  // one entry.
  check_cases({
      {"(a: 1, b: 2, ..(a: 3))", "(a: 3, b: 2)"},
      {"(\"a\" + \"b\": 1, ab: 2)", "(ab: 2)"},
      {"(\"b\": 1, a: 2)", "(b: 1, a: 2)"},
      {"let d = (a: 1, b: 2); (: ..d, c: 3, a: 4)", "(a: 4, b: 2, c: 3)"},
      {"(: ..none)", "(:)"},
      {"(: ..(1, 2))", "error: cannot spread array into dictionary"},
  });
}

TEST(CodeEval, DictionaryKeyErrorsAreCollected) {
  CodeRun run("((1): 1, a: 2, (2): 2)");
  SourceResult<Value> result = run.eval();
  ASSERT_TRUE(result.is_err());
  // A key of the wrong type does not stop the literal: the valid entry between the two is passed
  // and the second bad key is still reported, in source order.
  ASSERT_EQ(result.error().size(), 2u);
  EXPECT_EQ(run.text_at(result.error()[0]), "(1)");
  EXPECT_EQ(run.text_at(result.error()[1]), "(2)");
  EXPECT_EQ(result.error()[0].message.view(), "expected string, found integer");

  // A failing value ends the literal at once, without the key errors gathered so far.
  CodeRun failing("((1): 1, b: missing)");
  SourceResult<Value> failed = failing.eval();
  ASSERT_TRUE(failed.is_err());
  ASSERT_EQ(failed.error().size(), 1u);
  EXPECT_EQ(failed.error()[0].message.view(), "unknown variable: missing");
}

TEST(CodeEval, Operators) {
  // The numbers are chosen so that a wrong grouping shows. `7 - 2 - 1` is 4 from the left and
  // would be 6 from the right. Division gives a float even when it is exact, so `6 / 3` is 2.0 and
  // a sum containing `4 / 2` ends as 5.0.
  check_cases({
      {"-(1 + 2) * 3", "-9"},
      {"+2", "2"},
      {"not true", "false"},
      {"not 1", "error: cannot apply 'not' to integer"},
      {"7 - 2 - 1", "4"},
      {"6 / 3", "2.0"},
      {"1 == 1.0", "true"},
      {"1 != 2", "true"},
      {"(1 < 2, 2 <= 2, 3 > 4, 3 >= 4)", "(true, true, false, false)"},
      {"1 < \"a\"", "error: cannot compare integer and string"},
      {"(2 in (1, 2), \"b\" in \"abc\", \"x\" not in (x: 1))", "(true, true, false)"},
      {"1 in 2", "error: cannot apply 'in' to integer and integer"},
      {"true and false or true", "true"},
      {"1 + 2 * 3 - 4 / 2", "5.0"},
  });
}

TEST(CodeEval, AndAndOrSkipTheRightOperandOnlyWhenTheLeftDecides) {
  // `missing` is bound nowhere, so it serves as a probe: evaluating it fails with its own message,
  // and a plain boolean result proves that the operand was skipped.
  check_cases({
      {"false and missing", "false"},
      {"true or missing", "true"},
      {"true and missing", "error: unknown variable: missing"},
      {"false or missing", "error: unknown variable: missing"},
      {"1 and true", "error: cannot apply 'and' to integer and boolean"},
      {"false and missing and missing", "false"},
  });
}

TEST(CodeEval, OperatorFailuresPointAtTheWholeExpression) {
  // Chains group from the left, so the last case is `((1 + 2) + "a") + 3`. The middle link fails,
  // and its text ends before `+ 3`.
  const std::pair<const char*, const char*> cases[] = {
      {"1 + \"a\"", "1 + \"a\""},
      {"let x = 1; x -= \"a\"", "x -= \"a\""},
      {"-\"a\"", "-\"a\""},
      {"1 + 2 + \"a\" + 3", "1 + 2 + \"a\""},
  };
  for (auto [code, where] : cases) {
    SCOPED_TRACE(code);
    CodeRun run(code);
    SourceResult<Value> result = run.eval();
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(run.text_at(result.error()[0]), where);
  }
}

TEST(CodeEval, AssignmentOperators) {
  // Access paths and the methods `at`, `first` and `last` can stand on the left of an assignment.
  // In the array case `(1, 2, 3)` becomes `(1, 5, 3)`, then `(0, 5, 3)`, then `(0, 5, 4)`. A
  // negative index counts from the end, and plain `=` on an absent dictionary key inserts it.
  check_cases({
      {"let x = 1; x += 2; x", "3"},
      {"let x = 5; x -= 2; x", "3"},
      {"let x = 2; x *= 4; x", "8"},
      {"let x = 6; x /= 4; x", "1.5"},
      {"let s = \"a\"; s += \"b\"; s", "\"ab\""},
      {"let x = 1; (x) = 2; x", "2"},
      {"let x = 1; x = x + 1; x", "2"},
      {"let d = (a: 1); d.a += 1; d", "(a: 2)"},
      {"let d = (a: 1); d.b = 2; d", "(a: 1, b: 2)"},
      {"let d = (a: 1, b: 2); d.a = 3; d", "(a: 3, b: 2)"},
      {"let d = (a: (b: 1)); d.a.b = 2; d.a.c = 3; d", "(a: (b: 2, c: 3))"},
      {"let a = (1, 2, 3); a.at(1) = 5; a.first() = 0; a.last() += 1; a", "(0, 5, 4)"},
      {"let a = (1, 2); a.at(-1) = 9; a", "(1, 9)"},
      {"let d = (k: 1); d.at(\"k\") = 2; d", "(k: 2)"},
      {"let a = ((1, 2), 3); a.at(0).at(1) = 7; a", "((1, 7), 3)"},
  });
}

TEST(CodeEval, WritesChangeOnlyTheVariableWritten) {
  // `let b = a` has to behave as a copy for every kind of write: replacing an item, replacing or
  // adding a key, and growing with `+=`. The last matters because additions may extend the
  // existing storage, which must not be visible through the other name.
  check_cases({
      {"let a = (1, 2); let b = a; b.at(0) = 9; (a, b)", "((1, 2), (9, 2))"},
      {"let d = (x: 1); let e = d; e.x = 2; (d, e)", "((x: 1), (x: 2))"},
      {"let d = (x: 1); let e = d; e.y = 2; (d, e)", "((x: 1), (x: 1, y: 2))"},
      {"let a = (1,); let b = a; b += (2,); (a, b)", "((1,), (1, 2))"},
  });
}

TEST(CodeEval, AssignmentFailures) {
  struct Failure {
    const char* code;
    const char* message;
    const char* where;
    std::vector<std::string> hints;
  };
  // What the error points at depends on what is at fault: the whole access for an absent key or
  // index, the target alone when its type does not allow field writes, and the extra argument
  // itself when there is one too many. `d.x += 1` fails where `d.x = 1` would insert, since the
  // compound form has to read the old value first.
  const Failure cases[] = {
      {"y = 1", "unknown variable: y", "y", {}},
      {"y += 1", "unknown variable: y", "y", {}},
      {"pi = 1", "cannot mutate a constant: pi", "pi", {}},
      {"(1, 2).at(0) = 3", "cannot mutate a temporary value", "(1, 2)", {}},
      {"(1pt).abs += 1pt", "cannot mutate a temporary value", "1pt", {}},
      {"1 + 1 = 3", "cannot mutate a temporary value", "1 + 1", {}},
      {"let d = (a: 1); d.x += 1",
       "dictionary does not contain key \"x\"",
       "d.x",
       {"use `insert` to add or update values"}},
      {"let l = 1pt; l.abs += 1pt",
       "fields on length are not yet mutable",
       "l",
       {"try creating a new length with the updated field value instead"}},
      {"let c = [a]; c.x = 1", "cannot mutate fields on content", "c", {}},
      {"let i = 1; i.x = 1", "integer does not have accessible fields", "i", {}},
      {"let a = (1,); a.at(3) = 1", "array index out of bounds (index: 3, len: 1)", "a.at(3)", {}},
      {"let a = (); a.first() = 1", "array is empty", "a.first()", {}},
      {"let a = (1,); a.at() = 1", "missing argument: index", "a.at()", {}},
      {"let a = (1,); a.at(0, 1) = 2", "unexpected argument", "1", {}},
      {"let n = 1; n.at(0) = 2", "type integer has no method `at`", "n.at(0)", {}},
      {"let x = 1; x += missing", "unknown variable: missing", "missing", {}},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.code);
    CodeRun run(c.code);
    SourceResult<Value> result = run.eval();
    ASSERT_TRUE(result.is_err());
    ASSERT_EQ(result.error().size(), 1u);
    EXPECT_EQ(result.error()[0].message.view(), c.message);
    EXPECT_EQ(run.text_at(result.error()[0]), c.where);
    EXPECT_EQ(hints_of(result.error()[0]), c.hints);
  }
}

TEST(CodeEval, AFailedCompoundAssignmentKeepsTheOldValue) {
  struct Case {
    const char* code;
    const char* message;
    const char* x;
  };
  // The cases cover both a plain variable and a place inside a dictionary or array. The last one
  // starts from the largest 64-bit signed integer: adding 1 must be reported and must not wrap to
  // a negative number.
  const Case cases[] = {
      {"let x = 1; x -= \"a\"", "cannot subtract string from integer", "1"},
      {"let x = \"ab\"; x += 1", "cannot add string and integer", "\"ab\""},
      {"let x = \"ab\"; x *= -1", "number must be at least zero", "\"ab\""},
      {"let x = (1, 2); x += 3", "cannot add array and integer", "(1, 2)"},
      {"let x = (a: 1); x.a /= 0", "cannot divide by zero", "(a: 1)"},
      {"let x = (1, 2); x.at(0) += \"a\"", "cannot add integer and string", "(1, 2)"},
      {"let x = 9223372036854775807; x += 1", "value is too large", "9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CodeRun run(c.code);
    SourceResult<Value> result = run.eval();
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error()[0].message.view(), c.message);
    // Read from the same machine after the failure, so a value that was moved out or half changed
    // by the operator would show.
    EXPECT_EQ(run.var("x"), c.x);
  }
  // The additions that grow in place still succeed and keep their order.
  check_cases({{"let x = \"a\"; x += \"b\"; x += \"c\"; x", "\"abc\""},
               {"let x = (1,); for i in (2, 3) { x += (i,) }; x", "(1, 2, 3)"}});
}

TEST(CodeEval, CapturedVariablesAreReadOnly) {
  // Both names hold the same value and differ only in their capture source, which selects the
  // wording of the error. Plain and compound assignment are refused alike, while reading still
  // works.
  Scope scope;
  scope.bind(SharedString("x"), Binding(Value(int64_t{1}), Span::detached()).capture(CaptureSource::Function));
  scope.bind(SharedString("y"), Binding(Value(int64_t{1}), Span::detached()).capture(CaptureSource::Context));
  CodeRun run("x = 2", scope);
  EXPECT_EQ(run.repr(), "error: variables from outside the function are read-only and cannot be modified");
  EXPECT_EQ(CodeRun("y += 1", scope).repr(),
            "error: variables from outside the context expression are read-only and cannot be modified");
  EXPECT_EQ(CodeRun("x + 1", scope).repr(), "2");
}

TEST(CodeEval, JumpsAtTheTopAreForbidden) {
  struct Jump {
    const char* code;
    FlowEvent::Kind kind;
    const char* where;
    const char* message;
  };
  // The first jump reached wins. In `(break, continue)` the second item does not replace the
  // pending break, and in the last case the inner `continue` stops the outer block before its
  // `break`.
  const Jump cases[] = {
      {"1; break; 2", FlowEvent::Kind::Break, "break", "cannot break outside of loop"},
      {"continue", FlowEvent::Kind::Continue, "continue", "cannot continue outside of loop"},
      {"return 1 + 1", FlowEvent::Kind::Return, "return 1 + 1", "cannot return outside of function"},
      {"(break, continue)", FlowEvent::Kind::Break, "break", "cannot break outside of loop"},
      {"{ { continue }; break }", FlowEvent::Kind::Continue, "continue", "cannot continue outside of loop"},
  };
  for (const Jump& c : cases) {
    SCOPED_TRACE(c.code);
    CodeRun run(c.code);
    // A jump is not an error while code runs: evaluation succeeds and leaves the event in `flow`
    // for whoever can handle it. Only `forbidden()` turns it into a diagnostic.
    ASSERT_TRUE(run.eval().is_ok());
    ASSERT_TRUE(run.vm().flow.has_value());
    EXPECT_EQ(run.vm().flow->kind, c.kind);
    CompilerDiagnostic error = run.vm().flow->forbidden();
    EXPECT_EQ(error.message.view(), c.message);
    EXPECT_EQ(run.text_at(error), c.where);
  }

  // Through the string entry, which refuses what is left pending.
  Sink sink;
  Context context;
  SourceResult<Value> result = eval_string(nullptr, library(), sink, nullptr, context, "return", StringSpan(Span::detached()),
                                           SyntaxMode::Code, Scope());
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error()[0].message.view(), "cannot return outside of function");
}

TEST(CodeEval, AJumpStopsTheRunAndKeepsWhatCameBefore) {
  CodeRun run("let a = 1; [x]; break; [y]; let b = 2");
  SourceResult<Value> result = run.eval();
  ASSERT_TRUE(result.is_ok());
  // The value holds what was joined up to the jump. `[y]` is not joined, and `b` below stays
  // unbound because its `let` is never reached.
  EXPECT_EQ(result.value().repr().str(), "[x]");
  EXPECT_TRUE(run.vm().scopes.get("a").is_ok());
  EXPECT_TRUE(run.vm().scopes.get("b").is_err());

  // A return keeps its value; the initializer that jumped binds nothing.
  CodeRun returning("let a = { return 5; 6 }; a");
  ASSERT_TRUE(returning.eval().is_ok());
  ASSERT_TRUE(returning.vm().flow.has_value());
  EXPECT_EQ(returning.vm().flow->value->repr().str(), "5");
  EXPECT_TRUE(returning.vm().scopes.get("a").is_err());
}

TEST(CodeEval, AnEventPendingBeforeTheRunIsPutBack) {
  CodeRun run("[a]; break; [b]");
  // Planted as if an earlier jump were still waiting. It takes precedence over the `break` in the
  // code: afterwards `flow` holds this Continue, and the value ends before `[b]`.
  run.vm().flow = FlowEvent::continue_(Span::detached());
  SourceResult<Value> result = run.eval();
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result.value().repr().str(), "[a]");
  ASSERT_TRUE(run.vm().flow.has_value());
  EXPECT_EQ(run.vm().flow->kind, FlowEvent::Kind::Continue);
}

TEST(CodeEval, JoinFailuresPointAtTheExpressionJoined) {
  CodeRun run("1; \"a\" + \"b\"");
  SourceResult<Value> result = run.eval();
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error()[0].message.view(), "cannot join integer with string");
  // The whole second expression is marked, not its first operand and not the run: its value, the
  // string `ab`, is what could not be joined to 1.
  EXPECT_EQ(run.text_at(result.error()[0]), "\"a\" + \"b\"");
}

TEST(CodeEval, AnUnconditionalReturnWarnsAboutTheContentItDiscards) {
  struct Warned {
    const char* code;
    std::vector<std::string> hints;  // empty: no warning
  };
  const std::string omit = "try omitting the `return` to automatically join all values";
  const std::string updates = "state/counter updates are content that must end up in the document to have an effect";
  // A warning needs two things: content gathered before the return, and a return that carries a
  // value. A bare `return` gives back what was joined so far, so nothing is lost; numbers and
  // strings before it do not count as content. The extra hint appears when the discarded content
  // holds a state update.
  const Warned cases[] = {
      {"[a]; return 1", {omit}},
      {"[a]; return [b]", {omit}},
      {"[#update]; return 1", {omit, updates}},
      {"[a]; return", {}},
      {"1; return 2", {}},
      {"\"a\"; return 2", {}},
      {"return 1", {}},
      {"[a]; break", {}},
      {"{ [a]; return 1 }", {omit}},
  };
  Scope scope;
  // Lets `[#update]` place a state update into content without calling any library function.
  scope.define_value("update", Value(pack(StateUpdateElem{Str("key"), StateUpdate()})));
  for (const Warned& c : cases) {
    SCOPED_TRACE(c.code);
    CodeRun run(c.code, scope);
    ASSERT_TRUE(run.eval().is_ok());
    const Diagnostics& warnings = run.sink().warnings();
    if (c.hints.empty()) {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].severity, Severity::Warning);
    EXPECT_EQ(warnings[0].message.view(), "this return unconditionally discards the content before it");
    // The text after the keyword differs between cases, so only the six letters of `return` are
    // compared.
    EXPECT_EQ(run.text_at(warnings[0]).substr(0, 6), "return");
    EXPECT_EQ(hints_of(warnings[0]), c.hints);
  }
}

TEST(CodeEval, InnerLinksOfAChainAreSpannedAndTraced) {
  CodeRun run("1 + 2 + 3");
  // The chain groups as `(1 + 2) + 3`: the first expression is the outer addition and its left
  // operand is the inner link.
  ast::Binary outer = *(*run.code().exprs().begin()).cast<ast::Binary>();
  ast::Expr inner = outer.lhs();
  // Has to be set before the run, since values are recorded for this span during evaluation. The
  // one recorded value must be 3, the result of `1 + 2`, and not the total of 6.
  run.vm().inspected = inner.span();
  EXPECT_EQ(run.repr(), "6");
  ASSERT_EQ(run.sink().values().size(), 1u);
  EXPECT_EQ(run.sink().values()[0].first.repr().view(), "3");
}

// `count` is the number of operands including the first, so there are `count - 1` operators: a
// count of 3 over `1` and ` + ` gives `1 + 1 + 1`. A count of 0 or 1 gives `first` alone.
std::string chain(std::string_view first, std::string_view op, std::string_view item, size_t count) {
  std::string out(first);
  for (size_t i = 1; i < count; ++i) {
    out += op;
    out += item;
  }
  return out;
}

TEST(CodeEval, LongChainsDoNotDeepenTheStack) {
  // The tree nests to the left almost 100000 levels deep, so evaluating one native call per level
  // could exhaust the stack. The results also confirm that no link is dropped: 0 less 99999 ones
  // is -99999.
  EXPECT_EQ(CodeRun(chain("1", " + ", "1", 100000)).repr(), "100000");
  EXPECT_EQ(CodeRun(chain("0", " - ", "1", 100000)).repr(), "-99999");
  // Only the innermost operand decides here, and its false has to carry through every outer link
  // without `missing` being read.
  EXPECT_EQ(CodeRun(chain("false", " and ", "missing", 100000)).repr(), "false");
  EXPECT_EQ(CodeRun("let x = 0; " + chain("x", " + ", "1", 100000)).repr(), "99999");
}

// The style list of a run's value, which must be styled content.
size_t style_count(const Value& value) {
  // A failed EXPECT does not leave the function, so the next line checks again before the content
  // is unpacked. Content without styles counts as 0, which callers catch by requiring at least 1.
  EXPECT_TRUE(value.is<Content>());
  if (!value.is<Content>() || !value.as<Content>().is<StyledElem>()) return 0;
  return unpack<StyledElem>(value.as<Content>()).styles.size();
}

TEST(CodeEval, ASetRuleStylesTheRestOfItsRun) {
  // The number of styles one rule makes is measured instead of written down, so the checks below
  // hold whatever that number is.
  size_t one = style_count(CodeRun("set pad(left: 1pt); [b]").eval().value());
  EXPECT_GE(one, 1u);
  SourceResult<Value> both = CodeRun("set pad(left: 1pt); let x = 1; set pad(top: 2pt); [b]").eval();
  ASSERT_TRUE(both.is_ok());
  // Only the outermost styled element is counted, so twice the amount means that both rules ended
  // up in one list and not in nested elements. The `let` between them does not break that up.
  EXPECT_EQ(style_count(both.value()), 2 * one);
  // A run that ends in a rule still gives the styled (empty) rest.
  CodeRun ending("set pad(left: 1pt)");
  SourceResult<Value> ended = ending.eval();
  ASSERT_TRUE(ended.is_ok());
  EXPECT_GE(style_count(ended.value()), 1u);
  CodeRun joined("1; set pad(left: 1pt)");
  SourceResult<Value> failed = joined.eval();
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error()[0].message.view(), "cannot join integer with content");
  // The rule turns the rest of the run into content, which is then joined to the 1 before it. The
  // error therefore points at the rule, although nothing follows it.
  EXPECT_EQ(joined.text_at(failed.error()[0]), "set pad(left: 1pt)");
  // A return after a rule discards the styled content the rule made.
  CodeRun returning("set pad(left: 1pt); return 1");
  ASSERT_TRUE(returning.eval().is_ok());
  EXPECT_EQ(returning.sink().warnings().size(), 1u);
}

TEST(CodeEval, ManySetRulesDoNotDeepenTheStack) {
  std::string code;
  for (size_t i = 0; i < 100000; ++i) code += "set pad(left: 1pt)\n";
  code += "[end]";
  SourceResult<Value> result = CodeRun(code).eval();
  ASSERT_TRUE(result.is_ok());
  size_t one = style_count(CodeRun("set pad(left: 1pt); [end]").eval().value());
  // All 100000 rules must land in one flat list. One styled element inside another for each rule
  // would give a smaller count here and make the content as deep as the code is long.
  EXPECT_EQ(style_count(result.value()), one * 100000);
}

// Over the default library, which binds raw text.
TEST(CodeEval, RawTextReadsAndRefusesItsArguments) {
  // The tab size limit is tested with a value that could not be expanded: two tabs of that width
  // would need two trillion spaces, so the argument has to be refused before any text is built.
  test_support::check_reprs("/eval-code-raw.rnl", {
      {"raw(sym.arrow).text", "\"\u2192\""},
      {"[```\na\nb\n```].text", "\"a\\nb\""},
      // Equal by text: a string against the lines of markup.
      {"raw(\"a\\nb\", block: true) == [```\na\nb\n```]", "true"},
      {"raw(\"x\", tab-size: 4).tab-size", "4"},
      {"raw(1)", "error: expected string, found integer"},
      {"raw()", "error: missing argument: text"},
      {"raw.line(1, 1, \"x\")", "error: missing argument: body"},
      {"raw(\"\\t\\t\", tab-size: 1000000000000)", "error: tab size must be at most 256"},
      {"raw(\"x\", tab-size: -1)", "error: number must be at least zero"},
  });
}

}  // namespace code_test
}  // namespace runel
