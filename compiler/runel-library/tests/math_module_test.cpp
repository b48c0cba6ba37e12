// The math module: its style, size and delimiter functions, the wrappers that delimiter and accent
// symbols call, the bindings of its scope, the equation's show-set and the math font families.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "native_call.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/math/lr.gen.h"
#include "runel/library/gen/math/mod.gen.h"
#include "runel/library/gen/math/op.gen.h"
#include "runel/library/gen/math/root.gen.h"
#include "runel/library/gen/math/style.gen.h"
#include "runel/library/math/accent.h"
#include "runel/library/math/equation.h"
#include "runel/library/math/families.h"
#include "runel/library/math/lr.h"
#include "runel/library/math/module.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace math_module_test {

using test_support::call;
using test_support::construct_with;
using test_support::kCall;
using test_support::named;
using test_support::pos;
using test_support::s;

// Packs the text as a symbol element, which prints as [x] in the expected strings. Most tests here
// pass such a value to a function or constructor and compare the printed result with repr, which
// gives either the element tree or the first error.
Value letter(std::string_view text) { return Value(SymbolElem::packed(SharedString(text))); }

std::string repr(const SourceResult<Value>& result) {
  if (result.is_err()) return "error: " + result.error()[0].message.str();
  return result.value().repr().str();
}

// Constructors return Content where function calls return a Value. Wrapping the content makes both
// print in the same form, so the tables can treat them alike.
std::string repr(const SourceResult<Content>& result) {
  if (result.is_err()) return "error: " + result.error()[0].message.str();
  return Value(result.value()).repr().str();
}

