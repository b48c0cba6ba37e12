// Headings: level resolution, the styles they give themselves, synthesis with its supplement,
// counting, and what references and outlines read; supplement resolution on its own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native_call.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/introspection/counter.h"
#include "runel/library/model/heading.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace heading_test {

using test_support::EngineFixture;
using test_support::kCall;

// Takes the element by value and moves it into the packed content, so a caller that still needs
// its own copy has to pass one.
Content heading(HeadingElem elem) { return pack(std::move(elem)).spanned(kCall); }

// Leaves every field but the body at its default, so each test sets only the fields it is about.
HeadingElem titled(std::string_view title) {
  HeadingElem elem;
  elem.body = TextElem::packed(Str(title));
  return elem;
}

// The result of make is dereferenced without a check, so n must not be zero.
NonZero<uint64_t> nz(uint64_t n) { return *NonZero<uint64_t>::make(n); }

// The show-set styles as "field=value" entries, read back through a chain of them.
struct ShownStyles {
  // Text size as a multiple of 11pt, so a level 1 heading at 1.4 reads back from a resolved size
  // of 15.4pt.
  double size_em;
  uint16_t weight;
  double above_em;
  double below_em;
  bool sticky;
};
// Fetches the heading's show-set styles through the capability table, links them inside the outer
// chain and reads each property back the way layout code would. The local styles must outlive the
// chain, which is why plain numbers are returned and not the chain itself.
ShownStyles shown(const Content& elem, StyleChain outer) {
  Styles styles = capability_table<ShowSetImpl>(elem)->show_set(elem, outer);
  StyleChain chain = outer.chain(styles);
  // Expects a custom, relative spacing and reads only its em part, so an absolute part added to a
  // spacing would not show up in these tests.
  auto em_of = [](Smart<Spacing> spacing) { return spacing.custom_value().rel().abs.em.get(); };
  // Ems of the size resolve against the default 11pt.
  return {TextElem::get_size(chain).length.abs.to_pt() / 11.0, TextElem::get_weight(chain).value,
          em_of(BlockElem::get_above(chain)), em_of(BlockElem::get_below(chain)), BlockElem::get_sticky(chain)};
}

// The order of precedence is the element's own level, then a level from the styles, then offset
// plus depth.
TEST(Heading, ResolvesItsLevel) {
  HeadingElem deep = titled("x");
  deep.depth = nz(2);
  Styles offset = Styles::from(HeadingElem::set_offset(1));
  // Offset 1 from the styles is added to the element's depth 2, which gives 3.
  EXPECT_EQ(deep.resolve_level(StyleChain(offset)).get(), 3u);
  // Once the level is explicit, neither depth nor offset is added to it, so the same chain now
  // gives 2.
  deep.level = Smart<NonZero<uint64_t>>::custom(nz(2));
  EXPECT_EQ(deep.resolve_level(StyleChain(offset)).get(), 2u);

  // The element has no level of its own here, so the 4 from the styles is used as it stands.
  Styles level = Styles::from(HeadingElem::set_level(Smart<NonZero<uint64_t>>::custom(nz(4))));
  EXPECT_EQ(titled("x").resolve_level(StyleChain(level)).get(), 4u);
  // With nothing set anywhere, the default depth of 1 and an offset of 0 give level 1.
  EXPECT_EQ(titled("x").resolve_level(StyleChain()).get(), 1u);
}

TEST(Heading, ShowSetScalesByLevel) {
  struct Case {
    uint64_t level;
    double size, above, below;
  };
  // Spacing is in ems of the heading's own size, so the outer amount is divided by the scale:
  // level 1 wants 1.8em of the surrounding text and stores 1.8 / 1.4, and level 2 stores 1.44 /
  // 1.2 = 1.2 above and 0.75 / 1.2 = 0.625 below. Level 7 has scale 1, so its values stay
  // undivided.
  for (Case c : {Case{1, 1.4, 1.8 / 1.4, 0.75 / 1.4}, Case{2, 1.2, 1.2, 0.625}, Case{7, 1.0, 1.44, 0.75}}) {
    SCOPED_TRACE(c.level);
    HeadingElem elem = titled("x");
    // An explicit level keeps depth and offset out of the result and needs no synthesis first.
    elem.level = Smart<NonZero<uint64_t>>::custom(nz(c.level));
    ShownStyles s = shown(heading(std::move(elem)), StyleChain());
    EXPECT_DOUBLE_EQ(s.size_em, c.size);
    EXPECT_EQ(s.weight, 700);
    EXPECT_DOUBLE_EQ(s.above_em, c.above);
    EXPECT_DOUBLE_EQ(s.below_em, c.below);
    EXPECT_TRUE(s.sticky);
  }
}

