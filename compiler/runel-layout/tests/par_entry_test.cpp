// The paragraph entry: the element's base settings over the styles', and the road from a paragraph
// element through realization to its line frames.
#include <gtest/gtest.h>

#include <utility>

#include "layout_world.h"
#include "runel/layout/flow_par.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/text/space.h"
#include "runel/library/text/text_elem.h"

namespace runel::par_entry_test {

using test_support::LayoutWorld;

// Settings are merged field by field, and within the first-line indent even part by part. The
// element wins for the justification and the flag, while the 12pt amount comes from the styles.
// The hanging indent of 1.5em is resolved against the 20pt text size, 1.5 * 20 = 30pt.
TEST(ParEntry, ElementSettingsOverTheStyles) {
  Styles set;
  set.push(ParElem::set_justify(false));
  set.push(ParElem::set_first_line_indent(FirstLineIndent{Length(Abs::pt(12)), std::nullopt}));
  set.push(TextElem::set_size(TextSize{Length(Abs::pt(20))}));
  set.push(ParElem::set_hanging_indent(Length(Em(1.5))));

  ParElem own;
  own.justify = true;
  // Only the flag: the amount stays the set rule's.
  own.first_line_indent = FirstLineIndent{std::nullopt, true};
  InlineBaseConfig base = par_base_config(own, StyleChain(set));
  EXPECT_TRUE(base.justify);
  EXPECT_EQ(base.first_line_indent.amount, std::optional<Length>(Length(Abs::pt(12))));
  EXPECT_EQ(base.first_line_indent.all, std::optional<bool>(true));
  // An em indent resolves at the paragraph's text size.
  EXPECT_EQ(base.hanging_indent, Abs::pt(30));

  // Nothing set anywhere: ragged, automatic breaking, no indents.
  Styles none;
  InlineBaseConfig plain = par_base_config(ParElem{}, StyleChain(none));
  EXPECT_FALSE(plain.justify);
  EXPECT_TRUE(plain.linebreaks.is_auto());
  EXPECT_TRUE(plain.first_line_indent.amount.value_or(Length()).is_zero());
  EXPECT_FALSE(plain.first_line_indent.all.value_or(false));
  EXPECT_EQ(plain.hanging_indent, Abs::zero());
  // The automatic line breaking left open in the base is decided here: without justification it
  // comes out as simple breaking.
  InlineConfig config = resolve_inline_config({}, StyleChain(none), ParSituation::Consecutive, plain);
  EXPECT_EQ(config.linebreaks, Linebreaks::Simple);
  EXPECT_EQ(config.first_line_indent, Abs::zero());
}

// The children are wrapped in one sequence, since a paragraph element holds a single body.
Content paragraph(std::vector<Content> children) {
  ParElem par;
  par.body = pack(SequenceElem{std::move(children)});
  return pack(std::move(par));
}

// Twelve words with spaces between them are too wide for 100pt, so several lines must come out;
// the exact number is left open, as it depends on the font's metrics. Expansion is on, so the
// lines fill the region.
TEST(ParEntry, RealizesTheBodyAndBreaksItIntoLines) {
  LayoutWorld world;
  Engine& engine = world.engine();
  Styles styles = layout_test::text_styles({"Libertinus Serif"});
  styles.push(ParElem::set_hanging_indent(Length(Abs::pt(10))));
  std::vector<Content> words;
  for (int i = 0; i < 12; ++i) {
    if (i > 0) words.push_back(SpaceElem::shared());
    words.push_back(test_support::text("word"));
  }
  Content par = paragraph(std::move(words));
  Size region(Abs::pt(100), Abs::pt(500));
  auto laid_out = layout_par(engine, par, Locator::root(), StyleChain(styles), region, true, ParSituation::First);
  ASSERT_TRUE(laid_out.is_ok());
  const std::vector<Frame>& frames = laid_out.value().frames();
  ASSERT_GT(frames.size(), 1u);
  // The hanging indent of 10pt has to fit inside the line: a frame widened by it would measure
  // 110pt.
  for (const Frame& frame : frames) EXPECT_EQ(frame.width(), Abs::pt(100));
  EXPECT_TRUE(world.sink().warnings().empty());
}

}  // namespace runel::par_entry_test
