/*
 * Brings one file at a time onto the surface, from the cache or through background work. A load
 * sets the current URL first; a decode or render then captures that URL, and its finish function
 * on the main thread compares the two before touching the surface. Bitmaps are decoded once, while
 * an SVG keeps its bytes so that a settled zoom can render it again. The paths that end a file's
 * first load meet in fireFirstRender, also on failure, so the host is not left waiting.
 */
#include "core/preview/media/media_image_pane_holder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kMinScale = 0.05;
constexpr double kMaxScale = 12;
constexpr double kScaleTolerance = 0.001;

QString nameOrQuestionMark(const QUrl& url) { return url.isEmpty() ? QStringLiteral("?") : url.fileName(); }

QString millisText(double ms) { return QString::number(ms, 'f', 1) + QStringLiteral("ms"); }

// Decided by the last suffix of the path, in either case, not by the file's content.
bool isSvg(const QUrl& url) { return QFileInfo(url.path()).suffix().toLower() == u"svg"; }

// Missing, zero, negative and NaN resolutions all become 72, so the divisions by it never meet a
// zero.
double resolutionOr72(const std::optional<double>& dpi) { return dpi && *dpi > 0 ? *dpi : 72.0; }

}  // namespace

std::optional<MediaEntry> decodeMediaImage(MediaImageSource* source) {
  if (source == nullptr) return std::nullopt;
  const int count = source->imageCount();
  if (count < 1) return std::nullopt;
  // Stays 0 when no image reports a usable size, so the first image is still tried.
  int best = 0;
  double bestArea = 0;
  for (int index = 0; index < count; ++index) {
    const std::optional<MediaImageSource::Properties> properties = source->properties(index);
    if (!properties || !properties->pixelWidth || !properties->pixelHeight) continue;
    // Multiplied as doubles, because the product of two 64-bit sides could overflow.
    const double area = double(*properties->pixelWidth) * double(*properties->pixelHeight);
    if (area > bestArea) {
      best = index;
      bestArea = area;
    }
  }
  MediaPictureRef thumbnail = source->thumbnail(best, kMediaMaxPixelSize);
  if (!thumbnail) return std::nullopt;
  const QSize pixels = thumbnail->pixelSize();
  MediaEntry entry{thumbnail, QSizeF(pixels), std::nullopt, 0};
  if (const std::optional<MediaImageSource::Properties> properties = source->properties(best)) {
    // The EXIF orientations 5 to 8 turn the picture by a quarter.
    const bool rotated = properties->orientation && *properties->orientation > 4;
    // The stored dimensions are used before the decoded ones, so a picture reduced to the pixel
    // limit keeps its full size in points.
    double width = properties->pixelWidth ? double(*properties->pixelWidth) : pixels.width();
    double height = properties->pixelHeight ? double(*properties->pixelHeight) : pixels.height();
    double dpiX = resolutionOr72(properties->dpiWidth);
    double dpiY = resolutionOr72(properties->dpiHeight);
    // Resolution turns with the sides: 3000 by 2000 pixels stored at 300 by 150 dots per inch with
    // orientation 6 give 960 by 720 points.
    if (rotated) {
      std::swap(width, height);
      std::swap(dpiX, dpiY);
    }
    entry.pointSize = QSizeF(width * 72 / dpiX, height * 72 / dpiY);
  }
  return entry;
}

MediaImagePaneHolder::MediaImagePaneHolder() : content_(contentCacheSize, QStringLiteral("media")) {}

MediaImagePaneHolder::~MediaImagePaneHolder() = default;

void MediaImagePaneHolder::setServices(MediaServices services) {
  services_ = std::make_unique<MediaServices>(std::move(services));
}

double MediaImagePaneHolder::millisSince(double t0) const { return (services_->clock() - t0) * 1000; }

