// The paged target's native rules, seen through realization of markup, and the rule table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "realize_fixture.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/model/link.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/gen/pdf/attach.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/layout/hide.h"
#include "runel/timing/timing.h"

namespace runel {
namespace rules_test {

using realize_test::RealizeRun;
using realize_test::rule_map;

// Each dump line is one realized element, with the styles it stands under after the bar. The cases
// differ in whether a property covers the whole paragraph or just part of it.
TEST(PagedRules, TextStylingSetsOneProperty) {
  // The only text carries the property, so the paragraph stands under it.
  RealizeRun strong("/rules/strong.rnl", "*a*");
  // The same suffix closes all three lines, since the tags around the paragraph take the shared
  // style too.
  const std::string bold = " | [Set(text.internal: 300)]\n";
  EXPECT_EQ(strong.document(), "tag start par" + bold + "par [tag start strong, text \"a\", tag end]" + bold + "tag end" + bold);
  // An explicit delta replaces the 300 seen above and is not added to it. The plain "x" does not
  // carry the property, so it cannot move up to the paragraph and stays in a `styled` wrapper
  // around "a".
  RealizeRun delta("/rules/delta.rnl", "x #strong(delta: 100)[a]");
  EXPECT_EQ(delta.document(),
            "tag start par\npar [text \"x\", space, tag start strong, styled([Set(text.internal: 100)], text \"a\"), tag end]\ntag end\n");
  // The dump prints this property as `text.internal` too, so only the value tells them apart: true
  // here, a number for strong.
  RealizeRun emph("/rules/emph.rnl", "x _a_");
  EXPECT_EQ(emph.document(),
            "tag start par\npar [text \"x\", space, tag start emph, styled([Set(text.internal: true)], text \"a\"), tag end]\ntag end\n");
}

TEST(PagedRules, PassThroughAndVanishingElements) {
  struct Case {
    Content element;
    const char* expected;
  };
  ArtifactElem artifact;
  artifact.body = TextElem::packed("a");
  PdfMarkerTag marker;
  marker.body = TextElem::packed("a");
  RawLine line{1, 1, Str("a"), TextElem::packed("a")};
  LinkMarker link;
  link.body = TextElem::packed("a");
  // The locals are moved into the table and must not be read after it. The attachment has no
  // inline body, so its tags enclose nothing and no paragraph forms.
  const Case cases[] = {
      {pack(std::move(artifact)), "tag start par\npar [tag start artifact, text \"a\", tag end]\ntag end\n"},
      {pack(std::move(marker)), "tag start par\npar [tag start pdf-marker-tag, text \"a\", tag end]\ntag end\n"},
      {pack(std::move(line)), "tag start par\npar [tag start line, text \"a\", tag end]\ntag end\n"},
      {pack(std::move(link)), "tag start par\npar [tag start link-marker, text \"a\", tag end]\ntag end\n"},
      {pack(PdfAttachElem{}), "tag start attach\ntag end\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element.elem().name());
    RealizeRun run("/rules/pass_through.rnl", "");
    // The source is empty, so the element set here is all there is to realize. It must be in place
    // before `document()` is called.
    run.set_content(c.element);
    EXPECT_EQ(run.document(), c.expected);
  }
}

TEST(PagedRules, AlignFoldsTheElementsAxisOverTheChain) {
  RealizeRun run("/rules/align.rnl", "#set align(bottom + right)\n#align(left)[x]");
  // `left` names only the horizontal axis, so the vertical one comes from the set rule:
  // Both(Right, Bottom) becomes Both(Left, Bottom). The outer entry stays in the chain, before the
  // folded one.
  const std::string aligned = " | [Set(align.alignment: Both(Right, Bottom)), Set(align.alignment: Both(Left, Bottom))]\n";
  EXPECT_EQ(run.document(), "tag start par" + aligned + "par text \"x\"" + aligned + "tag end" + aligned);
}

TEST(PagedRules, HideSetsTheHiddenFlag) {
  RealizeRun run("/rules/hide.rnl", "#hide[x]");
  const std::string hidden = " | [Set(hide.internal: true)]\n";
  // Hidden text is not removed: it stays in the paragraph, and only the property marks it.
  EXPECT_EQ(run.document(), "tag start par" + hidden + "par [tag start hide, text \"x\", tag end]" + hidden + "tag end" + hidden);
  // Stops the test before `value()` is read from a failed result. Index 1 is the paragraph,
  // between its start and end tags.
  ASSERT_TRUE(run.result().is_ok());
  EXPECT_TRUE(HideElem::get_hidden(run.result().value()[1].second));
}

TEST(PagedRules, HeadingsAreBlocks) {
  struct Case {
    const char* markup;
    const char* block;
  };
  // Each fragment starts at a line break and ends at the style bar, so anything extra after the
  // body fails the match. The inset and the negative space cancel on the first line: 15.4 - 15.4 =
  // 0. Right-to-left text moves the inset to the right side, while the space stays negative. A
  // zero indent gives the same plain block as no indent setting.
  const Case cases[] = {
      {"= A", "\nblock text \"A\" |"},
      // A fixed indent: the start inset (1 em of the heading's 15.4 pt), then a negative space
      // before the body.
      {"#set heading(hanging-indent: 1em)\n= A",
       "\nblock inset Sides { left: Some(15.4pt), top: None, right: None, bottom: None } "
       "[HElem { amount: Rel(-15.4pt) }, text \"A\"] |"},
      {"#set text(dir: rtl)\n#set heading(hanging-indent: 1em)\n= A",
       "\nblock inset Sides { left: None, top: None, right: Some(15.4pt), bottom: None } "
       "[HElem { amount: Rel(-15.4pt) }, text \"A\"] |"},
      {"#set heading(hanging-indent: 0pt)\n= A", "\nblock text \"A\" |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    RealizeRun run("/rules/heading.rnl", c.markup);
    std::string out = run.document();
    EXPECT_NE(out.find(c.block), std::string::npos) << out;
  }
}

TEST(PagedRules, NumberedHeadingsShowTheirNumber) {
  // A fixed indent, so the numbers are not measured.
  RealizeRun run("/rules/numbered.rnl", "#set heading(numbering: \"1.\", hanging-indent: 0pt)\n= A\n\nafter");
  std::string out = run.document();
  // Against no previous document the heading counts nothing yet: the next iteration reads 1.
  EXPECT_NE(out.find("block [text \"0.\""), std::string::npos) << out;
  EXPECT_NE(out.find("par text \"after\""), std::string::npos) << out;
  // The provisional 0 is not an error, so nothing may be reported for it.
  EXPECT_TRUE(run.sink().delayed().empty());
}

TEST(PagedRules, AnAutomaticIndentMeasuresTheNumbers) {
  // The numbers are laid out to find the indent: "0." in the built-in serif at 15.4 pt, then the
  // gap after them (0.3 em, 4.62 pt).
  RealizeRun run("/rules/measured.rnl", "#set heading(numbering: \"1.\")\n= A");
  std::string out = run.document();
  EXPECT_TRUE(run.sink().delayed().empty());
  // The indent is the width of the numbers plus the gap: 11.6732 + 4.62 = 16.2932 pt. The pattern
  // stops after "0." because the gap and the body follow inside the same brackets.
  EXPECT_NE(out.find("block inset Sides { left: Some(16.2932pt), top: None, right: None, bottom: None } "
                     "[HElem { amount: Rel(-16.2932pt) }, text \"0.\""),
            std::string::npos)
      << out;
}

TEST(PagedRules, TitleNeedsABodyOrADocumentTitle) {
  RealizeRun bodiless("/rules/title.rnl", "#title()");
  EXPECT_EQ(bodiless.document(), "tag start title\ntag end\n");
  // A missing title is a delayed error: realization still finishes and leaves an empty pair of
  // tags. The size is asserted first because the next line reads entry 0.
  ASSERT_EQ(bodiless.sink().delayed().size(), 1u);
  EXPECT_EQ(bodiless.sink().delayed()[0].message.str(), "document title was not set");

  RealizeRun given("/rules/title_body.rnl", "#title[T]");
  std::string out = given.document();
  // Cuts at the first style suffix, so the block's styles are not compared. The start tag must
  // have none, or the cut would come too early.
  EXPECT_EQ(out.substr(0, out.find(" |")), "tag start title\nblock text \"T\"");
}

// An empty lookup means that realization has no rule to apply for the element on this target.
TEST(PagedRules, LayoutElementsHaveNoRule) {
  EXPECT_FALSE(rule_map().get(Target::Paged, TextElem::packed("x")));
  EXPECT_FALSE(rule_map().get(Target::Paged, BlockElem::packed(Content())));
  EXPECT_FALSE(rule_map().get(Target::Paged, pack(BoxElem{})));
  EXPECT_FALSE(rule_map().get(Target::Paged, pack(PlaceElem{})));
  EXPECT_FALSE(rule_map().get(Target::Paged, pack(PageElem{})));
}

TEST(PagedRules, TimingNamesRealizationAndEachRule) {
  RealizeRun run("/rules/timing.rnl", "*a* _b_");
  // Order matters here: recording is switched on, older events are taken and dropped, and then
  // `document()` does the work being measured.
  set_timing_enabled(true);
  (void)timing_events_take();
  (void)run.document();
  set_timing_enabled(false);
  // A multiset keeps duplicates, so a rule that ran twice would fail the test, while the order of
  // events is left open. Counting only start events gives one entry per timed span.
  std::multiset<std::string> names;
  for (const TimingEvent& event : timing_events_take()) {
    if (event.kind == TimingEventKind::Start) names.insert(event.name);
  }
  EXPECT_EQ(names, (std::multiset<std::string>{"emph", "realize", "strong"}));
}

}  // namespace rules_test
}  // namespace runel
