// Closures and context expressions: what a closure captures and when, parameter binding with
// defaults and spreads, returns, the call-depth limit, and the read-only captured variables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/trace.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/foundations/context.gen.h"
#include "runel/test_support/worlds.h"

namespace runel {
namespace closure_test {

// The outcome of a code snippet: the repr of its value, or its first error with the source text
// it points at and the call points it passed.
struct Outcome {
  std::string value;
  std::string error;
  std::string at;
  std::vector<std::string> trace;
};

std::string text_at(const test_support::SourceWorld& world, std::optional<IndexRange> range) {
  if (!range) return "?";
  return std::string(world.main().text().substr(range->first, range->second - range->first));
}

Outcome outcome_of(const test_support::SourceWorld& world, const SourceResult<Value>& result) {
  Outcome out;
  if (result.is_ok()) {
    out.value = result.value().repr().str();
    return out;
  }
  const CompilerDiagnostic& error = result.error()[0];
  out.error = error.message.str();
  out.at = text_at(world, diag_span_range(&world.world(), error.span));
  for (const Spanned<TracePoint>& point : error.trace) {
    out.trace.push_back((point.v.text ? point.v.text->str() : "-") + " " +
                        text_at(world, span_range(&world.world(), point.span)));
  }
  return out;
}

SourceResult<Value> eval_out(const test_support::SourceWorld& world) {
  Sink sink;
  TraceTarget target;
  SourceResult<Module> module =
      eval(world.world(), test_support::test_library(), target, sink, Route::root(), world.main());
  if (module.is_err()) return Err(module.release_error());
  return module.value().scope().get("out")->value();
}

Outcome run(std::string_view code) {
  test_support::SourceWorld world("closures.rnl", "#let out = {" + std::string(code) + "}");
  return outcome_of(world, eval_out(world));
}

TEST(Closures, CallsBindParametersAndEvaluateTheBody) {
  struct Case {
    const char* code;
    const char* value;
  };
  const Case cases[] = {
      // Defaults and captures are taken when the closure is made.
      {"let n = 1; let f(x: n) = x; n = 2; f()", "1"},
      {"let n = 1; let f() = n; n = 2; f()", "1"},
      {"let f(x: 1) = x; f(x: 5)", "5"},
      {"let f(x: 0) = x; f(..arguments(x: 1), x: 2)", "2"},
      {"let add(a, b) = a + b; add(2, 3)", "5"},
      {"((x) => x * 2)(4)", "8"},
      // Library names reach the body only as captures.
      {"let f(x) = calc.abs(x); f(-2)", "2"},
      // The name is bound inside each call, and a parameter of the same name hides it.
      {"let f(f) = f; f(3)", "3"},
      {"let f(n) = n == 0 or f(n - 1); f(3)", "true"},
      // The body reads its own name through a nested closure, a context, markup, math, a field
      // access and a default; a body that never reads it leaves the name unbound inside.
      {"let f(n) = { let g(m) = f(m); if n == 0 { 0 } else { g(n - 1) + 1 } }; f(3)", "3"},
      {"let f(n) = if n == 0 { 0 } else { ((m) => f(m))(n - 1) + 1 }; f(2)", "2"},
      {"let f(n) = if n == 0 [z] else [#f(n - 1)]; f(1)", "[z]"},
      {"let ff(n) = $ff$; type(ff(1))", "content"},
      {"let f(x) = f.with(x); type(f(1))", "function"},
      {"let f(x) = (g: 1) => f; type(f(1)())", "function"},
      {"let f(x) = x; let g = f; g(2)", "2"},
      // Spreads take what the positional parameters leave.
      {"let f(a, ..rest, b) = rest; f(1, 2, 3, 4)", "arguments(2, 3)"},
      {"let f(a, ..rest, b) = (a, b); f(1, 2, 3, 4)", "(1, 4)"},
      {"let f(a, ..rest, b) = rest; f(1, 2)", "arguments()"},
      {"let f(..args) = args; f(1, x: 2)", "arguments(x: 2, 1)"},
      {"let f(..) = 1; f(1, 2, x: 3)", "1"},
      {"let f(_, b) = b; f(1, 2)", "2"},
      // Returns.
      {"let f(..) = { return 5 }; f()", "5"},
      {"let f() = { \"a\"; return; \"b\" }; f()", "\"a\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Outcome out = run(c.code);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.value, c.value);
  }
}

TEST(Closures, FailuresOfCreationAndCall) {
  struct Case {
    const char* code;
    const char* error;
    const char* at;
  };
  const Case cases[] = {
      // Defaults cannot see the parameters.
      {"let f(a, b: a) = b", "unknown variable: a", "a"},
      // `g` did not exist when `f` was made.
      {"let f() = g(); let g() = 1; f()", "unknown variable: g", "g"},
      {"let x = 1; let f() = { x += 1 }; f()",
       "variables from outside the function are read-only and cannot be modified", "x"},
      {"let f(a, ..rest, b) = rest; f(1)", "missing argument: b", "f(1)"},
      {"let f(a) = a; f(1, 2)", "unexpected argument", "2"},
      {"let f(_, b) = b; f()", "missing argument: pattern parameter", "f()"},
      {"let f() = { break }; f()", "cannot break outside of loop", "break"},
      {"let f() = { continue }; f()", "cannot continue outside of loop", "continue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Outcome out = run(c.code);
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(out.at, c.at);
  }
}

// The names a closure made by `code` captured, with `a`, `f`, `v` and `y` defined around it.
std::vector<std::string> captured_names(std::string_view code) {
  test_support::SourceWorld world("captures.rnl",
                                  "#let a = (b: 1); #let f(key: 0) = key; #let v = 2; #let y = 3\n"
                                  "#let out = " +
                                      std::string(code));
  SourceResult<Value> out = eval_out(world);
  if (out.is_err() || !out.value().is<Func>()) return {"<no function>"};
  const ClosureRecord* record = out.value().as<Func>().closure();
  if (!record) return {"<no closure>"};
  std::vector<std::string> names;
  for (const Scope::Entry& entry : record->closure.captured) {
    names.push_back(std::string(entry.first.view()));
    EXPECT_EQ(entry.second.kind(), CaptureSource::Function);
  }
  return names;
}

TEST(Closures, CaptureOnlyTheFreeVariablesKnownAtCreation) {
  struct Case {
    const char* code;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"(x) => { let y = 1; y + x }", {}},
      {"(x) => { y + x }", {"y"}},
      {"(x) => a.b", {"a"}},
      {"() => f(key: v)", {"f", "v"}},
      {"(x: y) => x", {"y"}},
      {"(..a) => a", {}},
      {"(x) => nope", {}},
      {"(x) => calc.abs(x)", {"calc"}},
      {"(x) => ((v) => v + y)", {"y"}},
      {"(x) => [#v]", {"v"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(captured_names(c.code), c.names);
  }
}

// A context expression's content holds a function without parameters that the realization calls
// later; here the test calls it.
TEST(Closures, ContextExpressionsEvaluateTheirBodyWhenCalled) {
  struct Case {
    const char* code;
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"let x = 1; context x + 1", "2", ""},
      {"let x = 1; context { x += 1 }", "",
       "variables from outside the context expression are read-only and cannot be modified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    test_support::SourceWorld world("context.rnl", "#let out = {" + std::string(c.code) + "}");
    SourceResult<Value> out = eval_out(world);
    ASSERT_TRUE(out.is_ok());
    ASSERT_TRUE(out.value().is<Content>());
    const Content& content = out.value().as<Content>();
    ASSERT_EQ(&content.vtable(), &ContextElem::vtable());
    const Func& func = unpack<ContextElem>(content).func;
    ASSERT_NE(func.closure(), nullptr);
    EXPECT_EQ(func.closure()->closure.num_pos_params, 0u);

    Sink sink;
    TraceTarget target;
    Route route = Route::root();
    Engine engine{sink, route, test_support::eval_only_routines(), &world.world(), &EmptyIntrospector::shared(),
                  &target, &test_support::test_library()};
    Context context;
    Outcome called = outcome_of(world, func.call_impl(engine, context, Args(func.span())));
    EXPECT_EQ(called.value, c.value);
    EXPECT_EQ(called.error, c.error);
  }
}

TEST(Closures, NestingStopsAtTheCallDepthLimit) {
  // Each call adds a level to the file's own; `or` ends the recursion without a conditional.
  Outcome at_limit = run("let f(n) = n == 0 or f(n - 1); f(79)");
  EXPECT_EQ(at_limit.error, "");
  EXPECT_EQ(at_limit.value, "true");

  Outcome beyond = run("let f(n) = n == 0 or f(n - 1); f(80)");
  EXPECT_EQ(beyond.error, "maximum function call depth exceeded");
  EXPECT_EQ(beyond.at, "f(n - 1)");
  // The inner calls share the failing call's text; only the outermost one lies elsewhere.
  EXPECT_EQ(beyond.trace, std::vector<std::string>{"f f(80)"});
}

}  // namespace closure_test
}  // namespace runel
