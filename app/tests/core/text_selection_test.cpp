// Text selection and links in the smooth preview as plain values: words, carets, nearest lines,
// pages under a drag, the autoscroll rate, link presses and releases, and the highlight.
#include "core/preview/text_selection.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace text_selection_test {

// A run with one cluster per UTF-16 unit of `advance` points each.
PreviewTextRun evenRun(double x, double y, double size, const QString& text, double advance = 5) {
  PreviewTextRun run{x, y, size, text, {}, {}, {}};
  for (qsizetype i = 0; i < text.size(); ++i) {
    run.cx.append(i * advance);
    run.cw.append(advance);
    run.cc.append(quint32(i));
  }
  return run;
}

}  // namespace text_selection_test

using namespace text_selection_test;

TEST(TextSelectionWords, WordsAndTheUnitsAroundACaret) {
  struct Case {
    const char16_t* text;
    qsizetype caret;
    qsizetype start, end;
  } const cases[] = {
      {u"say hello world", 6, 4, 9},
      {u"say hello world", 4, 4, 9},   // at a word's start
      {u"say hello world", 9, 4, 9},   // at its end
      {u"a  b", 2, 1, 3},              // between two spaces: both
      {u" a", 0, 0, 1},                // at 0 before a space
      {u"ab", 5, 0, 2},                // a caret past the end counts as the end
      {u"", 0, 0, 0},
      {u"x\U0001F600y", 1, 0, 1},      // surrogates end a word
      {u"e\u0301t\u00E9 42", 1, 0, 4}, // marks and letters beyond ASCII are word units
  };
  for (const Case& c : cases) {
    const auto [start, end] = wordRange(QStringView(c.text), c.caret);
    EXPECT_EQ(start, c.start) << QString::fromUtf16(c.text).toStdString() << " " << c.caret;
    EXPECT_EQ(end, c.end) << QString::fromUtf16(c.text).toStdString() << " " << c.caret;
  }
}

TEST(TextSelectionPress, ClicksSetCaretsAndDoubleClicksWords) {
  PageTextModel model;
  model.runs = {evenRun(100, 100, 10, "say hello world")};
  TextSelection selection;
  // The left half of cluster 5 ("e" at 125..130) puts the caret before it, the right half after.
  ASSERT_TRUE(selection.begin(&model, 0, 1, 126, 100));
  EXPECT_EQ(*selection.head, (PreviewTextPosition{0, 0, 5}));
  EXPECT_FALSE(selection.hasSelection());
  ASSERT_TRUE(selection.begin(&model, 0, 1, 128, 100));
  EXPECT_EQ(*selection.head, (PreviewTextPosition{0, 0, 6}));
  // Left of the run and right of it.
  selection.begin(&model, 0, 1, 98, 100);
  EXPECT_EQ(selection.head->char_, 0);
  selection.begin(&model, 0, 1, 176, 100);
  EXPECT_EQ(selection.head->char_, 15);

  ASSERT_TRUE(selection.begin(&model, 0, 2, 131, 100));
  EXPECT_EQ(*selection.anchor, (PreviewTextPosition{0, 0, 4}));
  EXPECT_EQ(*selection.head, (PreviewTextPosition{0, 0, 9}));
  EXPECT_TRUE(selection.hasSelection());

  // A press off the text drops the selection; one before the model loads changes nothing.
  EXPECT_FALSE(selection.begin(&model, 0, 1, 300, 300));
  EXPECT_FALSE(selection.anchor);
  selection.begin(&model, 0, 2, 131, 100);
  EXPECT_FALSE(selection.begin(nullptr, 0, 1, 131, 100));
  EXPECT_TRUE(selection.hasSelection());
}

