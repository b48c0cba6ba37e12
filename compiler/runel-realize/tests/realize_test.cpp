// Realization of evaluated markup: modes, grouping, show rules, set-rule checks and text runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "realize_fixture.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/math/root.gen.h"
#include "runel/library/gen/model/enum.gen.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/gen/model/terms.gen.h"
#include "runel/library/gen/text/space.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/model/document_info.h"

namespace runel {
namespace realize_test {

// A vertical spacing that attaches to a preceding paragraph.
Content attaching_v() {
  VElem v{Spacing(Rel<Length>(Length(Abs::pt(5)))), std::nullopt, true};
  return pack(std::move(v));
}

// The styles a heading gives its own realization.
const std::string kHeadingStyles =
    " | [Set(text.size: 1.4em), Set(text.weight: FontWeight(700)), Set(block.above: Custom(Rel(1.2857142857142858em))), "
    "Set(block.below: Custom(Rel(0.5357142857142857em))), Set(block.sticky: true)]";

TEST(RealizeModes, EmptyAndTextOnlyFragments) {
  RealizeRun empty("/modes/empty.rnl", "");
  EXPECT_EQ(empty.fragment(), "block:\n");

  // A text-only fragment stays a loose run of inline items, its edge spaces gone.
  RealizeRun text("/modes/text.rnl", "");
  text.set_content(Content::sequence(
      {SpaceElem::shared(), TextElem::packed("Hello"), SpaceElem::shared(), TextElem::packed("world"), SpaceElem::shared()}));
  EXPECT_EQ(text.fragment(), "inline:\ntext \"Hello\"\nspace\ntext \"world\"\n");

  // A block before the text, or a paragraph break anywhere, makes it a block fragment.
  RealizeRun after_block("/modes/after_block.rnl", "#block[A]Hello");
  EXPECT_EQ(after_block.fragment(), "block:\nblock text \"A\"\ntag start par\npar text \"Hello\"\ntag end\n");
  RealizeRun broken("/modes/broken.rnl", "Hello\n\nworld");
  EXPECT_EQ(broken.fragment(), "block:\ntag start par\npar text \"Hello\"\ntag end\ntag start par\npar text \"world\"\ntag end\n");
}

TEST(RealizeModes, DocumentDropsLoneSpacesAndBreaks) {
  RealizeRun space("/modes/space.rnl", " ");
  EXPECT_EQ(space.document(), "");
  RealizeRun parbreak("/modes/parbreak.rnl", "\n\n");
  EXPECT_EQ(parbreak.document(), "");
  // Inside a paragraph, spaces reach the output, collapsed.
  RealizeRun paragraph("/modes/paragraph.rnl", "a #[ ] b");
  EXPECT_EQ(paragraph.realize(RealizeMode::paragraph()), "text \"a\"\nspace\ntext \"b\"\n");
}

TEST(RealizeModes, AttachingSpacingSurvivesOnlyAfterAParagraph) {
  struct Case {
    std::vector<Content> children;
    std::string expected;
  };
  Content block = RealizeRun("/modes/attach_block.rnl", "#block[]").content();
  const Case cases[] = {
      {{attaching_v()}, ""},
      {{TextElem::packed("a"), attaching_v()}, "tag start par\npar text \"a\"\ntag end\nVElem { amount: Rel(5.0pt), attach: Some(true) }\n"},
      {{block, attaching_v()}, "block []\n"},
  };
  for (const Case& c : cases) {
    RealizeRun run("/modes/attach.rnl", "");
    run.set_content(Content::sequence(c.children));
    EXPECT_EQ(run.document(), c.expected);
  }
}

TEST(RealizeGrouping, InlineItemsBecomeParagraphs) {
  RealizeRun words("/group/words.rnl", "");
  words.set_content(Content::sequence({TextElem::packed("a"), SpaceElem::shared(), TextElem::packed("b")}));
  EXPECT_EQ(words.document(), "tag start par\npar [text \"a\", space, text \"b\"]\ntag end\n");

  RealizeRun heading("/group/heading.rnl", "a\n= H\nb");
  EXPECT_EQ(heading.document(),
            "tag start par\npar text \"a\"\ntag end\n"
            "tag start heading\nblock text \"H\"" + kHeadingStyles + "\ntag end\n"
            "tag start par\npar text \"b\"\ntag end\n");

  // The tags of a labelled box end inside the paragraph.
  RealizeRun labelled("/group/labelled.rnl", "a #box[x] <l> b");
  EXPECT_EQ(labelled.document(),
            "tag start par\npar [text \"a\", space, tag start box, box text \"x\", tag end, space, text \"b\"]\ntag end\n");
}

TEST(RealizeShowRules, HeadingRuleReturningItsHeadingAppliesOnce) {
  RealizeRun run("/show/once.rnl", "#show heading: it => it\n= A");
  EXPECT_EQ(run.document(), "tag start heading | [Show(heading, Func(..))]\n"
                            "block text \"A\" | [Show(heading, Func(..)), " + kHeadingStyles.substr(4) + "\n"
                            "tag end | [Show(heading, Func(..))]\n");
}

TEST(RealizeShowRules, SelfMatchingRuleStopsAtTheDepthLimit) {
  RealizeRun run("/show/self.rnl", "#show heading: it => heading(it.body)\n= A");
  EXPECT_EQ(run.document(), "error: maximum show rule depth exceeded");
  ASSERT_TRUE(run.result().is_err());
  EXPECT_EQ(run.result().error()[0].hints.size(), 2u);
}

TEST(RealizeShowRules, FailingRuleShowsNothingAndDelaysItsError) {
  RealizeRun run("/show/failing.rnl", "#show heading: it => panic(\"no\")\n= A\n\nafter");
  run.set_root(Styles());
  // Only the heading's tags remain of it.
  std::string out = run.document();
  EXPECT_EQ(out.substr(0, out.find("tag start par")), "tag start heading | [Show(heading, Func(..))]\ntag end | [Show(heading, Func(..))]\n");
  EXPECT_NE(out.find("par text \"after\""), std::string::npos);
  ASSERT_EQ(run.sink().delayed().size(), 1u);
  EXPECT_EQ(run.sink().delayed()[0].message.str(), "panicked with: no");
}

TEST(RealizeSetRules, ContainersRejectDocumentAndPageRules) {
  struct Case {
    const char* markup;
    const char* expected;
  };
  const Case cases[] = {
      {"#set document(title: [T])\nx", "error: document set rules are not allowed inside of containers"},
      {"#set page(width: 1cm)\nx", "error: page configuration is not allowed inside of containers"},
      {"#show page: it => it\nx", "error: page configuration is not allowed inside of containers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    RealizeRun run("/set/fragment.rnl", c.markup);
    EXPECT_EQ(run.fragment(), std::string("block:\n") + c.expected);
  }
  RealizeRun format("/set/format.rnl", "#set document(format: \"pdf\")\nx");
  EXPECT_EQ(format.document(), "error: setting the document format is only supported in the bundle target");
  EXPECT_EQ(format.realize(RealizeMode::bundle()), "text \"x\" | [Set(document.format: Custom(Pdf))]\n");
}

TEST(RealizeSetRules, TopLevelPageRuleBreaksAroundItsContent) {
  RealizeRun run("/set/page.rnl", "#set page(width: 1cm)\nx");
  const std::string page = " | [Set(page.width: Custom(28.346456692913385pt))]\n";
  EXPECT_EQ(run.document(), "PagebreakElem { weak: Some(true), to: None, boundary: None }" + page +
                                "tag start par" + page + "par text \"x\"" + page + "tag end" + page +
                                "PagebreakElem { weak: Some(true), to: None, boundary: Some(true) }\n");
}

TEST(RealizeSetRules, TopLevelRulesFillTheDocumentInformation) {
  RealizeRun run("/set/info.rnl", "#set document(title: \"T\")\n#set text(lang: \"de\")\nx");
  DocumentInfo info;
  (void)run.realize(RealizeMode::document(&info));
  ASSERT_TRUE(run.result().is_ok());
  ASSERT_TRUE(info.title.has_value());
  EXPECT_EQ(info.title->view(), "T");
  ASSERT_TRUE(info.locale.is_custom());
  EXPECT_EQ(info.locale.custom_value().lang, Lang::parse("de").value());
}

TEST(RealizeSetRules, PageRuleOfAnHtmlDocumentOnlyWarns) {
  RealizeRun run("/set/html.rnl", "#set page(width: 1cm)\nx");
  run.set_root(Styles::from(TargetElem::set_target(Target::Html)));
  const std::string page = " | [Set(page.width: Custom(28.346456692913385pt))]\n";
  EXPECT_EQ(run.document(), "tag start par" + page + "par text \"x\"" + page + "tag end" + page);
  ASSERT_EQ(run.sink().warnings().size(), 1u);
  EXPECT_EQ(run.sink().warnings()[0].message.str(), "page set rule was ignored during HTML export");
}

TEST(RealizeText, RegexRulesMatchAcrossPiecesButNotStyles) {
  RealizeRun split("/text/split.rnl", "#show \"ab\": [X]\na#[b]");
  // The output stands under the rule's revocation, which is all the paragraph's trunk.
  const std::string revoked = " | [Show(regex(\"ab\"), TextElem { text: \"X\" }), RecipeIndex(1)]\n";
  EXPECT_EQ(split.document(), "tag start par" + revoked + "par text \"X\"" + revoked + "tag end" + revoked);

  RealizeRun bold("/text/bold.rnl", "#show \"ab\": [X]\na#strong[b]");
  const std::string rule = " | [Show(regex(\"ab\"), TextElem { text: \"X\" })]\n";
  EXPECT_EQ(bold.document(), "tag start par" + rule +
                                 "par [text \"a\", tag start strong, styled([Set(text.internal: 300)], text \"b\"), tag end]" +
                                 rule + "tag end" + rule);

  // A match inside a piece cuts it; the output is not matched again.
  RealizeRun cut("/text/cut.rnl", "#show \"b\": [bb]\nabc");
  const std::string cut_rule = " | [Show(regex(\"b\"), TextElem { text: \"bb\" })]\n";
  EXPECT_EQ(cut.document(), "tag start par" + cut_rule + "par [text \"a\", styled([RecipeIndex(1)], text \"bb\"), text \"c\"]" +
                                cut_rule + "tag end" + cut_rule);
}

}  // namespace realize_test
}  // namespace runel

namespace runel {
namespace realize_test {

TEST(RealizeText, SpaceDroppedByALaterLinebreakIsNotSearched) {
  // A show rule of text changes the styles without closing the text run: the space after "a" ends
  // the first style segment and is dropped by the line break of the next.
  const char* tail = "a #[#show \"q\": [Q]; \\ b]";
  RealizeRun next(std::string("/text/flushed.rnl"), std::string("#show regex(\"\\nb\"): [X]\n") + tail);
  const std::string rule = " | [Show(regex(\"\\nb\"), TextElem { text: \"X\" })]\n";
  EXPECT_EQ(next.document(), "tag start par" + rule +
                                 "par [text \"a\", styled([Show(regex(\"q\"), TextElem { text: \"Q\" }), RecipeIndex(1)], text \"X\")]" +
                                 rule + "tag end" + rule);
  // A rule for "a " does not match it, and the line break stays.
  RealizeRun before("/text/flushed_before.rnl", std::string("#show \"a \": [X]\n") + tail);
  std::string out = before.document();
  EXPECT_EQ(out.find("\"X\")]"), std::string::npos) << out;
  EXPECT_NE(out.find("par [text \"a\", styled([Show(regex(\"q\"), TextElem { text: \"Q\" })], [linebreak, text \"b\"])]"),
            std::string::npos)
      << out;
}

}  // namespace realize_test
}  // namespace runel

namespace runel {
namespace realize_test {

TEST(RealizeModes, SymbolsAndMathOutsideAndInsideEquations) {
  // Outside math a symbol becomes text, keeping its label.
  RealizeRun symbol("/modes/symbol.rnl", "#sym.arrow <l>");
  EXPECT_EQ(symbol.document(), "tag start par\npar [tag start text, text \"→\", tag end]\ntag end\n");

  // Math content in markup is wrapped into an equation, which is not wrapped again.
  RealizeRun wrapped("/modes/wrapped.rnl", "");
  RootElem root;
  root.radicand = TextElem::packed("x");
  wrapped.set_content(pack(std::move(root)));
  // Synthesis fills the supplement's term and the locale; the paged rule makes the inline equation
  // an inline element of the paragraph, whose callback's address varies between runs.
  std::string document = wrapped.document();
  const std::string equation =
      "EquationElem { block: Some(false), numbering: Some(None), number_align: Some(Both(End, Horizon)), supplement: "
      "Some(Custom(Some(Content(TextElem { text: \"Equation\" })))), alt: Some(None), body: RootElem { index: None, "
      "radicand: TextElem { text: \"x\" } }, locale: Some(Locale { lang: Lang(en), region: None }) }";
  EXPECT_NE(document.find("par [tag start equation, InlineElem { body: InlineCallback { captured: " + equation),
            std::string::npos)
      << document;
  EXPECT_EQ(document.find("tag start equation"), document.rfind("tag start equation")) << document;

  // In math the equation is transparent, each symbol is searched on its own and spaces stay.
  RealizeRun math("/modes/math.rnl", "#show \"x\": [X]\n$x y$");
  const std::string rule = " | [Show(regex(\"x\"), TextElem { text: \"X\" })";
  EXPECT_EQ(math.realize(RealizeMode::math()), "text \"X\"" + rule + ", RecipeIndex(1)]\nspace" + rule +
                                                   "]\nSymbolElem { text: \"y\" }" + rule + "]\n");
}

TEST(RealizeGrouping, ListsAndCitations) {
  struct Case {
    const char* markup;
    std::vector<const char*> parts;  // in order
  };
  const Case cases[] = {
      {"- a\n- b", {"ListElem { tight: Some(true)", "ListItem { body: TextElem { text: \"a\" } }, ListItem"}},
      // A paragraph break between items is tolerated but loosens the list; text closes it.
      {"- a\n\n- b\n\nc", {"ListElem { tight: Some(false)", "par text \"c\""}},
      // An item's own styles stay on the item, not on the list.
      {"- a\n#text(red)[- b]",
       {"ListElem { tight: Some(true)", "ListItem { body: #Set(text.fill: rgb(\"#ff4136\"))\nTextElem { text: \"b\" } }] }\n"}},
      {"+ a\n+ b", {"EnumElem { tight: Some(true)"}},
      // A term list is shown as a stack of its items.
      {"/ a: b\n/ c: d", {"tag start terms", "StrongElem { delta: None, body: TextElem { text: \"c\" }"}},
      // Citations apart by a space form one group, which its rule shows before the paragraph.
      {"#cite(<a>) #cite(<b>) x", {"tag start cite-group", "tag start cite", "par text \"x\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    RealizeRun run("/group/lists.rnl", c.markup);
    std::string out = run.document();
    size_t at = 0;
    for (const char* part : c.parts) {
      at = out.find(part, at);
      ASSERT_NE(at, std::string::npos) << part << "\nin\n" << out;
    }
  }
}

// The items of a list keep the location and label they were given before the list was formed.
TEST(RealizeGrouping, ListItemsKeepTheirLocationsAndLabels) {
  struct Case {
    const char* markup;
    std::vector<Content> (*children)(const Content& list);  // null when the content is not the list
  };
  const Case cases[] = {
      {"#list.item[a] <x>\n- b",
       [](const Content& list) {
         std::vector<Content> out;
         if (list.is<ListElem>()) {
           for (const Packed<ListItem>& item : unpack<ListElem>(list).children) out.push_back(item.content());
         }
         return out;
       }},
      {"#enum.item(3)[a] <x>\n+ b",
       [](const Content& list) {
         std::vector<Content> out;
         if (list.is<EnumElem>()) {
           for (const Packed<EnumItem>& item : unpack<EnumElem>(list).children) out.push_back(item.content());
         }
         return out;
       }},
      {"#terms.item[a][b] <x>\n/ c: d",
       [](const Content& list) {
         std::vector<Content> out;
         if (list.is<TermsElem>()) {
           for (const Packed<TermItem>& item : unpack<TermsElem>(list).children) out.push_back(item.content());
         }
         return out;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    RealizeRun run("/group/item_locations.rnl", c.markup);
    (void)run.document();
    ASSERT_TRUE(run.result().is_ok());
    std::vector<Content> items;
    // The list is shown by its rule; its start tag still holds it as grouping formed it.
    for (const RealizedPair& pair : run.result().value()) {
      if (!is_tag(*pair.first)) continue;
      const Tag::Start* start = tag_of(*pair.first).as_start();
      if (start && items.empty()) items = c.children(start->elem);
    }
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(items[0].header().location.has_value());
    ASSERT_TRUE(items[1].header().location.has_value());
    EXPECT_NE(*items[0].header().location, *items[1].header().location);
    EXPECT_EQ(items[0].header().label, Label::from_name("x"));
    EXPECT_FALSE(items[1].header().label.has_value());
  }
}

TEST(RealizeShowRules, InnerShowSetRulesComeLast) {
  RealizeRun run("/show/show_set.rnl", "#show heading: set text(red)\n#show heading: set text(blue)\n= H");
  std::string out = run.document();
  // The heading's own show-set styles come first, then the outer rule's, then the inner one's.
  EXPECT_NE(out.find("Set(block.sticky: true), Set(text.fill: rgb(\"#ff4136\")), Set(text.fill: rgb(\"#0074d9\"))]"),
            std::string::npos)
      << out;
}

TEST(RealizeText, InnerRuleWinsATieAndAnEarlierMatchWinsAlways) {
  RealizeRun tie("/text/tie.rnl", "#show \"ab\": [O]\n#show \"ab\": [I]\nab");
  EXPECT_NE(tie.document().find("par text \"I\""), std::string::npos);
  RealizeRun earlier("/text/earlier.rnl", "#show \"b\": [I]\n#show \"ab\": [O]\n#show \"x\": [x]\nxab");
  EXPECT_NE(earlier.document().find("styled([RecipeIndex(3)], text \"x\"), styled([RecipeIndex(2)], text \"O\")"),
            std::string::npos)
      << earlier.document();
}

}  // namespace realize_test
}  // namespace runel

namespace runel {
namespace realize_test {

TEST(RealizeGrouping, HtmlElementStandsApartFromParagraphs) {
  RealizeRun run("/group/html.rnl", "");
  HtmlElem div = HtmlElem::new_(HtmlTag::constant("div"));
  run.set_content(Content::sequence({TextElem::packed("a"), SpaceElem::shared(), pack(std::move(div)), SpaceElem::shared(),
                                     TextElem::packed("b")}));
  std::string out = run.document();
  EXPECT_EQ(out.substr(0, out.find("Html")), "tag start par\npar text \"a\"\ntag end\n");
  EXPECT_EQ(out.substr(out.find('\n', out.find("Html")) + 1), "tag start par\npar text \"b\"\ntag end\n");
}

// A phrasing element joins the paragraph around it, spaces and all.
TEST(RealizeGrouping, PhrasingHtmlElementJoinsTheParagraph) {
  RealizeRun run("/group/html-span.rnl", "");
  run.set_content(Content::sequence({TextElem::packed("a"), SpaceElem::shared(),
                                     pack(HtmlElem::new_(HtmlTag::constant("span"))), SpaceElem::shared(),
                                     TextElem::packed("b")}));
  std::string out = run.document();
  EXPECT_EQ(out.find("tag start par"), out.rfind("tag start par")) << out;
}

}  // namespace realize_test
}  // namespace runel
