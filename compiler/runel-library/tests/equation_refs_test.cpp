// Equations as references and outlines see them: the typed numbering and supplement, synthesis of
// the supplement and the locale, counting and outlining only numbered block equations.
#include <string>

#include <gtest/gtest.h>

#include "native_call.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/math/equation.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace equation_refs_test {

using test_support::EngineFixture;
using test_support::kCall;
using test_support::named;
using test_support::pos;
using test_support::s;

// Builds an equation whose body is the text x, appended after the caller's named arguments.
// release_value takes the result without a check, so this helper suits only arguments the
// constructor accepts. Tests of refused arguments call construct_with themselves.
Content equation(std::vector<test_support::Item> named_args) {
  named_args.push_back(pos(Value(TextElem::packed(Str("x")))));
  return test_support::construct_with(EquationElem::vtable(), std::move(named_args)).release_value().spanned(kCall);
}

TEST(EquationRefs, NumberingAndSupplementAreTyped) {
  // A malformed pattern is refused at construction, with the message in the first diagnostic. It
  // does not wait until a number is displayed.
  auto bad = test_support::construct_with(EquationElem::vtable(),
                                          {named("numbering", s("xyz")), pos(Value(TextElem::packed(Str("x"))))});
  ASSERT_TRUE(bad.is_err());
  EXPECT_EQ(bad.error()[0].message.view(), "invalid numbering pattern");
  auto wrong = test_support::construct_with(EquationElem::vtable(),
                                            {named("supplement", Value(int64_t{1})), pos(Value(TextElem::packed(Str("x"))))});
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(wrong.error()[0].message.view(), "expected content, function, none, or auto, found integer");

  Content numbered = equation({named("numbering", s("(1)"))});
  const RefableImpl* refs = capability_table<RefableImpl>(numbered);
  ASSERT_NE(refs, nullptr);
  EXPECT_EQ(refs->numbering(numbered), std::optional<Numbering>(Numbering::pattern(Str("(1)"))));
  // An equation built without a numbering reports no numbering at all, not a default pattern.
  EXPECT_EQ(refs->numbering(equation({})), std::nullopt);
}

TEST(EquationRefs, OnlyNumberedBlocksCountAndAreOutlined) {
  struct Case {
    bool block;
    bool numbered;
  };
  // Walks all four combinations. Only block and numbered together may count: a numbered inline
  // equation and an unnumbered block both stay out of the outline and leave the counter alone.
  for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(std::to_string(c.block) + std::to_string(c.numbered));
    std::vector<test_support::Item> args = {named("block", Value(c.block))};
    // The unnumbered cases leave the argument out, so they also cover its default.
    if (c.numbered) args.push_back(named("numbering", s("(1)")));
    Content elem = equation(std::move(args));
    bool counted = c.block && c.numbered;
    EXPECT_EQ(capability_table<OutlinableImpl>(elem)->outlined(elem), counted);
    // An uncounted equation yields no update, which differs from a default CounterUpdate, the
    // value a counted one yields.
    EXPECT_EQ(capability_table<CountImpl>(elem)->update(elem),
              counted ? std::optional<CounterUpdate>(CounterUpdate()) : std::nullopt);
  }
}

TEST(EquationRefs, SynthesisFillsSupplementAndLocale) {
  EngineFixture fixture;
  Styles german = Styles::from(TextElem::set_lang(Lang::parse("de").release_value()));
  Content elem = equation({named("block", Value(true))});
  // Keeps a second handle to the content as it was before synthesis. The check on it further down
  // shows that synthesize changes elem alone and does not write through to other holders of the
  // same content.
  Content before = elem;
  ASSERT_TRUE(EquationElem::synthesize(elem, fixture.engine, StyleChain(german)).is_ok());
  // No supplement was given, so synthesis picks the word for the language in the style chain, here
  // German.
  EXPECT_EQ(plain_text(EquationElem::ref_supplement(elem)).view(), "Gleichung");
  EXPECT_EQ(unpack<EquationElem>(elem).locale, std::optional<Locale>(Locale{Lang::parse("de").release_value(), {}}));
  // The outline puts the supplement and a no-break space before the numbers.
  const OutlinableImpl* outline = capability_table<OutlinableImpl>(elem);
  EXPECT_EQ(plain_text(outline->prefix(elem, TextElem::packed(Str("1")))).view(), "Gleichung\u00A01");
  EXPECT_EQ(EquationElem::ref_supplement(before), Content::empty());

  // An explicit none differs from leaving the supplement out: synthesis must keep it empty and not
  // fill in a localized word.
  Content bare = equation({named("supplement", Value::none())});
  ASSERT_TRUE(EquationElem::synthesize(bare, fixture.engine, StyleChain()).is_ok());
  EXPECT_EQ(EquationElem::ref_supplement(bare), Content::empty());
  Content numbers = TextElem::packed(Str("2"));
  // With an empty supplement the prefix is the numbers alone, without a leading no-break space.
  EXPECT_EQ(capability_table<OutlinableImpl>(bare)->prefix(bare, numbers), numbers);
  // The locale is filled in even when there is no supplement. An empty style chain gives English
  // without a region.
  EXPECT_EQ(unpack<EquationElem>(bare).locale, std::optional<Locale>(Locale{Lang::english(), {}}));
}

// A supplement function that fails whatever it is given, so the error seen by the test can only
// come from calling it.
SourceResult<Value> refuse(Engine&, Context&, Args&) {
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(kCall, "no supplement")});
}
const NativeFuncData kRefuse = test_support::bare_native("refuse", refuse);

TEST(EquationRefs, FailingSupplementLeavesTheEquation) {
  EngineFixture fixture;
  // Construction accepts the function without calling it. The failure appears only when synthesize
  // runs.
  Content elem = equation({named("supplement", Value(Func::native(kRefuse)))});
  Content before = elem;
  test_support::expect_one_error(EquationElem::synthesize(elem, fixture.engine, StyleChain()), "no supplement", kCall);
  // Synthesis is all or nothing: after an error neither the supplement nor the locale may have
  // been written.
  EXPECT_EQ(elem, before);
  EXPECT_FALSE(unpack<EquationElem>(elem).locale.has_value());
}

}  // namespace equation_refs_test
}  // namespace runel
