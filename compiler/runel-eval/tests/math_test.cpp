// Math into content: equations and their nodes, the math lookup, math calls with their argument
// rows, and math strings.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/trace.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/gen/math/frac.gen.h"
#include "runel/library/gen/foundations/symbol.gen.h"
#include "runel/library/gen/math/root.gen.h"
#include "runel/library/math/equation.h"
#include "runel/library/text/text_elem.h"
#include "runel/test_support/worlds.h"

namespace runel {
namespace math_test {

// The default library's global scope, with a math module holding what the cases call.
const Library& library() {
  // Built on the first call and shared by every case in this file. The object is never deleted, so
  // references to it stay valid until the process ends.
  static const Library* const lib = [] {
    const Library& base = test_support::test_library();
    Scope math;
    // args is the global arguments constructor under a math name. Its result prints the positional
    // and named values it received, which lets the row cases read the grouping straight from the
    // repr.
    math.define_value("args", base.global().scope().get("arguments")->value());
    define_element(math, FracElem::vtable());
    define_element(math, RootElem::vtable());
    // This symbol is a single character with no variants, so any modifier on it, as in alpha.nope,
    // is an error.
    math.define_value("alpha", Value(Symbol::runtime_char(U'\u03B1')));
    // num, list and dict are deliberately not functions: they drive the cases for calls shown as
    // written, for method calls and for dictionary keys.
    math.define_value("num", Value(int64_t{7}));
    math.define_value("list", Value(Array{Value(int64_t{1})}));
    Dict dict;
    dict.insert(Str("k"), Value(int64_t{2}));
    math.define_value("dict", Value(std::move(dict)));
    // The global module stays that of the base library while the math module is replaced. A name
    // such as text is therefore missing in math but still found after a hash, and std.calc.pi
    // still resolves.
    return new Library(base.global(), Module::new_(SharedString("math"), std::move(math)),
                       test_support::eval_only_routines());
  }();
  return *lib;
}

// The outcome of a source: the repr of its content, or its first error with the text it points at
// and its hints (a spanned hint shows the text it points at after an "@").
struct Outcome {
  // Filled on success, when the other fields keep their defaults; left empty on failure.
  std::string repr;
  std::string error;
  std::string at;
  std::vector<std::string> hints;
  // Counts all errors of the run, while error, at and hints describe the first one alone.
  size_t errors = 0;
};

// The range is applied to the text of the given source, so the span has to belong to that source
// for the result to mean anything.
std::string text_at(const MemoryWorld& world, const Source& source, DiagSpan span) {
  std::optional<IndexRange> range = diag_span_range(&world, span);
  // A span that resolves to no range gives an empty string, which run takes as a hint without a
  // place of its own.
  if (!range) return "";
  // The range is a start and an end offset, while substr wants a start and a length, hence the
  // subtraction: 5 to 9 reads four bytes from 5.
  return std::string(source.text().substr(range->first, range->second - range->first));
}

// Each call builds its own world and sink around the text, so cases share nothing but the library.
// Warnings collected in the sink are dropped, so a source that merely warns counts as a success.
Outcome run(std::string_view text) {
  MemoryWorld world(library(), "math.rnl", std::string(text));
  Source source = world.source(world.main()).release_value();
  Sink sink;
  TraceTarget no_target;
  SourceResult<Module> module = eval(world, library(), no_target, sink, Route::root(), source);
  Outcome out;
  if (module.is_ok()) {
    out.repr = Value(module.value().content()).repr().str();
    return out;
  }
  out.errors = module.error().size();
  // Indexing the first error relies on a failed result carrying at least one diagnostic.
  const CompilerDiagnostic& error = module.error()[0];
  out.error = error.message.str();
  out.at = text_at(world, source, error.span);
  for (const Hint& hint : error.hints) {
    std::string where = text_at(world, source, hint.span);
    // For the source $num(k: a)$ the first hint points at the callee and becomes "`num` is not a
    // function @num"; the second has no place and keeps its bare text.
    out.hints.push_back(where.empty() ? hint.text.str() : hint.text.str() + " @" + where);
  }
  return out;
}

std::string repr_of(std::string_view text) {
  Outcome out = run(text);
  // Success is recognised by an empty message, so an error without any text would show up as an
  // empty repr.
  return out.error.empty() ? out.repr : "error: " + out.error;
}

// Expected strings include the line breaks of the repr, which depend on length: the equation
// around frac(num: [a], denom: [b]) has 56 characters and stays on one line, while the one around
// root(index: [3], radicand: [x]) would have 61 and is broken up with trailing commas. Renaming a
// field can thus change the layout of a case as well as its words.
TEST(Math, EachNodeBuildsItsElement) {
  struct Case {
    const char* text;
    const char* repr;
  };
  // Spaces just inside both dollars make the equation a block and vanish from the body, while
  // spaces between terms remain as [ ] items. Parentheses around a numerator are dropped, but the
  // mismatched pair in $(a]$ still forms an lr. In the case with three primes, \' is the C++
  // escape for a plain quote, so the source reads f'''^2 and the count is 3.
  const Case cases[] = {
      {"$x$", "equation(block: false, body: [x])"},
      {"$ x $", "equation(block: true, body: [x])"},
      {"$12$", "equation(block: false, body: [12])"},
      {"$x^2 + 1/2$",
       "equation(\n  block: false,\n  body: sequence(\n    attach(base: [x], t: [2]),\n    [ ],\n    [+],\n    [ ],\n"
       "    frac(num: [1], denom: [2]),\n  ),\n)"},
      {"$(a+b)/c$", "equation(\n  block: false,\n  body: frac(num: sequence([a], [+], [b]), denom: [c]),\n)"},
      {"$a/b$", "equation(block: false, body: frac(num: [a], denom: [b]))"},
      {"$x^2_1$", "equation(\n  block: false,\n  body: attach(base: [x], t: [2], b: [1]),\n)"},
      {"$f'$", "equation(\n  block: false,\n  body: attach(base: [f], tr: primes(count: 1)),\n)"},
      {"$f'\'\'^2$", "equation(\n  block: false,\n  body: attach(base: [f], t: [2], tr: primes(count: 3)),\n)"},
      {"$\u221Ax$", "equation(block: false, body: root(radicand: [x]))"},
      {"$\u221Bx$", "equation(\n  block: false,\n  body: root(index: [3], radicand: [x]),\n)"},
      {"$\u221Cx$", "equation(\n  block: false,\n  body: root(index: [4], radicand: [x]),\n)"},
      {"$(a]$", "equation(\n  block: false,\n  body: lr(body: sequence([(], [a], []])),\n)"},
      {"$a & b \\ c$",
       "equation(\n  block: false,\n  body: sequence(\n    [a],\n    [ ],\n    align-point(),\n    [ ],\n    [b],\n    [ ],\n"
       "    linebreak(),\n    [ ],\n    [c],\n  ),\n)"},
      {"$a -> b$", "equation(\n  block: false,\n  body: sequence([a], [ ], [\u2192], [ ], [b]),\n)"},
      {"$alpha$", "equation(block: false, body: [\u03B1])"},
      {"$#strong[a]$", "equation(block: false, body: strong(body: [a]))"},
      {"$$", "equation(block: false, body: [])"},
  };
  for (const Case& c : cases) {
    // Names the source text in the failure message, since the expectation below is the same line
    // for every case.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(repr_of(c.text), c.repr);
  }
}

// The body of the one equation that `text` evaluates to.
Content equation_body(std::string_view text) {
  // Repeats the setup of run because callers need the content itself, to inspect element types and
  // fields that a repr string does not show.
  MemoryWorld world(library(), "math.rnl", std::string(text));
  Source source = world.source(world.main()).release_value();
  Sink sink;
  TraceTarget no_target;
  SourceResult<Module> module = eval(world, library(), no_target, sink, Route::root(), source);
  // A failed evaluation is turned into empty content instead of a message, so the caller's check
  // on the element type fails without saying why. Calling run on the same text gives the error.
  if (module.is_err()) return Content::empty();
  std::optional<Packed<EquationElem>> equation = Packed<EquationElem>::from(module.value().content());
  // Content that is not itself an equation takes the same path, so the text passed in should be
  // one equation with nothing around it.
  if (!equation) return Content::empty();
  return (*equation)->body;
}

// The repr prints a number and a letter alike, as [12] and [x], so the repr cases cannot tell the
// two element types apart. Quoting makes the same letter x a text element instead of a symbol.
TEST(Math, NumbersBecomeTextAndOtherTextSymbols) {
  EXPECT_TRUE(equation_body("$12$").is<TextElem>());
  EXPECT_TRUE(equation_body("$x$").is<SymbolElem>());
  EXPECT_TRUE(equation_body("$\"x\"$").is<TextElem>());
}

// The two flags do not appear in the repr of a fraction, as $(a+b)/c$ in the earlier table shows,
// so they are read from the element's fields.
TEST(Math, FractionsKeepWhetherTheParserRemovedParentheses) {
  struct Case {
    const char* text;
    bool num;
    bool denom;
  };
  const Case cases[] = {
      {"$(a+b)/c$", true, false},
      {"$a/(b+c)$", false, true},
      {"$a/b$", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Packed<FracElem>> frac = Packed<FracElem>::from(equation_body(c.text));
    // This must be an ASSERT: it leaves the test before the next lines dereference an empty
    // optional. The remaining cases are then skipped too.
    ASSERT_TRUE(frac);
    // Comparing with a filled optional means that an unset flag fails even where false is
    // expected; a fraction written with a slash has to set both flags explicitly.
    EXPECT_EQ((*frac)->num_deparenthesized, std::optional<bool>(c.num));
    EXPECT_EQ((*frac)->denom_deparenthesized, std::optional<bool>(c.denom));
  }
}

// A call of a function passes positional arguments with their types; a semicolon groups them into
// rows.
TEST(Math, CallArgumentsFormRows) {
  struct Case {
    const char* text;
    const char* repr;
  };
  // The outer raw element is how an arguments value displays inside an equation; the grouping is
  // in its text. Take args(#1; y; z): the first semicolon ends the code 1, the second closes a row
  // holding 1 and y, and z fills the last row, giving (1, [y]) and ([z],). Once a row exists, the
  // positional values after the last semicolon form one too, even a lone code value as in args(a;
  // #1;). Named values stay outside the rows, including those from a spread dictionary.
  const Case cases[] = {
      {"$args(1, 2; 3, 4)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(([1], [2]), ([3], [4]))\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(1, 2; 3, 4;)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(([1], [2]), ([3], [4]))\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(delim: #\"[\", 1, 2; 3, 4)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(delim: \\\"[\\\", ([1], [2]), ([3], [4]))\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      // Consecutive semicolons make no empty row; an empty cell between commas stays.
      {"$args(1; ; 2)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(([1],), ([2],))\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(1;;2)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(([1],), ([2],))\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(1, , 2)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments([1], [], [2])\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(a, b)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments([a], [b])\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(#1, #2.5)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(1, 2.5)\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(#1;, 2)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(1, [2])\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(a; #1;)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(([a],), (1,))\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      // A semicolon after embedded code ends the code and starts the next argument, in no row.
      {"$args(#1; y)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(1, [y])\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(a #1; b c)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(sequence([a], [ ], [1]), sequence([b], [ ], [c]))\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(#1; y; z)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments((1, [y]), ([z],))\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(a #1;)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(sequence([a], [ ], [1]))\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(k: #1;)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(k: 1)\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(..#none)$", "equation(\n  block: false,\n  body: raw(text: \"arguments()\", block: false, lang: \"rnlc\"),\n)"},
      {"$args(..#(1, 2))$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(1, 2)\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$args(..#(k: 1), 2; 3)$", "equation(\n  block: false,\n  body: raw(\n    text: \"arguments(k: 1, ([2],), ([3],))\",\n    block: false,\n    lang: \"rnlc\",\n  ),\n)"},
      {"$frac(a, b)$", "equation(block: false, body: frac(num: [a], denom: [b]))"},
      {"$list.len()$", "equation(block: false, body: [1])"},
      {"$dict.k$", "equation(block: false, body: [2])"},
      {"$root(3, x)$", "equation(\n  block: false,\n  body: root(index: [3], radicand: [x]),\n)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(repr_of(c.text), c.repr);
  }
}

// A value that is no function shows as written: the value, then its arguments displayed between
// the parentheses.
TEST(Math, CallOfNonFunctionShowsAsWritten) {
  struct Case {
    const char* text;
    const char* repr;
  };
  // Separators reappear as symbols: a; b keeps its semicolon, whereas the semicolon in #1;, b
  // merely ends the code and is not displayed. An empty argument list still yields an lr holding
  // the two parentheses. The last case reaches its value through field access, and the number is
  // displayed before the parentheses in the same way.
  const Case cases[] = {
      {"$num(a, b)$",
       "equation(\n  block: false,\n  body: sequence(\n    [7],\n    lr(body: sequence([(], [a], [,], [ ], [b], "
       "[)])),\n  ),\n)"},
      {"$num()$", "equation(\n  block: false,\n  body: sequence([7], lr(body: sequence([(], [)]))),\n)"},
      {"$num(#1;, b)$",
       "equation(\n  block: false,\n  body: sequence(\n    [7],\n    lr(body: sequence([(], [1], [,], [ ], [b], "
       "[)])),\n  ),\n)"},
      {"$num(a; b)$",
       "equation(\n  block: false,\n  body: sequence(\n    [7],\n    lr(body: sequence([(], [a], [;], [ ], [b], "
       "[)])),\n  ),\n)"},
      {"$alpha(x)$", "equation(\n  block: false,\n  body: sequence([α], lr(body: sequence([(], [x], [)]))),\n)"},
      {"$std.calc.pi(x)$",
       "equation(\n  block: false,\n  body: sequence(\n    [3.141592653589793],\n    lr(body: sequence([(], [x], "
       "[)])),\n  ),\n)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(repr_of(c.text), c.repr);
  }
}

// Each case checks the message, the exact source text the error points at, and the full list of
// hints in order, so adding or reordering a hint breaks a case.
TEST(Math, Errors) {
  struct Case {
    const char* text;
    const char* error;
    const char* at;
    std::vector<std::string> hints;
  };
  // An empty error marks a source that must succeed: $#text$ works because the hash switches to
  // code, where the global scope is searched. The same unknown name nope gets hints about spacing
  // and quotes when written in math, but none when written after a hash. Places differ as well: a
  // bad symbol modifier is marked alone, as nope, while a missing method is marked with its
  // receiver, as list.nope.
  const Case cases[] = {
      {"$text$",
       "unknown variable: text",
       "text",
       {"`text` is not available directly in math, but is in the standard library",
        "to access `text` in code mode you can add a hash: `#text`",
        "or access `text` in math mode by using the `std` module: `std.text`"}},
      {"$#text$", "", "", {}},
      {"$args(..#1)$", "cannot spread integer", "..#1", {}},
      {"$args(a, #nope)$", "unknown variable: nope", "nope", {}},
      {"$x^nope$",
       "unknown variable: nope",
       "nope",
       {"if you meant to display multiple letters as is, try adding spaces between each letter: `n o p e`",
        "or if you meant to display this as text, try placing it in quotes: `\"nope\"`"}},
      {"$num(k: a)$",
       "named-argument syntax can only be used with functions",
       "k: a",
       {"`num` is not a function @num", "to render the colon as text, escape it: `k\\: a`"}},
      {"$num(..a)$",
       "spread-argument syntax can only be used with functions",
       "..a",
       {"`num` is not a function @num", "to render the dots as text, add a space: `.. a`"}},
      {"$list.push(1)$",
       "cannot call mutating methods in math",
       "list.push(1)",
       {"try using code mode to call the method: `#list.push(1)`"}},
      {"$list.nope(1)$", "type array has no method `nope`", "list.nope", {}},
      {"$alpha.nope$", "unknown symbol modifier", "nope", {}},
      {"$alpha.b(x)$", "unknown symbol modifier", "b", {}},
      {"$dict.k(x)$",
       "cannot directly call dictionary keys as functions",
       "dict.k",
       {"try adding a space before the parentheses",
        "dictionary keys cannot be used with method syntax as keys could conflict with built-in method names"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Uses run instead of repr_of, which would discard the place and the hints.
    Outcome out = run(c.text);
    EXPECT_EQ(out.error, c.error);
    EXPECT_EQ(out.at, c.at);
    EXPECT_EQ(out.hints, c.hints);
  }
}

TEST(Math, NamedAndSpreadErrorsOfNonFunctionAreReportedTogether) {
  Outcome out = run("$num(k: a, ..b)$");
  // Compares the count, since an Outcome keeps details of the first error alone. A result of 1
  // would mean that the call stopped at the named argument and did not report the spread.
  EXPECT_EQ(out.errors, 2u);
}

// Evaluates a bare string, without dollars, in math mode. No world is built for it, so the strings
// used here must not need any files.
std::string eval_math_string(std::string_view text) {
  Sink sink;
  Context context;
  // The span is detached and the extra scope is empty: errors have no place in a source to
  // compare, and names resolve through the library alone.
  SourceResult<Value> result = eval_string(nullptr, library(), sink, nullptr, context, text,
                                           StringSpan(Span::detached()), SyntaxMode::Math, Scope());
  if (result.is_err()) return "error: " + result.error()[0].message.str();
  return result.value().repr().str();
}

// The result is inline whatever the spacing: " x " keeps both spaces in its body with block false,
// whereas the source $ x $ becomes a block and loses them. An empty string gives the same equation
// as $$, not an error.
TEST(Math, StringsEvaluateToInlineEquations) {
  EXPECT_EQ(eval_math_string("x^2"), "equation(block: false, body: attach(base: [x], t: [2]))");
  EXPECT_EQ(eval_math_string(" x "), "equation(block: false, body: sequence([ ], [x], [ ]))");
  EXPECT_EQ(eval_math_string(""), "equation(block: false, body: [])");
  EXPECT_EQ(eval_math_string("nope"), "error: unknown variable: nope");
}

}  // namespace math_test
}  // namespace runel