MediaSurface* MediaImagePaneHolder::load(const QUrl& url, std::function<void()> onFirstRender) {
  onFirstRender_ = std::move(onFirstRender);
  if (!services_) return nullptr;
  if (!surface_) {
    surface_ = services_->makeSurface();
    // The token is captured weakly, since a strong copy would keep it alive after the holder and
    // defeat the test.
    std::weak_ptr<char> life = life_;
    surface_->onMagnificationSettled = [this, life](double scale) {
      if (life.lock()) renderSVG(scale);
    };
  }
  // The callback was already replaced above, so it is called if the first picture is still to come
  // and stays silent if that has been shown.
  if (currentURL_ == url) return surface_.get();
  const double t0 = services_->clock();
  // Must precede the work started below: renderSVG reads this URL, and results for another one are
  // not shown.
  currentURL_ = url;
  firedFirstRender_ = false;
  pendingScale_.reset();
  surface_->startNewFile();
  if (std::optional<MediaEntry> entry = content_.lookup(url)) {
    // The bytes and scale come back with the picture, so a warm SVG can be rendered again on zoom;
    // a cached bitmap has no bytes, which makes renderSVG do nothing.
    svgData_ = entry->svgData;
    lastRenderedScale_ = entry->renderedScale;
    surface_->setImage(entry->image, entry->pointSize);
    if (viewerCacheLogging())
      viewerCacheLog(QStringLiteral("📦 media present '") + url.fileName() + QStringLiteral("' WARM ") +
                     millisText(millisSince(t0)));
    fireFirstRender();
  } else if (!isSvg(url)) {
    svgData_.reset();
    lastRenderedScale_ = 0;
    viewerCacheLog(QStringLiteral("📦 media present '") + url.fileName() + QStringLiteral("' COLD — decoding in background"));
    decodeInBackground(url);
  } else {
    svgData_ = services_->readFile ? services_->readFile(url) : std::nullopt;
    // Zero means that no render of this file has succeeded. It lies below the smallest scale by
    // more than the tolerance, so the first render is not skipped, and finishRender takes it as
    // the sign to try the fallback.
    lastRenderedScale_ = 0;
    viewerCacheLog(QStringLiteral("📦 media present '") + url.fileName() +
                   QStringLiteral("' COLD — rendering SVG in background"));
    if (svgData_) {
      // The first render is at magnification 1, whatever fit the surface then applies.
      renderSVG(surface_->backingScale());
    } else {
      // Nothing to render: an empty view, and the switch that waits for a first picture goes on.
      surface_->setImage(nullptr, QSizeF(0, 0));
      fireFirstRender();
    }
  }
  return surface_.get();
}

void MediaImagePaneHolder::decodeInBackground(const QUrl& url) {
  const double t0 = services_->clock();
  std::weak_ptr<char> life = life_;
  // The background side copies what it needs and reads no field of the holder.
  services_->runInBackground([this, life, url, t0, open = services_->openImage, toMain = services_->runOnMain] {
    std::unique_ptr<MediaImageSource> source = open ? open(url) : nullptr;
    std::optional<MediaEntry> entry = decodeMediaImage(source.get());
    // Releases the source on the background thread, before the result is handed over.
    source.reset();
    toMain([this, life, url, t0, entry = std::move(entry)]() mutable {
      if (life.lock()) finishDecode(url, std::move(entry), t0);
    });
  });
}

void MediaImagePaneHolder::finishDecode(const QUrl& url, std::optional<MediaEntry> entry, double t0) {
  if (viewerCacheLogging())
    viewerCacheLog(QStringLiteral("📦 media decoded '") + url.fileName() + QStringLiteral("' ") +
                   millisText(millisSince(t0)) + (entry ? QString() : QStringLiteral(" (DECODE FAILED)")));
  // Cached before the URL is compared, so a decode that ends after a switch to another file still
  // makes the return to it warm.
  if (entry) content_.insert(*entry, url);
  if (url != currentURL_) return;
  if (entry)
    surface_->setImage(entry->image, entry->pointSize);
  else
    surface_->setImage(nullptr, QSizeF(0, 0));
  fireFirstRender();
}

