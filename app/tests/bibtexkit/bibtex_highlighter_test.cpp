/*
 * Checks that highlighting splits a text into runs laid end to end, and that the runs take their
 * colours and fonts from the theme in use. The tests first prove the cover with expectRunsCover,
 * then look at single runs by offset or index. Fixed themes supply the expected colours, while two
 * stateful themes change their answers from read to read and so show how often the highlighter
 * asks. Their counters live in the test bodies and must outlive the themes.
 */
#include "bibtexkit/bibtex_highlighter.h"

#include <gtest/gtest.h>

namespace {

using Named = BibTeXColor::Named;

// The run covering the UTF-16 offset.
const BibTeXHighlightRun* runAt(const BibTeXAttributedText& text, qsizetype at) {
  for (const BibTeXHighlightRun& run : text.runs)
    if (run.start <= at && at < run.start + run.length) return &run;
  // Also the answer for -1, which indexOf gives when a text is not found, so a row missing from
  // the input fails at the caller's ASSERT_TRUE.
  return nullptr;
}

void expectRunsCover(const BibTeXAttributedText& text) {
  qsizetype at = 0;
  for (const BibTeXHighlightRun& run : text.runs) {
    ASSERT_EQ(run.start, at);
    // An empty run would pass the start check unnoticed, as it moves nothing.
    ASSERT_GT(run.length, 0);
    at += run.length;
  }
  // Catches runs that stop short of the end of the text.
  EXPECT_EQ(at, text.text.size());
}

TEST(BibTeXHighlighter, ColoursAndFontsByKind) {
  // With parentheses in place of the braces this line would declare a function.
  BibTeXHighlighter highlighter{AnyBibTeXTheme(DefaultLightTheme())};
  EXPECT_TRUE(highlighter.highlight(QString()).runs.isEmpty());
  EXPECT_TRUE(highlighter.highlight(QString()).text.isEmpty());

  // Rows are looked up by first match, so each text must occur first at the place meant: "key" at
  // 9, "title" at 14. The newline ends the comment, so @string gets a run of its own.
  const QString input = QStringLiteral("@article{key, title = {A}} % note\n@string{s = \"x\"} ¿");
  BibTeXAttributedText result = highlighter.highlight(input);
  EXPECT_EQ(result.text, input);
  expectRunsCover(result);
  const BibTeXFont plain = BibTeXFont::bodyMonospaced();
  struct Row {
    const char* at;
    BibTeXColor color;
    BibTeXFont font;
  };
  const Row rows[] = {
      {"@article", BibTeXColor::of(Named::blue), plain.bolded()},
      {"key", BibTeXColor::of(Named::orange), plain},
      {"title", BibTeXColor::of(Named::green), plain},
      {"% note", BibTeXColor::of(Named::gray), plain.italicized()},
      {"@string", BibTeXColor::of(Named::pink), plain.bolded()},
      {"\"x\"", BibTeXColor::of(Named::red), plain},
      {"¿", BibTeXColor::of(Named::primary), plain},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.at);
    const BibTeXHighlightRun* run = runAt(result, input.indexOf(QString::fromUtf8(row.at)));
    ASSERT_TRUE(run);
    EXPECT_EQ(run->color, row.color);
    EXPECT_EQ(run->font, row.font);
  }
}

