// The compiled-PDF preview's geometry: fit, the page-size change test, the zoom conversion and the
// page rectangles QPdfView draws in.
#include <gtest/gtest.h>

#include <cmath>

#include "core/preview/pdf_view_geometry.h"

namespace pdf_view_geometry_test {

TEST(PdfViewGeometry, FitsWithinTheScaleBounds) {
  struct Case {
    QSizeF page, view;
    double expected;
  };
  // The fit takes the smaller of the width and height ratios times 0.95: 600 by 800 in 1200 by 400
  // gives min(2, 0.5) * 0.95 = 0.475. The first and fourth cases run into the bounds 0.1 and 10. A
  // zero or NaN side gives no ratio, so the passed 1.7 comes back.
  for (const Case& c : {Case{{600, 800}, {10, 1000}, 0.1}, Case{{600, 800}, {600, 1000}, 0.95},
                        Case{{600, 800}, {1200, 400}, 0.475}, Case{{10, 10}, {1000, 1000}, 10},
                        Case{{0, 800}, {600, 800}, 1.7}, Case{{600, 800}, {600, 0}, 1.7},
                        Case{{600, 800}, {NAN, 100}, 1.7}}) {
    EXPECT_NEAR(pdfFitScale(c.page, c.view, 1.7), c.expected, 1e-9) << c.page.width() << " in " << c.view.width();
  }
  EXPECT_EQ(clampPdfViewScale(20), 10);
  EXPECT_EQ(clampPdfViewScale(0.05), 0.1);
  // NaN compares false with both bounds, so a plain clamp would let it through; it has to end at
  // the lower bound.
  EXPECT_EQ(clampPdfViewScale(NAN), 0.1);
  EXPECT_EQ(clampPdfViewScale(2.5), 2.5);
  // A scale of 1 is one pixel per point, while the zoom factor is relative to the screen's dpi: 1
  // * 72 / 96 = 0.75.
  EXPECT_NEAR(pdfZoomFactorForScale(1.0, 96), 0.75, 1e-12);
  EXPECT_NEAR(pdfScaleForZoomFactor(1.0, 96), 1.3333, 1e-4);
  EXPECT_NEAR(pdfScaleForZoomFactor(pdfZoomFactorForScale(2.2, 144), 144), 2.2, 1e-12);
}

TEST(PdfViewGeometry, OnlyANewWidthOrShapeCountsAsANewPageSize) {
  struct Case {
    QSizeF last, next;
    bool changed;
  };
  // Half a point of width is tolerated and two points are not. The fourth case keeps the width, so
  // only the height tells the pages apart.
  for (const Case& c : {Case{{595, 842}, {595.5, 842}, false}, Case{{595, 842}, {842, 595}, true},
                        Case{{595, 842}, {597, 842}, true}, Case{{595, 842}, {595, 700}, true},
                        Case{{0, 0}, {595, 842}, true}, Case{{595, 842}, {0, 0}, true}}) {
    EXPECT_EQ(pdfFirstPageChanged(c.last, c.next), c.changed) << c.last.width() << "→" << c.next.width();
  }
}

TEST(PdfViewGeometry, LaysPagesOutAsQPdfViewDraws) {
  // A4 at 96 dpi's 4/3 in a 1,184-pixel viewport: a 794-pixel page from x 195.
  const QSizeF a4(595.276, 841.89);
  struct Case {
    QList<QSizeF> pages;
    double scale, viewport;
    QList<QRectF> rects;
    QSizeF document;
  };
  // Page sides round to whole pixels: 595.276 * 4/3 = 793.7 becomes 794. Margins are 6 and the gap
  // between pages is 3, so the second page starts at 6 + 1123 + 3 = 1132.
  const double s = 96.0 / 72;
  for (const Case& c : {
           Case{{a4}, s, 1184, {QRectF(195, 6, 794, 1123)}, QSizeF(806, 1135)},
           Case{{a4, a4}, s, 1184, {QRectF(195, 6, 794, 1123), QRectF(195, 1132, 794, 1123)}, QSizeF(806, 2261)},
           // Narrower than the page: the margins stay, the view scrolls sideways.
           Case{{a4}, s, 300, {QRectF(6, 6, 794, 1123)}, QSizeF(806, 1135)},
           // A smaller second page is centred under the first.
           Case{{{200, 100}, {100, 50}}, 1, 100, {QRectF(6, 6, 200, 100), QRectF(56, 109, 100, 50)}, QSizeF(212, 165)},
           Case{{}, 1, 100, {}, QSizeF(12, 12)},
       }) {
    const PdfPageLayout layout = pdfPageRectangles(c.pages, c.scale, c.viewport);
    EXPECT_EQ(layout.pages, c.rects) << c.pages.size() << " pages in " << c.viewport;
    EXPECT_EQ(layout.documentSize, c.document) << c.pages.size() << " pages in " << c.viewport;
  }
}

TEST(PdfViewGeometry, FindsThePageUnderAPointOrTheNearest) {
  const PdfPageLayout layout = pdfPageRectangles({{200, 100}, {100, 50}}, 2, 0);
  // Pages at (6, 6, 400, 200) and (106, 209, 200, 100).
  struct Case {
    QPointF at;
    int page;
    QPointF point;
  };
  // Between the pages the nearer edge wins: y 207 is 1 below the first page and 2 above the
  // second. Points outside are not clamped, hence (208.5 - 209) / 2 = -0.25.
  for (const Case& c : {Case{{6, 6}, 0, {0, 0}}, Case{{406, 206}, 0, {200, 100}}, Case{{106, 209}, 1, {0, 0}},
                        Case{{206, 207}, 0, {100, 100.5}}, Case{{206, 208.5}, 1, {50, -0.25}},
                        Case{{0, 0}, 0, {-3, -3}}, Case{{106, 400}, 1, {0, 95.5}}}) {
    const std::optional<PdfPagePoint> hit = pdfPageForPoint(layout, c.at, 2);
    ASSERT_TRUE(hit) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(hit->page, c.page) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(hit->point, c.point) << c.at.x() << "," << c.at.y();
    // The way back must be exact for outside points too, which clamping would break.
    EXPECT_EQ(pdfDocumentPoint(layout, hit->page, hit->point, 2), c.at);
  }
  EXPECT_FALSE(pdfPageForPoint(pdfPageRectangles({}, 1, 10), {0, 0}, 1));
  // A page index past the end yields the origin.
  EXPECT_EQ(pdfDocumentPoint(layout, 5, {1, 1}, 2), QPointF());
}

}  // namespace pdf_view_geometry_test
