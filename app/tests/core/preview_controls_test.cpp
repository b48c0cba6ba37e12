// The preview toolbar's rules: zoom steps, the readout, typed zoom and page numbers, and the two
// editors' states.
#include "core/preview/preview_controls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace preview_controls_test {

// The unrounded scale is fed into the next step and only the reading is truncated. Stepping from
// the reading instead would drift: 1.331 reads 133, and the next press must give 1.4641, not
// 1.463.
std::vector<qint64> readouts(double scale, double (*step)(double), int presses) {
  std::vector<qint64> read;
  for (int i = 0; i < presses; ++i) read.push_back(zoomPercent(scale = step(scale)));
  return read;
}

}  // namespace preview_controls_test

using namespace preview_controls_test;

// A step in multiplies by 1.1 and a step out divides by it, so 1 / 1.1 = 0.909 reads 90 and the
// next, 0.826, reads 82.
TEST(PreviewControls, ZoomStepsReadTruncatedPercentsAndStopAtTheBounds) {
  EXPECT_EQ(readouts(1.0, zoomedIn, 10), (std::vector<qint64>{110, 121, 133, 146, 161, 177, 194, 214, 235, 259}));
  // Press 24 reaches about 9.85 and press 25 would reach 10.83, so it is held at 10, where the
  // later presses stay.
  EXPECT_EQ(readouts(1.0, zoomedIn, 30).back(), 1000);
  EXPECT_EQ(readouts(1.0, zoomedIn, 25).back(), 1000);  // the 25th press is clamped
  EXPECT_EQ(readouts(1.0, zoomedOut, 8), (std::vector<qint64>{90, 82, 75, 68, 62, 56, 51, 46}));
  EXPECT_EQ(readouts(1.0, zoomedOut, 30).back(), 10);
  // In binary, 0.29 * 100 comes out just under 29 and 1.15 * 100 just under 115, so truncation
  // shows one percent less. NaN needs its own answer, as converting it to an integer is undefined.
  EXPECT_EQ(zoomReadoutText(0.29), QStringLiteral("28%"));
  EXPECT_EQ(zoomReadoutText(1.15), QStringLiteral("114%"));
  EXPECT_EQ(zoomReadoutText(std::nan("")), QStringLiteral("0%"));
}

TEST(PreviewControls, TypedTexts) {
  const QString tenThousandDigits(10000, u'9');
  // Two kinds of bad input are kept apart. A whole number out of range is clamped, so "5" gives
  // 0.1 and "2000" gives 10, while text that is no qint64 gives nothing.
  const struct {
    const char16_t* zoomText;
    std::optional<double> zoom;
  } zooms[] = {
      {u"150 %", 1.5},   {u"5", 0.1},       {u"2000", 10},       {u"-50", 0.1},
      {u"+120", 1.2},    {u"\t 80\u00a0", 0.8},                    // tabs and no-break spaces are trimmed
      {u"abc", {}},      {u"1.5", {}},      {u"", {}},           {u"%", {}},
      {u"1 5", {}},      {u"1e309", {}},    {u"NaN", {}},        {u"\u0661\u0665\u0660", {}},  // Arabic-Indic digits
      {u"80\n", {}},     {u"--5", {}},      {u"-", {}},          {u"9223372036854775808", {}},
  };
  for (const auto& c : zooms) EXPECT_EQ(typedZoom(QStringView(c.zoomText)), c.zoom) << QStringView(c.zoomText).toString().toStdString();
  EXPECT_EQ(typedZoom(tenThousandDigits), std::nullopt);
  // Both ends of the range parse. The minimum has no positive counterpart in qint64, so reading
  // the digits first and negating afterwards would overflow.
  EXPECT_EQ(parseTypedInteger(u"-9223372036854775808"), std::numeric_limits<qint64>::min());
  EXPECT_EQ(parseTypedInteger(u"9223372036854775807"), std::numeric_limits<qint64>::max());

  // Users count pages from 1 and the index starts at 0, so "7" is 6. Numbers beyond either end go
  // to the nearest page: "99" of 12 is 11.
  const struct {
    const char16_t* pageText;
    std::optional<qsizetype> page;
  } pages[] = {
      {u"0", 0}, {u"-3", 0}, {u"99", 11}, {u"7", 6}, {u" 12 ", 11}, {u"7%", {}}, {u"", {}}, {u"x", {}},
  };
  for (const auto& c : pages)
    EXPECT_EQ(typedPageIndex(QStringView(c.pageText), 12), c.page) << QStringView(c.pageText).toString().toStdString();
  EXPECT_EQ(typedPageIndex(tenThousandDigits, 12), std::nullopt);
  // Without pages there is no index to clamp to.
  EXPECT_EQ(typedPageIndex(u"1", 0), std::nullopt);

  EXPECT_EQ(pageText(0, 2), QStringLiteral("Page 1 of 2"));
  EXPECT_EQ(pageText(14, 12), QStringLiteral("Page 15 of 12"));  // as the view last published it
  EXPECT_EQ(pageText(0, 0), QString());
}

TEST(PreviewControls, TheZoomEditorOffersTheReadoutAndCommitsTwiceAlike) {
  ZoomEditor zoom;
  zoom.input = QStringLiteral("29");
  zoom.isEditing = true;
  const std::optional<double> typed = zoom.commit();
  ASSERT_EQ(typed, 0.29);
  EXPECT_FALSE(zoom.isEditing);
  EXPECT_EQ(zoom.commit(), 0.29);  // the focus loss after Return applies the same text
  zoom.begin(*typed);
  EXPECT_TRUE(zoom.isEditing && zoom.isFocused);
  // The field opens with the truncated readout, so committing it untouched turns a zoom of 0.29
  // into 0.28.
  EXPECT_EQ(zoom.input, QStringLiteral("28"));
  EXPECT_EQ(zoom.commit(), 0.28);
  zoom.begin(1);
  zoom.input = QStringLiteral("abc");
  EXPECT_EQ(zoom.commit(), std::nullopt);
  EXPECT_FALSE(zoom.isEditing);  // closed whatever the text
}

// Unlike the zoom editor, this one answers a commit only while it is editing. Closing it by Return
// or Escape is what silences the commit that follows on focus loss.
TEST(PreviewControls, ThePageEditorJumpsOnceAndEscapeGoesNowhere) {
  PageEditor page;
  EXPECT_FALSE(page.begin(0, 0));  // no pages, no field
  EXPECT_FALSE(page.isEditing);
  ASSERT_TRUE(page.begin(2, 12));
  EXPECT_EQ(page.input, QStringLiteral("3"));
  page.input = QStringLiteral("7");
  page.cancel();
  EXPECT_EQ(page.commit(12), std::nullopt);  // the focus loss after Escape
  page.begin(2, 12);
  page.input = QStringLiteral("7");
  EXPECT_EQ(page.commit(12), 6);  // Return
  EXPECT_EQ(page.commit(12), std::nullopt);  // and the focus loss after it
  EXPECT_FALSE(page.isEditing || page.isFocused);
}

TEST(PreviewControls, FitButtonHelp) {
  EXPECT_EQ(fitButtonHelp(true), QStringLiteral("Unlock zoom"));
  EXPECT_EQ(fitButtonHelp(false), QStringLiteral("Fit to window (click again to lock)"));
}
