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
  QImage image(pixels, QImage::Format_RGB32);
  if (image.isNull() || cancelled) return {};
  const double drawStart = uptimeMs();
  // QtPdf leaves what the page does not paint transparent; the page is opaque, so it goes on white.
  const QImage drawn = pdf.render(page, pixels);
  const double drawEnd = uptimeMs();
  t.drawMs = drawEnd - drawStart;
  if (cancelled || drawn.isNull()) return {};
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), drawn);
  }
  t.makeMs = uptimeMs() - drawEnd;
  return image;
}
