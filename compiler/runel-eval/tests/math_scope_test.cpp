// Equations over the library's math module: names resolve to its symbols, functions, operators
// and spacing; delimiter and accent symbols call their wrappers; the root and alignment syntax
// build the shared records.
#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace runel {
namespace math_scope_test {

using test_support::check_reprs;

// Rows ending in .body compare the content inside the equation, without its block field. Calling
// an opening delimiter symbol adds the partner itself: round(x) pairs ⌊ with ⌉, so the closing
// sign is not simply the mirror of the opening one. The name arrow works both as a symbol with
// modifiers and, when called, as the accent U+20D7.
TEST(MathScope, NamesInEquations) {
  check_reprs("/math-scope-names.rnl",
              {
                  {"$alpha$.body", "[α]"},
                  {"$arrow.r$.body", "[→]"},
                  {"$thick$.body", "h(amount: 0.28em)"},
                  {"$lim$.body", "op(text: [lim], limits: true)"},
                  {"$abs(x)$.body", "lr(body: sequence([|], [x], [|]))"},
                  {"$floor(x)$.body", "lr(body: sequence([⌊], [x], [⌋]))"},
                  {"$round(x)$.body", "lr(body: sequence([⌊], [x], [⌉]))"},
                  {"$chevron.l(x)$.body", "lr(body: sequence([⟨], [x], [⟩]))"},
                  {"$arrow(v)$.body", "accent(base: [v], accent: \"\\u{20d7}\")"},
                  {"$hat(v)$.body.accent", "\"\\u{302}\""},
                  {"$sqrt(x)$.body", "root(radicand: [x])"},
                  {"$∛x$.body", "root(index: [3], radicand: [x])"},
                  {"$x & y$.body", "sequence([x], [ ], align-point(), [ ], [y])"},
                  {"repr(math.bold)", "\"bold\""},
                  {"type(math.equation)", "function"},
              });
}

// A named size does not stand in for the missing body of chevron.l. The single positional value of
// math.root([x]) is not taken as the radicand, although sqrt(x) does take its one argument that
// way.
TEST(MathScope, ArgumentErrors) {
  check_reprs("/math-scope-errors.rnl",
              {
                  {"sym.chevron.r([x])", "error: symbol ⟩ is not callable"},
                  {"$bb()$", "error: missing argument: body"},
                  {"$bb(a, b)$", "error: unexpected argument"},
                  {"$abs(x, y)$", "error: unexpected argument"},
                  {"$chevron.l(size: #200%)$", "error: missing argument: body"},
                  {"$chevron.l(x, size: #\"big\")$", "error: expected relative length, found string"},
                  {"math.root([x])", "error: missing argument: radicand"},
                  {"$sqrt(a, b)$", "error: unexpected argument"},
              });
}

// The first row shows that the set rule accepts both fields together, but it compares just the
// type of the result, not the values set. The other two separate a field that holds true from one
// left unset: has answers false for op("x"), which was given no limits.
TEST(MathScope, EquationSetRules) {
  check_reprs("/math-scope-set.rnl",
              {
                  {"type({ set math.equation(numbering: \"(1)\", number-align: left); $x$ })", "content"},
                  {"math.lim.limits", "true"},
                  {"math.op(\"x\").has(\"limits\")", "false"},
              });
}

}  // namespace math_scope_test
}  // namespace runel
