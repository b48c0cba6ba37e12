/*
 * Computes the preview's fit scale and page rectangles, and converts points between pages and the
 * document. The rectangles are in whole pixels for one scale, so pdfPageForPoint and
 * pdfDocumentPoint must be given the scale the layout was made with.
 */
#include "core/preview/pdf_view_geometry.h"

#include <algorithm>
#include <cmath>

double pdfFitScale(QSizeF firstPage, QSizeF view, double current) {
  const double pw = firstPage.width(), ph = firstPage.height(), w = view.width(), h = view.height();
  // Written so that NaN sizes keep the current scale.
  if (!(w > 0 && h > 0 && pw > 0 && ph > 0)) return current;
  // A 600 × 800 page in a 1200 × 800 view gives min(2, 1) × 0.95 = 0.95.
  double s = std::min(w / pw, h / ph) * 0.95;
  s = std::min(s, kPdfViewMaxScale);
  if (!(s >= kPdfViewMinScale)) s = kPdfViewMinScale;
  return s;
}

bool pdfFirstPageChanged(QSizeF last, QSizeF next) {
  if (last.width() == 0 && last.height() == 0) return true;
  // Heights below 1 count as 1, which avoids a division by zero. Going from 600 × 800 to 600 × 850
  // moves the aspect from 0.75 to about 0.706, which is not yet a change.
  const double lastAspect = last.width() / std::max(last.height(), 1.0);
  const double nextAspect = next.width() / std::max(next.height(), 1.0);
  return std::abs(next.width() - last.width()) > 1 || std::abs(nextAspect - lastAspect) > 0.05;
}

double clampPdfViewScale(double scale) {
  return scale >= kPdfViewMinScale ? std::min(scale, kPdfViewMaxScale) : kPdfViewMinScale;
}

// At 96 dpi, scale 1 gives the factor 0.75.
double pdfZoomFactorForScale(double scale, double logicalDpi) { return scale * 72 / logicalDpi; }

double pdfScaleForZoomFactor(double zoomFactor, double logicalDpi) { return zoomFactor * logicalDpi / 72; }

PdfPageLayout pdfPageRectangles(const QList<QSizeF>& pagePoints, double scale, double viewportWidth) {
  PdfPageLayout layout;
  QList<QSizeF> pixels;
  pixels.reserve(pagePoints.size());
  double widest = 0, height = kPdfViewMargin;
  for (const QSizeF& points : pagePoints) {
    // QPdfView rounds each page to whole pixels.
    const QSizeF size(std::round(points.width() * scale), std::round(points.height() * scale));
    pixels.append(size);
    widest = std::max(widest, size.width());
  }
  const double documentWidth = widest + 2 * kPdfViewMargin;
  const double spread = std::max(documentWidth, viewportWidth);
  for (qsizetype i = 0; i < pixels.size(); ++i) {
    if (i > 0) height += kPdfViewSpacing;
    const QSizeF& size = pixels[i];
    // Pages 100 and 50 wide in a viewport of 112 start at x 6 and 31.
    layout.pages.append(QRectF(QPointF(std::floor((spread - size.width()) / 2), height), size));
    height += size.height();
  }
  // The width stays the document's own, even when a wider viewport shifted the pages.
  layout.documentSize = QSizeF(documentWidth, height + kPdfViewMargin);
  return layout;
}

std::optional<PdfPagePoint> pdfPageForPoint(const PdfPageLayout& layout, QPointF documentPoint, double scale) {
  if (layout.pages.isEmpty() || !(scale > 0)) return std::nullopt;
  int best = 0;
  double bestDistance = INFINITY;
  for (qsizetype i = 0; i < layout.pages.size(); ++i) {
    const QRectF& r = layout.pages[i];
    const double dy = documentPoint.y() < r.top() ? r.top() - documentPoint.y()
                      : documentPoint.y() > r.bottom() ? documentPoint.y() - r.bottom()
                                                       : 0;
    // Only the vertical distance counts, so a point beside a page still belongs to it. Halfway
    // between two pages the upper one stays.
    if (dy < bestDistance) {
      bestDistance = dy;
      best = int(i);
    }
    if (dy == 0) break;
  }
  const QRectF& r = layout.pages[best];
  // Not clamped: a point off the page gets coordinates below zero or beyond the page's size.
  return PdfPagePoint{best, QPointF((documentPoint.x() - r.left()) / scale, (documentPoint.y() - r.top()) / scale)};
}

QPointF pdfDocumentPoint(const PdfPageLayout& layout, int page, QPointF pagePoint, double scale) {
  if (page < 0 || page >= layout.pages.size()) return {};
  const QRectF& r = layout.pages[page];
  return QPointF(r.left() + pagePoint.x() * scale, r.top() + pagePoint.y() * scale);
}