TEST(Heading, CountsOnlyWhenNumbered) {
  // The table is looked up through a temporary heading and then used on others, which works
  // because it belongs to the element type and not to one heading.
  const CountImpl* count = capability_table<CountImpl>(heading(titled("x")));
  ASSERT_NE(count, nullptr);
  // A heading without numbering yields no update at all, so it never advances the counter.
  EXPECT_EQ(count->update(heading(titled("x"))), std::nullopt);

  HeadingElem numbered = titled("x");
  numbered.numbering = std::optional<Numbering>(Numbering::pattern(Str("1.")));
  // The level stays unset and no synthesis has run, so the step at level 2 below comes from the
  // depth.
  numbered.depth = nz(2);
  EXPECT_EQ(count->update(heading(std::move(numbered))), CounterUpdate::step(nz(2)));
}

TEST(Heading, SynthesisFillsLevelAndSupplement) {
  EngineFixture fixture;
  Content elem = heading(titled("Intro"));
  // This handle is taken before synthesis and compared at the end, since synthesis replaces fields
  // through elem.
  Content before = elem;
  // The automatic supplement follows the text language of the chain, hence the German word below;
  // an empty chain gives "Section".
  Styles german = Styles::from(TextElem::set_lang(Lang::parse("de").release_value()));
  ASSERT_TRUE(capability_table<SynthesizeImpl>(elem)->synthesize(elem, fixture.engine, StyleChain(german)).is_ok());

  const HeadingElem& out = unpack<HeadingElem>(elem);
  ASSERT_TRUE(out.level.has_value() && out.level->is_custom());
  // Synthesis writes the resolved level back as a custom value, so later readers get it without a
  // style chain.
  EXPECT_EQ(out.level->custom_value().get(), 1u);
  EXPECT_EQ(plain_text(HeadingElem::ref_supplement(elem)).view(), "Abschnitt");
  // Without a location nothing is displayed.
  EXPECT_FALSE(out.numbers.has_value());
  // Other handles keep the heading as it was.
  EXPECT_FALSE(unpack<HeadingElem>(before).level.has_value());
  // Before synthesis the supplement is still unset, and reading it gives empty content instead of
  // failing.
  EXPECT_EQ(HeadingElem::ref_supplement(before), Content::empty());

  HeadingElem none = titled("x");
  // A custom nullopt is an explicit "none" and differs from an unset supplement: synthesis must
  // not fill in the localized word for it.
  none.supplement = Smart<std::optional<Supplement>>::custom(std::nullopt);
  Content bare = heading(std::move(none));
  ASSERT_TRUE(HeadingElem::synthesize(bare, fixture.engine, StyleChain()).is_ok());
  EXPECT_EQ(HeadingElem::ref_supplement(bare), Content::empty());
}

// A numbered heading with a location shows its counter during synthesis; when that cannot be
// displayed, the heading is still synthesized and only its numbers stay unset.
TEST(Heading, SynthesisSurvivesAnUndisplayableCounter) {
  EngineFixture fixture;
  HeadingElem numbered = titled("x");
  numbered.numbering = std::optional<Numbering>(Numbering::pattern(Str("1.")));
  // Both the numbering and the location are needed to reach the counter display; without either
  // one the test would pass without trying it.
  Content elem = heading(std::move(numbered)).located(Location(3));
  ASSERT_TRUE(HeadingElem::synthesize(elem, fixture.engine, StyleChain()).is_ok());
  const HeadingElem& out = unpack<HeadingElem>(elem);
  EXPECT_TRUE(out.level.has_value() && out.level->is_custom());
  EXPECT_EQ(plain_text(HeadingElem::ref_supplement(elem)).view(), "Section");
  // The failed display is dropped completely: it becomes neither an error nor a warning.
  EXPECT_EQ(fixture.sink.warnings().size(), 0u);
}