TEST(MathStyleFunctions, Descriptions) {
  struct Case {
    // The record is held by reference, so each row checks the very record that the library
    // exposes.
    const NativeFuncData& func;
    const char* title;
    std::vector<std::string_view> keywords;
    const char* body_docs;
  };
  const Case cases[] = {
      {kMathBold, "Bold", {"mathbf"}, "The content to style."},
      {kMathBb, "Blackboard Bold", {"mathbb"}, "The content to style."},
      {kMathCal, "Calligraphic", {"mathcal", "chancery"}, "The content to style."},
      {kMathUpright, "Upright", {"mathup"}, "The content to style."},
      {kMathDisplay, "Display Size", {"displaystyle"}, "The content to size."},
      {kMathSscript, "Script-Script Size", {"scriptscriptstyle"}, "The content to size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.func.name);
    EXPECT_EQ(c.func.title, c.title);
    // The keywords are copied into a vector so that the comparison looks at their contents and
    // order.
    EXPECT_EQ(std::vector<std::string_view>(c.func.keywords.begin(), c.func.keywords.end()), c.keywords);
    const NativeParamInfo& body = c.func.params->at(0);
    // A parameter's key is the function's name and the parameter's name joined by "::", as in
    // "abs::body".
    EXPECT_EQ(body.key, std::string(c.func.name) + "::body");
    EXPECT_EQ(body.docs, c.body_docs);
    EXPECT_TRUE(body.positional && body.required);
  }
  // The sizes of scripts cramp by default, the display and text sizes do not.
  for (auto [func, cramped] : {std::pair{&kMathDisplay, false}, std::pair{&kMathInline, false},
                               std::pair{&kMathScript, true}, std::pair{&kMathSscript, true}}) {
    SCOPED_TRACE(func->name);
    const NativeParamInfo& param = func->params->at(1);
    EXPECT_EQ(param.name, "cramped");
    // A parameter may have no default, and then this pointer is null. It has to be checked before
    // the call in the next line.
    ASSERT_NE(param.default_, nullptr);
    EXPECT_EQ(param.default_(), Value(cramped));
  }
}

// Each function wraps its body in styles of its own; the body itself stays as it was.
TEST(MathStyleFunctions, StyleOnlyTheirBody) {
  Value body = letter("x");
  auto chain_of = [&](const NativeFuncData& func, std::vector<test_support::Item> extra = {}) {
    // The body goes in front so that it is the first item, and any named arguments follow it.
    extra.insert(extra.begin(), pos(body));
    SourceResult<Value> result = call(func, std::move(extra));
    EXPECT_TRUE(result.is_ok());
    Content content = result.value().as<Content>();
    EXPECT_TRUE(content.is<StyledElem>());
    const StyledElem& styled = unpack<StyledElem>(content);
    // The child must equal the value passed in, which shows that the style sits in a wrapper and
    // was not applied to the body itself.
    EXPECT_EQ(Value(styled.child), body);
    // Returns the styles by value, since the content that owns them ends with this lambda.
    return styled.styles;
  };
  Styles upright = chain_of(kMathUpright);
  // Upright sets italic to an explicit false. This differs from the automatic setting that an
  // empty chain gives, so the two are checked side by side.
  EXPECT_EQ(EquationElem::get_italic(StyleChain(upright)), Smart<bool>::custom(false));
  EXPECT_EQ(EquationElem::get_italic(StyleChain()), Smart<bool>::auto_());
  Styles bold = chain_of(kMathBold);
  EXPECT_TRUE(EquationElem::get_bold(StyleChain(bold)));
  Styles bb = chain_of(kMathBb);
  EXPECT_EQ(EquationElem::get_variant(StyleChain(bb)), MathVariant::DoubleStruck);
  Styles serif = chain_of(kMathSerif);
  EXPECT_EQ(EquationElem::get_variant(StyleChain(serif)), MathVariant::Plain);

  struct Size {
    const NativeFuncData& func;
    std::vector<test_support::Item> extra;
    MathSize size;
    bool cramped;
  };
  // Two rows leave cramped at its default, and two set it to the opposite: inline defaults to
  // false and is given true, script-script defaults to true and is given false. A function that
  // ignored the argument would fail in the last two.
  const Size sizes[] = {
      {kMathDisplay, {}, MathSize::Display, false},
      {kMathInline, {named("cramped", Value(true))}, MathSize::Text, true},
      {kMathScript, {}, MathSize::Script, true},
      {kMathSscript, {named("cramped", Value(false))}, MathSize::ScriptScript, false},
  };
  for (const Size& c : sizes) {
    SCOPED_TRACE(c.func.name);
    Styles styles = chain_of(c.func, c.extra);
    EXPECT_EQ(EquationElem::get_size(StyleChain(styles)), c.size);
    EXPECT_EQ(EquationElem::get_cramped(StyleChain(styles)), c.cramped);
  }
}

TEST(MathStyleFunctions, ArgumentErrors) {
  struct Case {
    const char* name;
    const NativeFuncData& func;
    std::vector<test_support::Item> items;
    const char* expected;
  };
  // The last two rows show that sqrt takes exactly one body and builds a root element with no
  // index, so only the radicand is printed.
  const Case cases[] = {
      {"no body", kMathBb, {}, "error: missing argument: body"},
      {"two bodies", kMathBb, {pos(letter("a")), pos(letter("b"))}, "error: unexpected argument"},
      {"cramped text", kMathDisplay, {pos(letter("a")), named("cramped", s("no"))},
       "error: expected boolean, found string"},
      {"sqrt twice", kMathSqrt, {pos(letter("a")), pos(letter("b"))}, "error: unexpected argument"},
      {"sqrt", kMathSqrt, {pos(letter("a"))}, "root(radicand: [a])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repr(call(c.func, c.items)), c.expected);
  }
}

TEST(MathDelimiters, FunctionsWrapTheirBodyInAnLrGroup) {
  struct Case {
    const NativeFuncData& func;
    std::vector<test_support::Item> items;
    const char* expected;
  };
  // Each function puts its delimiters into the body as the first and last child. Round pairs the
  // left floor sign with the right ceiling sign. A ratio given as size is widened to a relative
  // length, so 2.0 prints as "200% + 0pt", while an unset size is not printed at all.
  const Case cases[] = {
      {kMathAbs, {pos(letter("x"))}, "lr(body: sequence([|], [x], [|]))"},
      {kMathNorm, {pos(letter("x"))}, "lr(body: sequence([‖], [x], [‖]))"},
      {kMathFloor, {pos(letter("x"))}, "lr(body: sequence([⌊], [x], [⌋]))"},
      {kMathCeil, {pos(letter("x"))}, "lr(body: sequence([⌈], [x], [⌉]))"},
      {kMathRound, {named("size", Value(Ratio(2.0))), pos(letter("x"))}, "lr(\n  size: 200% + 0pt,\n  body: sequence([⌊], [x], [⌉]),\n)"},
      {kMathAbs, {pos(letter("x")), pos(letter("y"))}, "error: unexpected argument"},
      {kMathAbs, {named("size", Value(Ratio(2.0)))}, "error: missing argument: body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.func.name);
    EXPECT_EQ(repr(call(c.func, c.items)), c.expected);
  }
  // Compares only the first line of the docs, up to the newline, so the text after it can change
  // freely.
  EXPECT_EQ(std::string(kMathAbs.docs.substr(0, kMathAbs.docs.find('\n'))), "Takes the absolute value of an expression.");
  EXPECT_EQ(kMathAbs.params->at(0).key, "abs::size");
  EXPECT_EQ(kMathAbs.params->at(1).key, "abs::body");
}

TEST(MathDelimiters, LrJoinsPositionalContentsWithCommas) {
  // A comma goes between neighbours only, so three contents give five children.
  EXPECT_EQ(repr(construct_with(LrElem::vtable(), {pos(letter("a")), pos(letter("b")), pos(letter("c"))})),
            "lr(body: sequence([a], [,], [b], [,], [c]))");
  // With no contents the body is empty and there is no error, unlike abs, which insists on its
  // body.
  EXPECT_EQ(repr(construct_with(LrElem::vtable(), {})), "lr(body: [])");
}

// Returns the address of the function's record, or null when the symbol is not callable. The tests
// compare these addresses, so they check that it is the same record and not merely an equal one.
const NativeFuncData* callable(std::string_view text) {
  MessageResult<Func> func = Symbol::plain(SharedString(text)).func();
  return func.is_ok() ? func.value().native_data() : nullptr;
}

TEST(CallableSymbols, DelimitersAndAccentsNameTheirFunctions) {
  // These two symbols lead to the records of the named functions. The delimiters in the table
  // below get wrappers of their own, which share the name "(..) => ..".
  EXPECT_EQ(callable("⌈"), &kMathCeil);
  EXPECT_EQ(callable("⌊"), &kMathFloor);

  struct Case {
    const char* text;
    const char* title;
    const char* docs;
  };
  // An opening delimiter is paired with its own closing one, as ⎱ with ⎰, and the bar with itself.
  // A spacing arrow maps to the combining accent, → to U+20D7, and a text variation selector after
  // the arrow does not get in the way. A character that is already combining, U+20DB, stands for
  // itself.
  const Case cases[] = {
      {"⟨", "⟨⟩ Left/Right", "Wraps an expression in ⟨⟩."},
      {"(", "() Left/Right", "Wraps an expression in ()."},
      {"|", "|| Left/Right", "Wraps an expression in ||."},
      {"⦍", "⦍⦐ Left/Right", "Wraps an expression in ⦍⦐."},
      {"⎱", "⎱⎰ Left/Right", "Wraps an expression in ⎱⎰."},
      {"→", "Accent (\u20D7)", "Adds the accent \u20D7 on an expression."},
      {"↔\uFE0E", "Accent (\u20E1)", "Adds the accent \u20E1 on an expression."},
      {"\u20DB", "Accent (\u20DB)", "Adds the accent \u20DB on an expression."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const NativeFuncData* func = callable(c.text);
    // Stops the test here, because the record is dereferenced right after.
    ASSERT_NE(func, nullptr);
    EXPECT_EQ(func->name, "(..) => ..");
    EXPECT_EQ(func->title, c.title);
    EXPECT_EQ(func->docs, c.docs);
  }
  // The spacing and the combining circumflex resolve to one record, so two spellings of an accent
  // do not make two functions.
  EXPECT_EQ(callable("^"), callable("\u0302"));
  // An accent wrapper begins with its base, a delimiter wrapper with its size.
  EXPECT_EQ(callable("→")->params->at(0).docs, "The base to which the accent is applied.");
  EXPECT_EQ(callable("⟨")->params->at(0).name, "size");

  // A closing delimiter is not callable, nor is a letter, nor an opening delimiter written twice:
  // the symbol's whole text has to match.
  for (const char* text : {"⟩", "a", "((", "⟨⟨", ""}) {
    SCOPED_TRACE(text);
    MessageResult<Func> func = Symbol::plain(SharedString(text)).func();
    ASSERT_TRUE(func.is_err());
    EXPECT_EQ(func.error(), "symbol " + std::string(text) + " is not callable");
  }
}

TEST(CallableSymbols, WrappersBuildTheirElements) {
  const NativeFuncData& angle = *callable("⟨");
  struct Case {
    const char* name;
    const NativeFuncData& func;
    std::vector<test_support::Item> items;
    const char* expected;
  };
  // When size is given twice, the last one wins: 200% and then 300% gives 300%. A plain length
  // becomes a relative length with a ratio of zero, so 2pt prints as "0% + 2pt". The accent is
  // printed as its combining character, U+20D7, and not as the arrow that was looked up.
  const Case cases[] = {
      {"delimited", angle, {pos(letter("x"))}, "lr(body: sequence([⟨], [x], [⟩]))"},
      {"size twice", angle, {named("size", Value(Ratio(2.0))), named("size", Value(Ratio(3.0))), pos(letter("x"))},
       "lr(\n  size: 300% + 0pt,\n  body: sequence([⟨], [x], [⟩]),\n)"},
      {"length size", angle, {named("size", Value(Length(Abs::pt(2.0)))), pos(letter("x"))},
       "lr(size: 0% + 2pt, body: sequence([⟨], [x], [⟩]))"},
      {"size only", angle, {named("size", Value(Ratio(2.0)))}, "error: missing argument: body"},
      {"text size", angle, {named("size", s("big")), pos(letter("x"))},
       "error: expected relative length, found string"},
      {"accent", *callable("→"), {pos(letter("v")), named("dotless", Value(false))},
       "accent(base: [v], accent: \"\\u{20d7}\", dotless: false)"},
      {"no base", *callable("→"), {}, "error: missing argument: base"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(repr(call(c.func, c.items)), c.expected);
  }
}

// The wrapper tables and the shared alignment point are built under a once-guard: threads asking
// first all get the one record.
TEST(CallableSymbols, FirstLookupsFromManyThreadsShareOneRecord) {
  constexpr size_t kThreads = 8;
  struct Seen {
    const NativeFuncData* lr = nullptr;
    const NativeFuncData* accent = nullptr;
    const Content* align = nullptr;
  };
  // Sized before any thread starts, so the vector never reallocates, and each thread writes only
  // to its own element without a lock.
  std::vector<Seen> seen(kThreads);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < kThreads; i++) {
    // The index is captured by value, because the loop variable changes while the threads run.
    threads.emplace_back([&seen, i] {
      seen[i] = {get_lr_wrapper_func("["), get_accent_func("^"), &AlignPointElem::shared()};
    });
  }
  // All threads must have finished before their results are read.
  for (std::thread& thread : threads) thread.join();
  for (const Seen& s : seen) {
    // Equality alone would also hold if every lookup had returned null, so the pointer is checked
    // as well.
    EXPECT_NE(s.lr, nullptr);
    EXPECT_EQ(s.lr, seen[0].lr);
    EXPECT_EQ(s.accent, seen[0].accent);
    EXPECT_EQ(s.align, seen[0].align);
  }
}

// Surplus arguments stop the call with one error, however many there are.
TEST(MathDelimiters, ManySurplusArgumentsFailOnce) {
  std::vector<test_support::Item> items;
  // The first item is taken as the body, which leaves 99,999 that the function has no place for.
  for (size_t i = 0; i < 100000; i++) items.push_back(pos(letter("x")));
  SourceResult<Value> result = call(kMathAbs, std::move(items));
  ASSERT_TRUE(result.is_err());
  EXPECT_EQ(result.error().size(), 1u);
  EXPECT_EQ(result.error()[0].message.view(), "unexpected argument");
}

// A name that is not bound gives none, so a binding that has gone missing shows up as a failed
// comparison.
Value binding(const Module& module, std::string_view name) {
  const Binding* found = module.scope().get(name);
  return found ? found->value() : Value::none();
}

TEST(MathModule, BindsElementsFunctionsOperatorsSpacingAndSymbols) {
  Module math = math::module();
  EXPECT_EQ(math.name(), "math");
  EXPECT_EQ(binding(math, "alpha").repr().str(), "symbol(\"α\")");
  EXPECT_EQ(binding(math, "arrow").as<Symbol>().text(), "→");
  EXPECT_EQ(binding(math, "control").kind(), ValueKind::Module);
  EXPECT_EQ(binding(math, "abs").repr().str(), "abs");
  EXPECT_EQ(binding(math, "equation").repr().str(), "equation");
  // The functions behind ⌊ and ⌈ are no names of their own: `floor` is the symbol.
  EXPECT_EQ(binding(math, "floor").kind(), ValueKind::Symbol);
  EXPECT_EQ(binding(math, "ceil").kind(), ValueKind::Symbol);

  const HElem& thick = unpack<HElem>(binding(math, "thick").as<Content>());
  // The amount is 5/18 of an em, written as the same division so that the floating-point values
  // agree exactly.
  EXPECT_EQ(thick.amount, Spacing(Rel<Length>(Length(Em(5.0 / 18.0)))));
  // An unset weak prints and resolves differently from an explicit one. The space in dif below
  // sets it to true.
  EXPECT_FALSE(thick.weak.has_value());

  Content lim = binding(math, "lim").as<Content>();
  ASSERT_TRUE(lim.is<OpElem>());
  // Set on the element itself, so a set rule on `op` leaves it.
  Styles no_limits = Styles::from(OpElem::set_limits(false));
  // The chain asks for no limits, yet the answer stays true, because the element's own field comes
  // before the styles.
  EXPECT_TRUE(unpack<OpElem>(lim).limits_with(StyleChain(no_limits)));
  // With nothing in the chain, sin reports the default, which is no limits.
  EXPECT_FALSE(unpack<OpElem>(binding(math, "sin").as<Content>()).limits_with(StyleChain()));
  // The two parts of the name are separated by a thin space, U+2009, and not by an ordinary one.
  EXPECT_EQ(binding(math, "liminf").repr().str(), "op(text: [lim\u2009inf], limits: true)");

  Content dif = binding(math, "dif").as<Content>();
  EXPECT_EQ(Value(dif).repr().str(),
            "sequence(\n  h(amount: 0.17em, weak: true),\n  class(class: \"unary\", body: styled(child: [d], ..)),\n)");
  // The sequence is the weak space followed by the class element, so index 1 is the part that
  // holds the letter.
  const ClassElem& unary = unpack<ClassElem>(unpack<SequenceElem>(dif).children[1]);
  const StyledElem& upright = unpack<StyledElem>(unary.body);
  // The representation shortens the styles to "..", so the upright setting has to be read from the
  // styled element itself.
  EXPECT_EQ(EquationElem::get_italic(StyleChain(upright.styles)), Smart<bool>::custom(false));
  EXPECT_EQ(Value(binding(math, "Dif")).repr().str(),
            "sequence(\n  h(amount: 0.17em, weak: true),\n  class(class: \"unary\", body: styled(child: [D], ..)),\n)");
}

TEST(MathModule, RootTakesTheFirstArgumentAsItsIndex) {
  // A lone argument is taken as the index, and it is the radicand that is then reported missing.
  // With two, 3 becomes the index and x the radicand.
  EXPECT_EQ(repr(construct_with(RootElem::vtable(), {pos(letter("x"))})), "error: missing argument: radicand");
  EXPECT_EQ(repr(construct_with(RootElem::vtable(), {pos(letter("3")), pos(letter("x"))})),
            "root(index: [3], radicand: [x])");
  // Adding an index to a finished root gives the same element as passing both to the constructor.
  RootElem root;
  root.radicand = SymbolElem::packed(SharedString("x"));
  EXPECT_EQ(Value(pack(RootElem::with_index(root, SymbolElem::packed(SharedString("3"))))).repr().str(),
            "root(index: [3], radicand: [x])");
}

// Builds a block or inline equation around x. These arguments have to be valid, as the result is
// released without a check.
Content equation(bool block) {
  return construct_with(EquationElem::vtable(), {named("block", Value(block)), pos(letter("x"))}).release_value();
}

TEST(EquationShowSet, BlocksStandApartInlineKeepsTheSurroundings) {
  // The surroundings are aligned to the right, which is neither the block's own setting nor easily
  // mistaken for it, so it is visible whether an equation overrides or inherits the alignment.
  Styles outer = Styles::from(AlignElem::set_alignment(HAlignment::Right));
  StyleChain around(outer);

  Styles block_set = EquationElem::show_set(equation(true), around);
  // show_set only returns styles. Chaining them onto the surroundings gives what the equation's
  // content will see.
  StyleChain block = around.chain(block_set);
  EXPECT_EQ(AlignElem::get_alignment(block).x(), HAlignment::Center);
  EXPECT_FALSE(BlockElem::get_breakable(block));
  EXPECT_EQ(EquationElem::get_size(block), MathSize::Display);
  EXPECT_EQ(TextElem::get_weight(block).value, 450);
  FontFamilies fonts = math::families(block);
  // The math family comes first here because the surroundings set no font; the equation's own
  // styles supply it.
  EXPECT_EQ(fonts.next()->as_str(), "new computer modern math");

  Styles inline_set = EquationElem::show_set(equation(false), around);
  StyleChain inline_ = around.chain(inline_set);
  // Still right-aligned and, below, still breakable: the inline set leaves the layout alone. The
  // weight of 450 applies to both forms.
  EXPECT_EQ(AlignElem::get_alignment(inline_).x(), HAlignment::Right);
  EXPECT_TRUE(BlockElem::get_breakable(inline_));
  EXPECT_EQ(EquationElem::get_size(inline_), MathSize::Text);
  EXPECT_EQ(TextElem::get_weight(inline_).value, 450);
}

// Draws families until next returns null, so the list shows the order in which fonts are tried.
std::vector<std::string> family_names(StyleChain styles) {
  std::vector<std::string> names;
  FontFamilies families = math::families(styles);
  while (const FontFamily* family = families.next()) names.emplace_back(family->as_str());
  return names;
}

TEST(MathFamilies, TheChainsFontsThenTheMathFallbacks) {
  // The family is set in mixed case and comes back in lower case, so names are compared in lower
  // case throughout.
  Styles font = Styles::from(TextElem::set_font(FontList{{FontFamily::with_coverage("Fira Math", std::nullopt)}}));
  EXPECT_EQ(family_names(StyleChain(font)),
            (std::vector<std::string>{"fira math", "new computer modern math", "libertinus serif", "twitter color emoji",
                                      "noto color emoji", "apple color emoji", "segoe ui emoji"}));
  // Turning fallback off removes everything after the chain's own font, the math family included.
  Styles no_fallback = font;
  no_fallback.push(TextElem::set_fallback(false));
  EXPECT_EQ(family_names(StyleChain(no_fallback)), std::vector<std::string>{"fira math"});
  // With no font set, the chain's default text family is all that remains, so the list is not
  // empty even without fallback.
  Styles unset_font = Styles::from(TextElem::set_fallback(false));
  EXPECT_EQ(family_names(StyleChain(unset_font)), std::vector<std::string>{"libertinus serif"});
}

}  // namespace math_module_test
}  // namespace runel
