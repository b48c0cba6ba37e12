// The native renderer's drawing of one PDF page: QtPdf draws the page's crop box into the whole
// bitmap, over white. Any thread; QtPdf serialises its PDFium calls, so pages of one document drawn
// on several threads take turns inside QtPdf.
#pragma once

#include <QImage>
#include <QSize>
#include <atomic>

class QPdfDocument;

// Uptime milliseconds of one render, filled in as it goes.
struct VectorRenderTimes {
  double started = 0;  // the body began
  double drawMs = 0;   // QtPdf's drawing
  double makeMs = 0;   // putting it on white
};

// Page `page` (0-based) of `pdf` as an opaque RGB32 bitmap of `pixels`, or a null image when
// `cancelled` is set at the start, after sizing or after drawing, or when QtPdf draws nothing.
QImage renderVectorPage(QPdfDocument& pdf, int page, QSize pixels, const std::atomic<bool>& cancelled,
                        VectorRenderTimes* times = nullptr);
