/*
 * Supplies the callbacks through which the workspace's media holder reads, decodes and schedules
 * work, and embeds the holder's surface as a widget. The first showMediaImage() call installs
 * them, and later calls go straight to load(). The two SVG file helpers report refused input as
 * nullopt.
 */
#include "ui/preview/media/media_image_view.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QThreadPool>

#include "core/compile/uptime.h"
#include "core/workspace/workspace.h"
#include "render/preview/media/qt_media_image_source.h"
#include "render/preview/media/qt_media_picture.h"
#include "render/preview/media/svg_rasterizer.h"
#include "ui/preview/media/media_zoom_controller.h"

namespace {

std::optional<QByteArray> readSvgFile(const QUrl& url) {
  QFile file(url.toLocalFile());
  if (!file.open(QIODevice::ReadOnly) || file.size() > MediaImagePaneHolder::maxSvgBytes) return std::nullopt;
  // Asks for one byte more than the limit, so a file that grew after the size check is refused
  // here and not silently cut short.
  QByteArray bytes = file.read(MediaImagePaneHolder::maxSvgBytes + 1);
  if (bytes.size() > MediaImagePaneHolder::maxSvgBytes) return std::nullopt;
  return bytes;
}

// Qt's own SVG renderer at the drawing's default size, for what the bridge could not draw.
std::optional<MediaRendering> loadSvgFallback(const QUrl& url) {
  QSvgRenderer renderer(url.toLocalFile());
  const QSize size = renderer.defaultSize();
  if (!renderer.isValid() || size.isEmpty() || size.width() > kMediaMaxPixelSize || size.height() > kMediaMaxPixelSize)
    return std::nullopt;
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  // A new QImage holds uninitialised pixels, and the drawing need not cover all of them.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  // The painter must let go of the image before it is moved into the picture.
  painter.end();
  return MediaRendering{QtMediaPicture::make(std::move(image)), QSizeF(size)};
}

}  // namespace

MediaServices realMediaServices() {
  MediaServices services;
  services.makeSurface = [] { return std::make_unique<MediaZoomController>(); };
  services.openImage = [dpm = defaultImageDotsPerMeter()](const QUrl& url) {
    return openQtImageSource(url.toLocalFile(), dpm);
  };
  services.rasterize = [](const QByteArray& bytes, double scale) -> std::optional<MediaRendering> {
    std::optional<RunelBridge::RasterizedSVG> drawn = RunelBridge::rasterizeSVG(bytes, scale);
    if (!drawn) return std::nullopt;
    return MediaRendering{QtMediaPicture::make(std::move(drawn->image)), QSizeF(drawn->naturalWidth, drawn->naturalHeight)};
  };
  services.loadFallback = loadSvgFallback;
  services.readFile = readSvgFile;
  services.runInBackground = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
  // Queued, so the work runs on a later turn of the event loop even when the caller is already on
  // the application's thread.
  services.runOnMain = [](std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
  };
  services.clock = [] { return uptimeMs() / 1000; };
  return services;
}

QWidget* showMediaImage(Workspace& workspace, const QUrl& url, std::function<void()> onFirstRender) {
  MediaImagePaneHolder& holder = workspace.viewerCache.media;
  if (!holder.hasServices()) holder.setServices(realMediaServices());
  MediaSurface* surface = holder.load(url, std::move(onFirstRender));
  // A surface of another kind gives a null widget.
  auto* controller = dynamic_cast<MediaZoomController*>(surface);
  return controller ? controller->scrollView() : nullptr;
}