// A supplement function that returns the string "Part", or fails.
SourceResult<Value> part_word(Engine&, Context&, Args& args) {
  // Emptying the list consumes whatever arguments the caller passed, so none remains to be
  // reported as unexpected.
  args.items_mut() = SharedVec<Arg>();
  return Value(Str("Part"));
}
// Fails at kCall, the span that the test expects to find unchanged on the error that synthesis
// returns.
SourceResult<Value> refuse(Engine&, Context&, Args&) {
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(kCall, "no supplement")});
}
// Both records live at namespace scope, so they outlast every Func the tests build from them.
const NativeFuncData kPartWord = test_support::bare_native("part-word", part_word);
const NativeFuncData kRefuse = test_support::bare_native("refuse", refuse);

TEST(Heading, SupplementFunctions) {
  EngineFixture fixture;
  HeadingElem given = titled("x");
  given.supplement = Smart<std::optional<Supplement>>::custom(Supplement::func(Func::native(kPartWord)));
  Content elem = heading(std::move(given));
  ASSERT_TRUE(HeadingElem::synthesize(elem, fixture.engine, StyleChain()).is_ok());
  Content supplement = HeadingElem::ref_supplement(elem);
  // The function returned a string, and resolving the supplement turned it into a text element.
  EXPECT_TRUE(supplement.is<TextElem>());
  EXPECT_EQ(plain_text(supplement).view(), "Part");

  HeadingElem failing = titled("x");
  failing.supplement = Smart<std::optional<Supplement>>::custom(Supplement::func(Func::native(kRefuse)));
  Content bad = heading(std::move(failing));
  // A second handle to the same heading, kept as the reference for what a failed synthesis may
  // change, which is nothing.
  Content before = bad;
  test_support::expect_one_error(HeadingElem::synthesize(bad, fixture.engine, StyleChain()), "no supplement", kCall);
  EXPECT_EQ(bad, before);
  // The equality above would also hold if both handles shared one modified element, so the level
  // is checked separately to show that no field was written before the supplement failed.
  EXPECT_FALSE(unpack<HeadingElem>(bad).level.has_value());
}

TEST(Heading, ReferencesAndOutlines) {
  HeadingElem elem = titled("Body");
  elem.outlined = false;
  // The offset is set on the element itself, and with the default depth of 1 it gives the outline
  // level 3 below, without any synthesis.
  elem.offset = uint64_t{2};
  Content content = heading(std::move(elem));
  const OutlinableImpl* outline = capability_table<OutlinableImpl>(content);
  ASSERT_NE(outline, nullptr);
  EXPECT_FALSE(outline->outlined(content));
  EXPECT_EQ(outline->level(content), 3u);
  EXPECT_EQ(plain_text(outline->body(content)).view(), "Body");
  Content numbers = TextElem::packed(Str("1.2"));
  // The heading hands the numbers back unchanged, with no supplement or separator in front.
  EXPECT_EQ(outline->prefix(content, numbers), numbers);
  EXPECT_EQ(outline->refable.numbering(content), std::nullopt);
  // Every heading shares the one heading counter.
  EXPECT_EQ(outline->refable.counter(content), outline->refable.counter(heading(titled("y"))));
  // The key selects the element type, so it depends on no field of a particular heading.
  EXPECT_EQ(outline->refable.counter(content).key(), CounterKey::selector(Selector::elem(HeadingElem::vtable())));
}

// Content passes through unchanged, a function is called and its string result becomes text, and
// an error from the function is returned to the caller.
TEST(Supplement, Resolution) {
  EngineFixture fixture;
  Content word = TextElem::packed(Str("Fig."));
  EXPECT_EQ(Supplement::content(word).resolve(fixture.engine, StyleChain(), {}).value(), word);
  Content text = Supplement::func(Func::native(kPartWord)).resolve(fixture.engine, StyleChain(), {}).value();
  EXPECT_EQ(plain_text(text).view(), "Part");
  EXPECT_TRUE(Supplement::func(Func::native(kRefuse)).resolve(fixture.engine, StyleChain(), {}).is_err());
}

}  // namespace heading_test
}  // namespace runel