// At most one render runs, and a newer scale replaces the waiting one: if 3 and then 4 arrive
// while 2 is being drawn, only 4 follows. The scale is clamped before it is stored or compared, so
// 20 and 15 both count as 12.
void MediaImagePaneHolder::renderSVG(double scale) {
  if (!services_) return;
  // Written so that NaN takes the lower bound.
  const double s = scale >= kMinScale ? std::min(scale, kMaxScale) : kMinScale;
  if (renderInFlight_) {
    pendingScale_ = s;
    return;
  }
  if (!svgData_ || std::abs(s - lastRenderedScale_) <= kScaleTolerance) return;
  renderInFlight_ = true;
  // The URL and bytes travel with the work, so the result can be matched to the file shown then
  // and cached with the bytes it was drawn from.
  const QUrl url = currentURL_;
  const QByteArray bytes = *svgData_;
  const double t0 = services_->clock();
  std::weak_ptr<char> life = life_;
  services_->runInBackground(
      [this, life, url, bytes, s, t0, rasterize = services_->rasterize, toMain = services_->runOnMain] {
        std::optional<MediaRendering> result = rasterize ? rasterize(bytes, s) : std::nullopt;
        toMain([this, life, url, bytes, s, t0, result = std::move(result)]() mutable {
          if (life.lock()) finishRender(url, bytes, s, t0, std::move(result));
        });
      });
}

void MediaImagePaneHolder::finishRender(const QUrl& url, const QByteArray& bytes, double scale, double t0,
                                        std::optional<MediaRendering> result) {
  // Cleared even for a dropped result, and before the waiting scale is taken up, which renderSVG
  // would otherwise only store again.
  renderInFlight_ = false;
  // A rendering without an image counts as a failure from here on.
  if (result && !result->image) result.reset();
  if (url != currentURL_) {
    viewerCacheLog(QStringLiteral("📦 media render for '") + nameOrQuestionMark(url) + QStringLiteral("' dropped (switched away)"));
  } else {
    if (viewerCacheLogging())
      viewerCacheLog(QStringLiteral("📦 media rendered '") + nameOrQuestionMark(url) + QStringLiteral("' scale=") +
                     QString::number(scale, 'f', 2) + QLatin1Char(' ') + millisText(millisSince(t0)) +
                     (result ? QString() : QStringLiteral(" (") + services_->rasterizerName + QStringLiteral(" FAILED)")));
    if (result) {
      // Recorded before the waiting scale is looked at, so a waiting scale equal to this one
      // starts no second render.
      lastRenderedScale_ = scale;
      surface_->setImage(result->image, result->naturalSize);
      if (!url.isEmpty()) content_.insert(MediaEntry{result->image, result->naturalSize, bytes, scale}, url);
      // If a later render fails, neither branch runs and the picture from the last successful
      // render stays on screen.
      fireFirstRender();
    } else if (lastRenderedScale_ == 0) {
      showFallbackImage();
      fireFirstRender();
    }
  }
  // A waiting scale belongs to the file shown now: a new load clears it before its first render.
  if (pendingScale_) {
    // Taken out before the call, so that the same scale is not found waiting again when the next
    // render ends.
    const double next = *pendingScale_;
    pendingScale_.reset();
    renderSVG(next);
  }
}

// The fallback is not cached and leaves the last scale at 0, so a later zoom tries the rasteriser
// again. When no fallback loads, the surface is left as it is.
void MediaImagePaneHolder::showFallbackImage() {
  if (currentURL_.isEmpty() || !services_->loadFallback) return;
  if (std::optional<MediaRendering> picture = services_->loadFallback(currentURL_); picture && picture->image)
    surface_->setImage(picture->image, picture->naturalSize);
}

void MediaImagePaneHolder::fireFirstRender() {
  if (firedFirstRender_) return;
  // Set before the callback runs: a load from inside it resets the flag for its own file, and
  // setting it afterwards would suppress that file's notice.
  firedFirstRender_ = true;
  if (onFirstRender_) {
    // The host may load another file from inside its callback.
    std::function<void()> callback = onFirstRender_;
    callback();
  }
}

// The cache and the current URL must move together, or loading the new path would count as a
// different file. A URL without a mapping stays as it is.
void MediaImagePaneHolder::remapURLs(const UrlMapping& mapping) {
  content_.remapKeys(mapping);
  if (!currentURL_.isEmpty())
    if (std::optional<QUrl> moved = mapping(currentURL_)) currentURL_ = *moved;
}
