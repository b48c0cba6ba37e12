/*
 * Makes a template's thumbnail in three steps: the entry text is read on the calling thread,
 * compiled on a pool thread, and the PDF is drawn and saved on the application object's thread. A
 * step that fails skips the rest, and `done` is still called.
 */
#include "render/templates/template_thumbnail.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QSaveFile>
#include <QThreadPool>
#include <cmath>

#include "core/window/pdf_export.h"

namespace TemplateStore {
namespace {

constexpr double kThumbnailPoints = 600;
constexpr double kPixelsPerPoint = 2;

}  // namespace

std::optional<QByteArray> compilePDF(const QString& text, const RunelTemplate& templ) {
  PdfExportRequest request;
  request.source = text;
  request.rootPath = templ.scaffoldURL.toLocalFile();
  request.mainPath = templ.entrypoint;
  request.runelVersion = 0;  // the built-in compiler, whatever the documents use
  return compilePdfForExport(request);
}

std::optional<QByteArray> firstPagePng(const QByteArray& pdf) {
  // QBuffer takes an array it may change, hence the copy. Array and buffer are declared before the
  // document so that they outlive it, since it reads from them.
  QByteArray bytes = pdf;
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  QPdfDocument document;
  document.load(&device);
  if (document.error() != QPdfDocument::Error::None || document.pageCount() < 1) return std::nullopt;
  const QSizeF page = document.pagePointSize(0);
  if (!(page.width() > 0) || !(page.height() > 0)) return std::nullopt;
  // The width alone sets the scale: a page of 595 by 842 points gives 1200 by 1698 pixels.
  const double scale = kThumbnailPoints / page.width();
  const QSize pixels(int(std::lround(page.width() * scale * kPixelsPerPoint)),
                     int(std::lround(page.height() * scale * kPixelsPerPoint)));
  QImage image = document.render(0, pixels);
  if (image.isNull()) return std::nullopt;
  const int dotsPerMeter = int(std::lround(72 * kPixelsPerPoint / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) return std::nullopt;
  return png;
}

void renderThumbnail(const RunelTemplate& templ, std::function<void()> done) {
  auto finish = [done] {
    if (done) done();
  };
  QFile entry(templ.scaffoldURL.toLocalFile() + QLatin1Char('/') + templ.entrypoint);
  // On this path `done` runs before renderThumbnail() returns; otherwise it runs later, from the
  // event loop.
  if (!entry.open(QIODevice::ReadOnly)) return finish();
  const QString text = QString::fromUtf8(entry.readAll());
  // Captured by value, since the caller's objects may be gone when the work runs.
  QThreadPool::globalInstance()->start([templ, text, finish] {
    std::optional<QByteArray> pdf = compilePDF(text, templ);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [templ, pdf = std::move(pdf), finish] {
          std::optional<QByteArray> png = pdf ? firstPagePng(*pdf) : std::nullopt;
          if (png) {
            QSaveFile file(templ.url.toLocalFile() + QStringLiteral("/thumbnail.png"));
            // QSaveFile replaces the target only on commit(), so a short write leaves an earlier
            // picture as it was.
            if (file.open(QIODevice::WriteOnly) && file.write(*png) == png->size()) file.commit();
          }
          finish();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace TemplateStore
