// The recogniser's rasteriser, and recognition with the templates generated from the math font.
#include "render/palette/doodlex_symbol_recognizer.h"

#include <gtest/gtest.h>

#include <QRawFont>
#include <cmath>
#include <limits>

#include "core/compile/runel_bridge.h"
#include "core/palette/doodlex_store.h"
#include "render/palette/glyph_strokes.h"

namespace doodlex_recognizer_test {

// The bounds start inverted, so the first inked pixel sets both ends of each axis through min and
// max. An image without ink keeps pixels at 0 and right below left.
struct InkBox {
  int pixels = 0;
  int left = 32, right = -1, top = 32, bottom = -1;
};

// Reads the image as 32 rows of 32 values, where 0 is ink and 1 is paper. A grey value in between
// fails the calling test, so the rasteriser must not smooth its edges.
InkBox inkOf(const Doodlex::Image& image) {
  InkBox box;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const float value = image[size_t(y * 32 + x)];
      EXPECT_TRUE(value == 0.0f || value == 1.0f);
      if (value != 0.0f) continue;
      ++box.pixels;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

Drawing horizontal(double length, double y = 50) { return {{QPointF(0, y), QPointF(length, y)}}; }

TEST(DoodlexRasterize, DrawingsWithoutExtentGiveNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // What counts is the extent of the finite points: with none, or with all of them in one place,
  // there is no square to scale from. In the last case both points are finite, but their distance
  // of 2e308 is beyond the largest double and becomes infinite.
  const std::pair<const char*, Drawing> cases[] = {
      {"no strokes", {}},
      {"empty strokes", {{}, {}}},
      {"one point", {{QPointF(3, 4)}}},
      {"all points equal", {{QPointF(3, 4), QPointF(3, 4)}, {QPointF(3, 4)}}},
      {"only points that are not finite", {{QPointF(nan, 1), QPointF(inf, 2), QPointF(1, -inf)}}},
      {"one finite point among others", {{QPointF(nan, 1), QPointF(7, 7), QPointF(inf, 9)}}},
      {"points too far apart for a finite square", {{QPointF(-1e308, 0), QPointF(1e308, 0)}}},
  };
  for (const auto& [name, drawing] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(DoodlexSymbolRecognizer::rasterize(drawing));
  }
}

TEST(DoodlexRasterize, AHorizontalLineInksTheMiddleRowOnly) {
  const std::optional<Doodlex::Image> image = DoodlexSymbolRecognizer::rasterize(horizontal(100));
  ASSERT_TRUE(image);
  const InkBox box = inkOf(*image);
  EXPECT_EQ(box.top, 16);
  EXPECT_EQ(box.bottom, 16);
  // Top and bottom are both row 16 here, so the ink count equals the width only if no column
  // between the ends is missing.
  EXPECT_EQ(box.pixels, box.right - box.left + 1);  // unbroken
  EXPECT_NEAR((box.left + box.right) / 2.0, 16, 1);
}

// The expected margins are half of what the mark leaves free: (32 - 6.2) / 2 = 12.9 for side 5 and
// (32 - 24.6) / 2 = 3.7 for side 200. The tolerance of one pixel absorbs the rounding of the end
// points to whole pixels.
TEST(DoodlexRasterize, TheMarginScalesSmallAndLargeDrawingsDifferently) {
  struct Case {
    double side;
    double span;    // the mark's extent in pixels
    double margin;  // free pixels left and right of it
  };
  // Side 5: d = 26, so the mark spans 5 × 32 / 26 ≈ 6 pixels; side 200: d = 260, 24.6 pixels.
  for (const Case& c : {Case{5, 6.2, 12.9}, Case{200, 24.6, 3.7}}) {
    SCOPED_TRACE(c.side);
    const std::optional<Doodlex::Image> image = DoodlexSymbolRecognizer::rasterize(horizontal(c.side));
    ASSERT_TRUE(image);
    const InkBox box = inkOf(*image);
    EXPECT_NEAR(box.right - box.left, c.span, 1);
    EXPECT_NEAR(box.left, c.margin, 1);
    // Column 31 is the last one, so this is the free space on the right. Checking it as well as
    // the left side shows that the mark is centred.
    EXPECT_NEAR(31 - box.right, c.margin, 1);
  }
}

TEST(DoodlexRasterize, HalvesRoundAwayFromZero) {
  // The negative half is the telling case: floor(x + 0.5) would give -2 for -2.5, and rounding
  // halves to even would give 2 for 2.5.
  EXPECT_EQ(DoodlexSymbolRecognizer::roundHalfAway(2.5), 3);
  EXPECT_EQ(DoodlexSymbolRecognizer::roundHalfAway(-2.5), -3);
  EXPECT_EQ(DoodlexSymbolRecognizer::roundHalfAway(2.49), 2);
}

TEST(DoodlexRasterize, PointsThatAreNotFiniteAreDropped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Without the bad points the first stroke is (0, 50) to (100, 50), the same as horizontal(100),
  // and the second stroke has nothing left. The gap must not split the first stroke in two.
  Drawing noisy = {{QPointF(0, 50), QPointF(nan, 50), QPointF(50, inf), QPointF(100, 50)}, {QPointF(-inf, nan)}};
  EXPECT_EQ(DoodlexSymbolRecognizer::rasterize(noisy), DoodlexSymbolRecognizer::rasterize(horizontal(100)));
}

// Recognition against the built templates, drawing glyph outlines as strokes.
class DoodlexRecognition : public testing::Test {
protected:
  // The store and the font are loaded once and shared by the suite's tests. The recognisers are
  // locals of the tests, so they are gone before the teardown deletes the store they were built
  // on.
  static void SetUpTestSuite() {
    store_ = new DoodlexStore(DoodlexResources::fromRoot(QStringLiteral(VOREL_DOODLEX_DIR)));
    font_ = new QRawFont(QStringLiteral(VOREL_FONT_DIR "/NewCMMath-Regular.otf"), 100);
  }
  static void TearDownTestSuite() {
    delete store_;
    delete font_;
  }
  static inline DoodlexStore* store_ = nullptr;
  static inline QRawFont* font_ = nullptr;
};

TEST_F(DoodlexRecognition, SymbolsDrawnFromTheirOutlinesFindTheirNames) {
  DoodlexSymbolRecognizer recognizer(*store_);
  ASSERT_TRUE(recognizer.isAvailable());
  const QList<RunelBridge::MathSymbol> symbols = RunelBridge::loadMathSymbols();
  for (const char* name : {"arrow.r", "sum", "integral", "infinity", "in", "partial", "alpha", "subset", "forall",
                           "exists", "nabla", "times"}) {
    SCOPED_TRACE(name);
    QString text;
    // A name missing from the symbol table leaves the text empty, and the check on the drawing is
    // there to stop the test before it ranks nothing.
    for (const RunelBridge::MathSymbol& symbol : symbols)
      if (symbol.name == QLatin1String(name)) text = symbol.value;
    const Drawing drawing = textStrokes(*font_, text, 100);
    ASSERT_FALSE(drawing.isEmpty());
    const QStringList found = recognizer.recognize(drawing, 6);
    EXPECT_EQ(found.size(), 6);
    // A place among the first six is enough, whatever the order. The strokes follow the glyph's
    // outline, not its middle line as a pen would.
    EXPECT_TRUE(found.contains(QLatin1String(name))) << found.join(u' ').toStdString();
  }
}

TEST_F(DoodlexRecognition, AHorizontalStrokeIsMinusBeforePlus) {
  DoodlexSymbolRecognizer recognizer(*store_);
  // The limit lies far above the number of classes, so the result is the complete ranking and both
  // names have a position to compare.
  const QStringList all = recognizer.recognize(horizontal(120), 10000);
  EXPECT_EQ(all.size(), store_->classNames().size());
  // Needed before the comparison: indexOf gives -1 for a missing name, and a missing minus would
  // then pass as ranked first.
  ASSERT_TRUE(all.contains(u"minus") && all.contains(u"plus"));
  EXPECT_LT(all.indexOf(u"minus"), all.indexOf(u"plus"));
  EXPECT_TRUE(recognizer.recognize({}, 6).isEmpty());
  EXPECT_TRUE(recognizer.recognize(horizontal(120), 0).isEmpty());
}

}  // namespace doodlex_recognizer_test
