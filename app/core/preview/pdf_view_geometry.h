// The compiled-PDF preview's geometry as plain values: the fit scale, the test whether a new
// document's first page counts as a new size, the conversion between our scale (1.0 = one point
// per screen point) and QPdfView's zoom factor (1.0 = 96/72 pixels per point at 96 dpi), and the
// page rectangles QPdfView lays out in its multi-page mode, which it does not expose: margins 6,
// spacing 3, each page centred in the wider of the viewport and the document. Pure functions.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

inline constexpr double kPdfViewMinScale = 0.1;
inline constexpr double kPdfViewMaxScale = 10;
inline constexpr int kPdfViewMargin = 6;
inline constexpr int kPdfViewSpacing = 3;

// min(w / pw, h / ph) × 0.95 within 0.1 to 10; `current` when the page or the view is empty.
double pdfFitScale(QSizeF firstPage, QSizeF view, double current);
// A width change over 1 point or an aspect change over 0.05; always after an empty size.
bool pdfFirstPageChanged(QSizeF last, QSizeF next);
// A scale the binding asks for, kept within 0.1 to 10 (NaN takes the lower bound).
double clampPdfViewScale(double scale);

double pdfZoomFactorForScale(double scale, double logicalDpi);
double pdfScaleForZoomFactor(double zoomFactor, double logicalDpi);

struct PdfPageLayout {
  QList<QRectF> pages;  // in the document's pixels, y down
  QSizeF documentSize;
};

// Page sizes in points at `scale` pixels per point, for a viewport `viewportWidth` wide.
PdfPageLayout pdfPageRectangles(const QList<QSizeF>& pagePoints, double scale, double viewportWidth);

struct PdfPagePoint {
  int page = 0;
  QPointF point;  // points from the page's top-left corner
};

// The page under `documentPoint`, or the nearest one between pages; none without pages.
std::optional<PdfPagePoint> pdfPageForPoint(const PdfPageLayout& layout, QPointF documentPoint, double scale);
// Where a page point lies in the document's pixels.
QPointF pdfDocumentPoint(const PdfPageLayout& layout, int page, QPointF pagePoint, double scale);
