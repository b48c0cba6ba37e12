// The copied text of a preview selection: separators rebuilt from the geometry, missing pages
// left out, cut surrogates replaced.
#include "core/preview/selection_copy.h"

#include <gtest/gtest.h>

#include <QMap>

namespace selection_copy_test {

PreviewTextRun copyRun(double x, double y, double size, const QString& text, double advance = 5) {
  PreviewTextRun run{x, y, size, text, {}, {}, {}};
  for (qsizetype i = 0; i < text.size(); ++i) {
    run.cx.append(i * advance);
    run.cw.append(advance);
    run.cc.append(quint32(i));
  }
  return run;
}

// The text of everything from the start of `from` to the end of `to`, pages as given.
QString copyPages(const QMap<qsizetype, PageTextModel>& pages, qsizetype from, qsizetype to,
                  QList<qsizetype>* asked = nullptr) {
  const qsizetype lastRuns = pages.contains(to) ? pages[to].runs.size() : 0;
  const qsizetype lastLength = lastRuns ? pages[to].runs.last().text.size() : 0;
  return assembleSelectionText({from, 0, 0}, {to, std::max<qsizetype>(0, lastRuns - 1), lastLength},
                               [&](qsizetype page) -> const PageTextModel* {
                                 if (asked) asked->append(page);
                                 const auto found = pages.constFind(page);
                                 return found == pages.constEnd() ? nullptr : &*found;
                               });
}

PageTextModel twoRuns(PreviewTextRun a, PreviewTextRun b) {
  PageTextModel model;
  model.runs = {std::move(a), std::move(b)};
  return model;
}

}  // namespace selection_copy_test

using namespace selection_copy_test;

TEST(SelectionCopy, SeparatorsFromTheGeometry) {
  // "ab" ends at 10; the second run starts at 10 + gap, on a baseline dy lower.
  struct Case {
    double gap, dy;
    const char* text;
  } const cases[] = {
      {3, 0, "ab cd"},  // 3 > 0.15 × 10
      {1, 0, "abcd"},
      {1.5, 0, "abcd"},
      {1, 12, "ab\ncd"},  // 12 > 0.5 × 10
      {1, 4, "abcd"},     // a superscript's shift stays on the line
      {3, -4, "ab cd"},
      {-30, 12, "ab\ncd"},  // a new line further left
  };
  for (const Case& c : cases) {
    QMap<qsizetype, PageTextModel> pages;
    pages[0] = twoRuns(copyRun(0, 100, 10, "ab"), copyRun(10 + c.gap, 100 + c.dy, 10, "cd"));
    EXPECT_EQ(copyPages(pages, 0, 0), QString(c.text)) << c.gap << " " << c.dy;
  }
}

TEST(SelectionCopy, PagesAndTheirModels) {
  QMap<qsizetype, PageTextModel> pages;
  pages[1] = twoRuns(copyRun(0, 100, 10, "one"), copyRun(0, 700, 10, "last"));
  pages[2] = twoRuns(copyRun(0, 700, 10, "first"), copyRun(0, 712, 10, "two"));
  pages[3] = twoRuns(copyRun(0, 100, 10, "three"), copyRun(0, 112, 10, "end"));
  // The last line of page 1 and the first of page 2 share a baseline, and still break.
  EXPECT_EQ(assembleSelectionText({1, 1, 0}, {2, 0, 5},
                                  [&](qsizetype page) { return &pages[page]; }),
            QString("last\nfirst"));

  // Page 2 not loaded: pages 1 and 3 with one line feed, and page 2 asked for.
  pages.remove(2);
  QList<qsizetype> asked;
  EXPECT_EQ(copyPages(pages, 1, 3, &asked), QString("one\nlast\nthree\nend"));
  EXPECT_EQ(asked, (QList<qsizetype>{1, 2, 3}));
}

TEST(SelectionCopy, PiecesOfRunsAndCutSurrogates) {
  PageTextModel model;
  model.runs = {copyRun(0, 100, 10, "hello world"), copyRun(0, 100, 10, QString::fromUtf16(u"x\U0001F600y"))};
  const auto modelOf = [&](qsizetype) { return &model; };
  EXPECT_EQ(assembleSelectionText({0, 0, 2}, {0, 0, 7}, modelOf), QString("llo w"));
  // An end between the two units of a surrogate pair, from either side.
  EXPECT_EQ(assembleSelectionText({0, 1, 0}, {0, 1, 2}, modelOf), QString::fromUtf16(u"x\uFFFD"));
  EXPECT_EQ(assembleSelectionText({0, 1, 2}, {0, 1, 4}, modelOf), QString::fromUtf16(u"\uFFFDy"));
  EXPECT_EQ(assembleSelectionText({0, 1, 1}, {0, 1, 3}, modelOf), QString::fromUtf16(u"\U0001F600"));
  // Nothing covered: nothing copied.
  EXPECT_EQ(assembleSelectionText({0, 0, 3}, {0, 0, 3}, modelOf), QString());
  EXPECT_EQ(assembleSelectionText({0, 0, 11}, {0, 1, 0}, modelOf), QString());
  EXPECT_EQ(wellFormedSlice(u"ab", 2, 1), QString());
}
