// MediaImagePaneHolder: the one image and SVG viewer of a project window, kept by its viewer cache.
// It keeps the pictures of recently shown files (warm loads), decodes the others off the main
// thread (cold loads), renders an SVG again once a zoom settles at another scale (one render at a
// time, the newest request waiting), and tells its host once per file when the first picture is on
// screen. The decoder, the rasteriser, the clock, the queues and the zoom surface are services the
// user interface installs before the first load; tests install fakes. Main thread only.
#pragma once

#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/preview/media/media_entry.h"
#include "core/preview/media/url_content_cache.h"

// An SVG drawn by the rasteriser: the bitmap and the drawing's own size in points.
struct MediaRendering {
  MediaPictureRef image;
  QSizeF naturalSize;
};

// The zoom controller as the holder drives it.
class MediaSurface {
public:
  virtual ~MediaSurface() = default;
  // A new file: fit mode, and no picture size, so the next picture counts as new.
  virtual void startNewFile() = 0;
  // Shows `image` (null: none) at `size` points.
  virtual void setImage(const MediaPictureRef& image, QSizeF size) = 0;
  // Device pixels per point: the window's, else the screen's, else 2.
  virtual double backingScale() const = 0;
  // Set by the holder: called with the settled magnification × backing scale.
  std::function<void(double)> onMagnificationSettled;
};

struct MediaServices {
  std::function<std::unique_ptr<MediaSurface>()> makeSurface;
  // Background thread.
  std::function<std::unique_ptr<MediaImageSource>(const QUrl&)> openImage;
  std::function<std::optional<MediaRendering>(const QByteArray&, double scale)> rasterize;
  // Main thread: the general loader for an SVG whose first render failed.
  std::function<std::optional<MediaRendering>(const QUrl&)> loadFallback;
  // Main thread: an SVG file's bytes; none when unreadable or too large.
  std::function<std::optional<QByteArray>(const QUrl&)> readFile;
  std::function<void(std::function<void()>)> runInBackground;
  // Called from the background: runs the closure on the main thread later.
  std::function<void(std::function<void()>)> runOnMain;
  std::function<double()> clock;  // seconds, monotonic
  QString rasterizerName = QStringLiteral("runel");
};

class MediaImagePaneHolder {
public:
  static constexpr int contentCacheSize = 8;
  static constexpr qint64 maxSvgBytes = qint64(64) << 20;

  MediaImagePaneHolder();
  ~MediaImagePaneHolder();
  MediaImagePaneHolder(const MediaImagePaneHolder&) = delete;
  MediaImagePaneHolder& operator=(const MediaImagePaneHolder&) = delete;

  bool hasServices() const { return services_ != nullptr; }
  void setServices(MediaServices services);

  // Shows `url` and returns the surface to embed (null without services). The callback replaces
  // the stored one; on a warm load it is called before this returns. Loading the current URL again
  // only replaces the callback.
  MediaSurface* load(const QUrl& url, std::function<void()> onFirstRender);
  // Renders the current SVG again at `scale` pixels per point (kept within 0.05 to 12).
  void renderSVG(double scale);
  // After moves and renames: cached entries and the current URL follow their files.
  void remapURLs(const UrlMapping& mapping);
  // Keeps the pinned files' pictures and the 8 most recent others.
  void pin(const QSet<QUrl>& urls) { content_.trim(urls); }
  // Whether a picture of the unchanged file is cached (a stale one is dropped).
  bool hasWarmEntry(const QUrl& url) { return content_.lookup(url).has_value(); }

  const QUrl& currentURL() const { return currentURL_; }
  // A first picture of the current file is still to come.
  bool firstRenderPending() const { return !firedFirstRender_; }
  MediaSurface* surface() const { return surface_.get(); }
  bool renderInFlight() const { return renderInFlight_; }
  std::optional<double> pendingScale() const { return pendingScale_; }
  double lastRenderedScale() const { return lastRenderedScale_; }
  URLContentCache<MediaEntry>& content() { return content_; }

private:
  void decodeInBackground(const QUrl& url);
  void finishDecode(const QUrl& url, std::optional<MediaEntry> entry, double t0);
  void finishRender(const QUrl& url, const QByteArray& bytes, double scale, double t0,
                    std::optional<MediaRendering> result);
  void showFallbackImage();
  void fireFirstRender();
  double millisSince(double t0) const;

  std::unique_ptr<MediaServices> services_;
  std::unique_ptr<MediaSurface> surface_;
  QUrl currentURL_;
  URLContentCache<MediaEntry> content_;
  std::optional<QByteArray> svgData_;
  std::function<void()> onFirstRender_;
  bool firedFirstRender_ = true;
  bool renderInFlight_ = false;
  std::optional<double> pendingScale_;
  double lastRenderedScale_ = 0;
  // Background work holds this weakly and hands its result back only while the holder lives.
  std::shared_ptr<char> life_ = std::make_shared<char>();
};
