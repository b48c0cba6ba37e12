// Raw text through realization: the lines show rules read, the styles they see, and the paged rule.
#include <gtest/gtest.h>

#include <string>

#include "realize_fixture.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/text/raw.gen.h"

namespace runel {
namespace raw_rules_test {

using realize_test::describe;
using realize_test::RealizeRun;
using realize_test::rule_map;

// Three lines fenced without a language tag, so the body of each line is expected as one plain
// text element.
const char* const kThreeLines = "```\na\nb\nc\n```";

// The debug text of one line element, which describe prints when it has no short form for an
// element. The text is inserted without escaping, so it must not hold quotes or backslashes.
// line(2, 3, "b") gives number 2, count 3 and "b" as both text and body.
std::string line(int number, int count, const char* text) {
  return "RawLine { number: " + std::to_string(number) + ", count: " + std::to_string(count) + ", text: \"" + text +
         "\", body: TextElem { text: \"" + text + "\" } }";
}

TEST(RawRealize, TheRuleJoinsTheLinesWithLineBreaks) {
  RealizeRun block("/raw/block.rnl", kThreeLines);
  std::string out = block.document();
  // The block's body is printed as the rule left it, so the lines still stand there as RawLine
  // elements, not as the tags and text they are shown as.
  EXPECT_NE(out.find("block styled([Set(align.alignment: H(Start))], [" + line(1, 3, "a") + ", linebreak, " +
                     line(2, 3, "b") + ", linebreak, " + line(3, 3, "c") + "])"),
            std::string::npos)
      << out;
  EXPECT_EQ(block.warnings(), "");

  // The doubled backslash leaves the escape to the markup's string, which turns it into the line
  // break that makes the count 2.
  RealizeRun centred("/raw/centred.rnl", "#raw(\"a\\nb\", block: true, align: center)");
  out = centred.document();
  EXPECT_NE(out.find("block styled([Set(align.alignment: H(Center))], [" + line(1, 2, "a")), std::string::npos) << out;

  // Inline raw text stays in its paragraph, neither aligned nor in a block.
  RealizeRun inline_raw("/raw/inline.rnl", "x `a` y");
  out = inline_raw.document();
  // Inline lines are already realized here, hence their own tags. The styles after "styled(" are
  // left open: the next check picks up again at the end of that styled run.
  EXPECT_NE(out.find("par [text \"x\", space, tag start raw, styled("), std::string::npos) << out;
  EXPECT_NE(out.find("[tag start line, text \"a\", tag end]), tag end, space, text \"y\"]"), std::string::npos) << out;
  EXPECT_EQ(out.find("align"), std::string::npos) << out;
}

TEST(RawRealize, NoLinesGiveNothingOrAnEmptyBlock) {
  RealizeRun run("/raw/no_lines.rnl", "");
  for (bool block : {false, true}) {
    SCOPED_TRACE(block);
    RawElem elem;
    elem.block = block;
    // The rule is called directly, without a realization that would fill in the lines, so they are
    // set by hand. Leaving out this step would not test an element known to have zero lines.
    elem.lines = RawLines{};
    Content raw = pack(std::move(elem));
    auto rule = rule_map().get(Target::Paged, raw);
    ASSERT_TRUE(rule);
    SourceResult<Content> shown = rule->apply(raw, run.engine(), StyleChain());
    ASSERT_TRUE(shown.is_ok());
    EXPECT_EQ(describe(shown.value()), block ? "block styled([Set(align.alignment: H(Start))], [])" : "[]");
  }
}

TEST(RawRealize, ShowRulesReadTheSynthesizedLines) {
  RealizeRun count("/raw/count.rnl", std::string("#show raw: it => [#it.lines.len()]\n") + kThreeLines);
  std::string out = count.document();
  EXPECT_NE(out.find("par text \"3\""), std::string::npos) << out;

  // Array positions start at 0 while line numbers start at 1, so at(1) is the line with number 2
  // of 3, whose text is "b".
  RealizeRun second("/raw/second.rnl",
                    std::string("#show raw: it => { let l = it.lines.at(1); [#l.number #l.count #l.text] }\n") +
                        kThreeLines);
  out = second.document();
  EXPECT_NE(out.find("par [text \"2\", space, text \"3\", space, text \"b\"]"), std::string::npos) << out;
}

TEST(RawRealize, ShowRulesSeeTheDefaultGrammarsAndTheme) {
  // repr turns the pair into one string, so a single text element carries both values.
  RealizeRun run("/raw/defaults.rnl", std::string("#show raw: it => repr((it.syntaxes, it.theme))\n") + kThreeLines);
  std::string out = run.document();
  EXPECT_NE(out.find("text \"((), auto)\""), std::string::npos) << out;
}

TEST(RawRealize, ShowRulesSeeTheStylesOfRawText) {
  // Read in context, as one text: displayed values would be raw text again.
  const std::string probe =
      "#show raw: it => context [#(repr(text.size), text.font, text.lang, repr(text.hyphenate), "
      "repr(text.overhang), repr(text.cjk-latin-spacing), repr(par.justify)).join(\" \")]\n";
  struct Case {
    std::string markup;
    // The seven probed values joined by spaces, in the probe's order. Font names read back in
    // lower case, and the last word is the justification: under the same set rule it is true for
    // inline raw text and false for a block.
    const char* seen;
  };
  const Case cases[] = {
      {probe + "```\na\n```", "8.8pt dejavu sans mono en false false none false"},
      // Inline raw text keeps the paragraphs' justification.
      {"#set par(justify: true)\n" + probe + "`a`", "8.8pt dejavu sans mono en false false none true"},
      {"#set par(justify: true)\n" + probe + "```\na\n```", "8.8pt dejavu sans mono en false false none false"},
      // A show-set rule on raw text comes after the element's own styles.
      {"#show raw: set text(size: 12pt, font: \"Libertinus Serif\")\n" + probe + "`a`",
       "12pt libertinus serif en false false none false"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    // The counter gives each case a path of its own, /raw/styles_0.rnl to /raw/styles_3.rnl, since
    // file ids outlive a single run.
    RealizeRun run("/raw/styles_" + std::to_string(i++) + ".rnl", c.markup);
    std::string out = run.document();
    EXPECT_NE(out.find("text \"" + std::string(c.seen) + "\""), std::string::npos) << out;
  }
}

}  // namespace raw_rules_test
}  // namespace runel