TEST(BibTeXHighlighter, ThemeFromSchemeAndEntries) {
  EXPECT_EQ(BibTeXHighlighter(BibTeXColorScheme::light).theme()->name(), QStringLiteral("Default Light"));
  EXPECT_EQ(BibTeXHighlighter(BibTeXColorScheme::dark).theme()->name(), QStringLiteral("Default Dark"));

  BibTeXEntry entry(BibTeXEntryType::Case::article, QStringLiteral("doe2020"),
                    {{QStringLiteral("author"), QStringLiteral("Doe, Jane")}, {QStringLiteral("year"), QStringLiteral("2020")}});
  BibTeXHighlighter highlighter{AnyBibTeXTheme(MonokaiTheme())};
  for (const BibTeXEntry::FormattingStyle* style :
       {&BibTeXEntry::FormattingStyle::standard(), &BibTeXEntry::FormattingStyle::aligned()}) {
    BibTeXAttributedText expected = highlighter.highlight(entry.formatted(*style));
    EXPECT_EQ(highlighter.highlight(entry, *style), expected);
    EXPECT_EQ(entry.highlighted(AnyBibTeXTheme(MonokaiTheme()), *style), expected);
    // A scheme stands for its default theme, so light gives Default Light although the highlighter
    // above holds Monokai.
    EXPECT_EQ(entry.highlighted(BibTeXColorScheme::light, *style),
              BibTeXHighlighter(AnyBibTeXTheme(DefaultLightTheme())).highlight(entry.formatted(*style)));
  }
}

TEST(BibTeXHighlighter, AdaptiveThemeIsAskedForEveryToken) {
  int reads = 0;
  AdaptiveTheme adaptive(DefaultLightTheme(), DefaultDarkTheme(), [&reads] {
    // Odd reads answer light and even ones dark, so the theme can change between the font and the
    // colour of one token.
    return ++reads % 2 ? BibTeXColorScheme::light : BibTeXColorScheme::dark;
  });
  BibTeXAttributedText result = BibTeXHighlighter(AnyBibTeXTheme(adaptive)).highlight(QStringLiteral("a b"));
  expectRunsCover(result);
  // Three tokens, each reading the font and the colour at least.
  EXPECT_GE(reads, 6);
}

// Answers a new text colour on every read, from a cycle of the given length.
class CyclingTheme final : public BibTeXTheme {
public:
  // The counter is borrowed, not owned; through the pointer a const getter can advance it. The
  // cycle must not be 0, as textColor divides by it.
  CyclingTheme(int* reads, int cycle) : m_reads(reads), m_cycle(cycle) {}
  QString name() const override { return QStringLiteral("Cycling"); }
  BibTeXColor backgroundColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor entryTypeColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor citationKeyColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor fieldNameColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor stringColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor numberColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor punctuationColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor operatorColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor commentColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor specialColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor constantColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor commandColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor mathColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor accentColor() const override { return BibTeXColor::grey(1); }
  // With a cycle of 3 the reads give 0, 0.001, 0.002, 0 and so on. A cycle of 1000 ends at 0.999,
  // so the values stay distinct and within 0 to 1.
  BibTeXColor textColor() const override { return BibTeXColor::grey(double((*m_reads)++ % m_cycle) / 1000); }
  BibTeXColor lineNumberColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor selectionColor() const override { return BibTeXColor::grey(1); }
  BibTeXColor borderColor() const override { return BibTeXColor::grey(1); }
  BibTeXFont font() const override { return BibTeXFont::monospacedOfSize(13); }
  double fontSize() const override { return 13; }

private:
  int* m_reads;
  int m_cycle;
};

// Runs keep each token's own answer however many colours a theme gives, the same ones coming back
// soon or long after.
TEST(BibTeXHighlighter, ThemeOfManyColoursKeepsEachAnswer) {
  QString text;
  // Makes 300 tokens of one character, letters and spaces in turn, both coloured by textColor.
  for (int i = 0; i < 150; ++i) text += QStringLiteral("a ");
  for (int cycle : {3, 10, 100, 1000}) {
    SCOPED_TRACE(cycle);
    int reads = 0;
    BibTeXAttributedText result = BibTeXHighlighter(AnyBibTeXTheme(CyclingTheme(&reads, cycle))).highlight(text);
    expectRunsCover(result);
    ASSERT_EQ(result.runs.size(), text.size());
    // Run i gets answer i only if textColor is read once per token and in order; a second read
    // would shift the later colours.
    for (qsizetype i = 0; i < result.runs.size(); ++i)
      ASSERT_EQ(result.runs[i].color, BibTeXColor::grey(double(i % cycle) / 1000)) << i;
  }
}

}  // namespace