TEST(TextSelectionDrag, NearestRunsAndPagesUnderTheDrag) {
  // Of two overlapping runs the nearer line wins, the earlier on a tie.
  QList<PreviewTextRun> runs = {evenRun(0, 100, 10, "aaaa"), evenRun(0, 112, 10, "bbbb")};
  EXPECT_EQ(nearestRunIndex(runs, 5, 104), 1);
  EXPECT_EQ(nearestRunIndex(runs, 5, 103), 0);
  // Beside or below every run: the nearest line by its middle, whatever the x.
  EXPECT_EQ(nearestRunIndex(runs, 500, 97), 0);
  EXPECT_EQ(nearestRunIndex(runs, 500, 300), 1);
  EXPECT_EQ(nearestRunIndex(runs, 500, 103.25), 0);  // midway between the middles: the earlier
  EXPECT_EQ(nearestRunIndex({}, 0, 0), std::nullopt);

  // Two 100 × 100 frames with a 10-point gap, and a third of no size.
  const QList<QRectF> frames = {QRectF(6, 6, 100, 100), QRectF(6, 116, 100, 100), QRectF(56, 226, 0, 0)};
  const QList<QSizeF> sizes = {QSizeF(200, 200), QSizeF(100, 100), QSizeF(0, 0)};
  struct Case {
    QPointF point;
    std::optional<qsizetype> page;
    double px, py;
  } const cases[] = {
      {{56, 56}, 0, 100, 100},  // scaled by the page's size over its frame
      {{56, 110}, 0, 100, 200}, // in the gap, nearer the upper page: clamped onto its bottom
      {{56, 112}, 1, 50, 0},    // nearer the lower page
      {{56, 111}, 1, 50, 0},    // midway: the lower page
      {{0, 0}, 0, 0, 0},        // above and beside the first page
      {{56, 260}, std::nullopt, 0, 0},  // a page without a size
  };
  for (const Case& c : cases) {
    const auto hit = documentPointToPage(frames, sizes, c.point);
    ASSERT_EQ(hit.has_value(), c.page.has_value()) << c.point.y();
    if (!hit) continue;
    EXPECT_EQ(hit->page, *c.page) << c.point.y();
    EXPECT_DOUBLE_EQ(hit->px, c.px) << c.point.y();
    EXPECT_DOUBLE_EQ(hit->py, c.py) << c.point.y();
  }
  EXPECT_EQ(documentPointToPage(frames.first(2), sizes.first(2), {56, 900})->page, 1);
  EXPECT_FALSE(documentPointToPage({}, {}, {0, 0}));

  // A drag moves the head by characters, across pages.
  PageTextModel model;
  model.runs = runs;
  TextSelection selection;
  selection.begin(&model, 0, 1, 1, 100);
  ASSERT_TRUE(selection.moveHead(model, 3, 11, 200));
  EXPECT_EQ(*selection.head, (PreviewTextPosition{3, 1, 2}));
  EXPECT_EQ(*selection.anchor, (PreviewTextPosition{0, 0, 0}));
  EXPECT_FALSE(selection.moveHead(PageTextModel{}, 4, 0, 0));
}

TEST(TextSelectionDrag, AutoscrollRate) {
  const QRectF visible(0, 1000, 400, 300);
  EXPECT_DOUBLE_EQ(autoscrollStep({200, 925}, visible).y(), -27.25);  // 75 above
  EXPECT_NEAR(autoscrollStep({200, 1375}, visible).y(), 111.44, 0.005);  // 75 below: 3 × f(89)
  EXPECT_EQ(autoscrollStep({200, 1286}, visible).y(), 0);  // on the line 14 above the bottom
  EXPECT_NEAR(autoscrollStep({200, 1286.01}, visible).y(), 9, 0.001);
  EXPECT_EQ(autoscrollStep({200, 1000}, visible), QPointF(0, 0));
  EXPECT_DOUBLE_EQ(autoscrollStep({-150, 1100}, visible).x(), -100);
  EXPECT_DOUBLE_EQ(autoscrollStep({1000, 1100}, visible).x(), 100);
  // The origin stays within the document.
  EXPECT_EQ(autoscrollOrigin(visible, {-100, -2000}, QSizeF(1000, 5000)), QPointF(0, 0));
  EXPECT_EQ(autoscrollOrigin(visible, {900, 9000}, QSizeF(1000, 5000)), QPointF(600, 4700));
  EXPECT_EQ(autoscrollOrigin(visible, {0, 50}, QSizeF(300, 200)), QPointF(0, 0));
}

