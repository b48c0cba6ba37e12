// Calls: callees, arguments and spreads, field calls and their errors, trace points, the depth limit
// and the stack guard.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/trace.h"
#include "runel/library/foundations/calc.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/gen/model/heading.gen.h"
#include "runel/library/gen/model/strong.gen.h"
#include "runel/syntax/path.h"
#include "runel/utils/stack.h"

namespace runel {
namespace calls_test {

constexpr size_t kCallRedZone = 32 * 1024 * stack::kScale;
constexpr size_t kCallSegment = 2 * 1024 * 1024 * stack::kScale;

// The outcome of a code snippet: the repr of its value, or its first error with the source text
// each place points at.
struct Outcome {
  std::string value;
  std::string error;
  std::string at;
  std::vector<std::string> hints;
  // The function name (or "-" when unnamed) and the text of each call point.
  std::vector<std::string> trace;
};

std::string text_at(const test_support::SourceWorld& world, Span span) {
  std::optional<IndexRange> range = span_range(&world.world(), span);
  if (!range) return "?";
  return std::string(world.main().text().substr(range->first, range->second - range->first));
}

Outcome run(std::string_view code, const Route& route = Route::root()) {
  test_support::SourceWorld world("calls.rnl", "#let out = {" + std::string(code) + "}");
  Sink sink;
  TraceTarget target;
  SourceResult<Module> module = eval(world.world(), test_support::test_library(), target, sink, route, world.main());
  Outcome out;
  if (module.is_ok()) {
    out.value = module.value().scope().get("out")->value().repr().str();
    return out;
  }
  const CompilerDiagnostic& error = module.error()[0];
  out.error = error.message.str();
  std::optional<IndexRange> range = diag_span_range(&world.world(), error.span);
  if (range) out.at = std::string(world.main().text().substr(range->first, range->second - range->first));
  for (const Hint& hint : error.hints) out.hints.push_back(hint.text.str());
  for (const Spanned<TracePoint>& point : error.trace) {
    out.trace.push_back((point.v.text ? point.v.text->str() : "-") + " " + text_at(world, point.span));
  }
  return out;
}

TEST(Calls, EvaluateCalleeAndArguments) {
  struct Case {
    const char* code;
    const char* value;
  };
  const Case cases[] = {
      {"calc.abs(-3)", "3"},
      {"calc.max(..(1, 5, 2))", "5"},
      {"calc.max(1, ..none, 4)", "4"},
      {"calc.round(..(digits: 1), 1.26)", "1.3"},
      {"let a = arguments(2, 7); calc.max(..a, 3)", "7"},
      {"(1, 2, 3).len()", "3"},
      {"calc.abs.with(-2)()", "2"},
      {"str(12)", "\"12\""},
      {"strong[a].body", "[a]"},
      {"strong(delta: 1)[a].delta", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Outcome out = run(c.code);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.value, c.value);
  }
}

TEST(Calls, Errors) {
  struct Case {
    const char* code;
    const char* error;
    const char* at;
    std::vector<std::string> hints;
  };
  const Case cases[] = {
      // The arguments of a value that is no function are never evaluated.
      {"let x = 5; x(nope)", "expected function, found integer", "x", {}},
      {"let strong = 1; strong[a]",
       "expected function, found integer",
       "strong",
       {"use `std.strong` to access the shadowed standard library function"}},
      {"let s = 1; s[a]", "expected function, found integer", "s", {}},
      {"calc.max(1, ..2)", "cannot spread integer", "..2", {}},
      {"calc.max(nope, 1 + \"a\")", "unknown variable: nope", "nope", {}},
      {"calc.nope(1)", "module `calc` does not contain `nope`", "nope", {}},
      {"\"abc\".nope()", "type string has no method `nope`", "\"abc\".nope", {}},
      {"(a: 1).b()", "type dictionary has no method `b`", "(a: 1).b", {}},
      {"let d = (k: 1); d.k()",
       "cannot directly call dictionary keys as functions",
       "d.k",
       {"to access the `k` key, remove the function arguments: `d.k`",
        "dictionary keys cannot be used with method syntax as keys could conflict with built-in method names"}},
      {"let d = (f: calc.abs); d.f(1)",
       "cannot directly call dictionary keys as functions",
       "d.f",
       {"to call the stored function, wrap the field access in parentheses: `(d.f)(..)`",
        "dictionary keys cannot be used with method syntax as keys could conflict with built-in method names"}},
      {"let h = heading[A]; h.body()",
       "`body` is not a valid method for element `heading`",
       "h.body",
       {"to access the `body` field, remove the function arguments: `h.body`"}},
      {"let a = arguments(x: 1); a.x()",
       "cannot directly call named argument fields as functions",
       "a.x",
       {"to access the `x` argument, remove the function arguments: `a.x`",
        "named arguments cannot be used with method syntax as argument names could conflict with built-in method "
        "names"}},
      {"let m = (calc: calc); m.calc.pi()", "expected function, found float", "m.calc.pi", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Outcome out = run(c.code);
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(out.at, c.at);
    EXPECT_EQ(out.hints, c.hints);
  }
}

TEST(Calls, ErrorsFromOutsideTheCallGainACallPoint) {
  // The complaint about an argument lies inside the call: no point.
  Outcome inside = run("calc.abs(\"a\")");
  EXPECT_EQ(inside.at, "\"a\"");
  EXPECT_TRUE(inside.trace.empty());

  // Arguments applied in advance were written elsewhere, so the call that ran them is named.
  Outcome outside = run("let f = calc.abs.with(\"a\"); f()");
  EXPECT_EQ(outside.at, "\"a\"");
  EXPECT_EQ(outside.trace, std::vector<std::string>{"abs f()"});
}

TEST(Calls, NestingDeeperThanTheLimitFails) {
  // The file's own evaluation adds one level to the chain it is handed.
  std::vector<std::unique_ptr<Route>> chain;
  chain.emplace_back(new Route(Route::root()));
  for (int i = 0; i < 80; i++) chain.emplace_back(new Route(Route::extend(*chain.back())));

  Outcome at_limit = run("calc.abs(-1)", *chain[79]);
  EXPECT_EQ(at_limit.value, "1");
  Outcome beyond = run("calc.abs(nope)", *chain[80]);
  EXPECT_EQ(beyond.error, "maximum function call depth exceeded");
  EXPECT_EQ(beyond.at, "calc.abs(nope)");
}

// Each level takes 16 KiB, 32 MiB in all: far more than a thread's stack holds.
int descend(int depth) {
  volatile char frame[16 * 1024];
  frame[0] = static_cast<char>(depth);
  int result = 0;
  if (depth == 0) return frame[0];
  stack::maybe_grow(kCallRedZone, kCallSegment, [&] { result = descend(depth - 1) + 1; });
  return result + frame[0] - static_cast<char>(depth);
}

TEST(Calls, DeepNestingMovesToFreshStackSegments) { EXPECT_EQ(descend(2000), 2000); }

}  // namespace calls_test
}  // namespace runel
