#include "render/preview/vector_page_render.h"

#include <QPainter>
#include <QPdfDocument>

#include "core/compile/uptime.h"

QImage renderVectorPage(QPdfDocument& pdf, int page, QSize pixels, const std::atomic<bool>& cancelled,
                        VectorRenderTimes* times) {
  VectorRenderTimes local;
  VectorRenderTimes& t = times ? *times : local;
  t.started = uptimeMs();
  if (cancelled || pixels.isEmpty() || page < 0) return {};
  const double drawStart = uptimeMs();
  // QtPdf leaves what the page does not paint transparent; the page is opaque, so white goes
  // underneath, in place. Opaque premultiplied pixels are RGB32 pixels, so the format changes
  // without a copy.
  QImage image = pdf.render(page, pixels);
  const double drawEnd = uptimeMs();
  t.drawMs = drawEnd - drawStart;
  if (cancelled || image.isNull()) return {};
  if (image.format() != QImage::Format_ARGB32_Premultiplied)
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.fillRect(image.rect(), Qt::white);
  }
  if (!image.reinterpretAsFormat(QImage::Format_RGB32)) return {};
  t.makeMs = uptimeMs() - drawEnd;
  return image;
}