TEST(TextSelectionLinks, PressArmsAndReleaseFollows) {
  PageTextModel model;
  model.runs = {evenRun(0, 100, 10, "link text")};
  model.links = {PreviewLink{0, 90, 20, 12, QString("https://example.org/a"), {}, {}, {}},
                 PreviewLink{30, 90, 10, 12, {}, 4, 72, 100},
                 PreviewLink{50, 90, 10, 12, QString("http://[bad"), {}, {}, {}},
                 PreviewLink{50, 150, 10, 12, QString("http://[bad"), 2, {}, {}}};
  TextSelection selection;
  selection.begin(&model, 1, 2, 5, 100);  // a word under the link: the link wins
  EXPECT_TRUE(selection.armedLink);
  EXPECT_FALSE(selection.anchor);

  // 2 points outside the area, within 3: followed, the URL opened, no jump.
  TextRelease release = selection.release(1, 22, 95);
  EXPECT_TRUE(release.consumed);
  EXPECT_EQ(release.openUrl, QString("https://example.org/a"));
  EXPECT_FALSE(release.scrollTo);
  EXPECT_FALSE(selection.armedLink);

  // Beyond 3 points, or on another page: not followed, judged as a click.
  selection.begin(&model, 1, 1, 5, 100);
  EXPECT_FALSE(selection.release(1, 23.5, 95).consumed);
  selection.begin(&model, 1, 1, 5, 100);
  EXPECT_FALSE(selection.release(2, 5, 95).consumed);

  // A page link scrolls to its target; an invalid URL falls back to the page or does nothing.
  selection.begin(&model, 1, 1, 35, 95);
  release = selection.release(1, 35, 95);
  ASSERT_TRUE(release.scrollTo);
  EXPECT_EQ(release.scrollTo->page, 4);
  EXPECT_EQ(release.scrollTo->px, 72);
  EXPECT_EQ(release.scrollTo->py, 100);
  selection.begin(&model, 1, 1, 55, 95);
  release = selection.release(1, 55, 95);
  EXPECT_TRUE(release.consumed);
  EXPECT_FALSE(release.openUrl || release.scrollTo);
  selection.begin(&model, 1, 1, 55, 155);
  EXPECT_EQ(selection.release(1, 55, 155).scrollTo->page, 2);
}

TEST(TextSelectionLinks, ReleasesOfCaretsAndSelections) {
  PageTextModel model;
  model.runs = {evenRun(0, 100, 10, "some words")};
  TextSelection selection;
  selection.begin(&model, 0, 1, 1, 100);
  EXPECT_FALSE(selection.release(0, 1, 100).consumed);  // a plain click drops its caret
  EXPECT_FALSE(selection.anchor);
  selection.begin(&model, 0, 1, 1, 100);
  selection.moveHead(model, 0, 30, 100);
  EXPECT_TRUE(selection.release(0, 30, 100).consumed);
  EXPECT_TRUE(selection.hasSelection());
  EXPECT_TRUE(selection.clear());
  EXPECT_FALSE(selection.clear());
  EXPECT_FALSE(TextSelection().release(0, 0, 0).consumed);
}

TEST(TextSelectionLinks, OnlyWebAndMailLinksOpen) {
  const std::pair<const char*, bool> urls[] = {
      {"https://example.org", true}, {"http://example.org/x?y", true}, {"mailto:someone@example.org", true},
      {"HTTPS://EXAMPLE.ORG", true}, {"file:///etc/passwd", false},    {"javascript:alert(1)", false},
      {"smb://host/share", false},   {"relative/path", false},         {"", false},
  };
  for (auto [url, open] : urls) EXPECT_EQ(isOpenableUrl(QUrl(QString::fromUtf8(url))), open) << url;
}

TEST(TextSelectionHighlight, RectanglesOfTheCoveredRuns) {
  PageTextModel model;
  model.runs = {evenRun(10, 100, 10, "first line"), evenRun(10, 114, 10, "second"), evenRun(10, 128, 10, "third")};
  // From the middle of page 2 to the middle of page 3.
  const PreviewTextPosition start{2, 1, 2}, end{3, 1, 3};
  EXPECT_TRUE(selectionRects(model, 1, start, end).isEmpty());
  EXPECT_TRUE(selectionRects(model, 4, start, end).isEmpty());
  const QList<QRectF> onTwo = selectionRects(model, 2, start, end);
  ASSERT_EQ(onTwo.size(), 2);
  EXPECT_EQ(onTwo[0], QRectF(20, 114 - 8.5, 20, 11.5));  // "cond" of run 1
  EXPECT_EQ(onTwo[1], QRectF(10, 128 - 8.5, 25, 11.5));
  const QList<QRectF> onThree = selectionRects(model, 3, start, end);
  ASSERT_EQ(onThree.size(), 2);
  EXPECT_EQ(onThree[1], QRectF(10, 114 - 8.5, 15, 11.5));  // "sec"
  // An end at offset 0 of a run leaves that run plain; an empty stretch is one point wide.
  EXPECT_EQ(selectionRects(model, 3, {3, 0, 0}, {3, 1, 0}).size(), 1);
  EXPECT_EQ(selectionRects(model, 3, {3, 0, 10}, {3, 1, 0}).size(), 0);
  PageTextModel zero;
  zero.runs = {PreviewTextRun{0, 10, 10, "ab", {0, 0}, {0, 0}, {0, 1}}};
  ASSERT_EQ(selectionRects(zero, 0, {0, 0, 0}, {0, 0, 1}).size(), 1);
  EXPECT_EQ(selectionRects(zero, 0, {0, 0, 0}, {0, 0, 1})[0].width(), 1);
}
