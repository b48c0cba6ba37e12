// PDFPaneHolder: the one viewer of project PDF files in a project window, kept by its viewer
// cache. It keeps a ready viewer per recently shown file (warm loads), parses the others off the
// main thread (cold loads) under a load token so that a superseded parse is never shown, and tells
// its host once per load when the first pages are on screen. One container serves every file; the
// viewers, the parse and the queues are services the user interface installs before the first
// load; tests install fakes. Main thread only, except the services' background side.
#pragma once

#include <QSet>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

#include "core/preview/media/url_content_cache.h"

// A parsed document, opaque here. Made on a background thread, used on the main thread after.
class PDFFileDocument {
public:
  virtual ~PDFFileDocument() = default;
};

// A viewer showing one document. Shared: the cache and the container may both hold it.
class PDFFileViewer {
public:
  virtual ~PDFFileViewer() = default;
};
using PDFFileViewerRef = std::shared_ptr<PDFFileViewer>;

// The one view handed to every file view; holds at most one viewer.
class PDFFileContainer {
public:
  virtual ~PDFFileContainer() = default;
  // Replaces what the container shows; null empties it.
  virtual void show(PDFFileViewerRef viewer) = 0;
  virtual PDFFileViewer* shown() const = 0;
};

struct PDFFileServices {
  std::function<std::unique_ptr<PDFFileContainer>()> makeContainer;
  // Background thread: none when the file is no PDF, is encrypted or cannot be read.
  std::function<std::shared_ptr<PDFFileDocument>(const QUrl&)> openDocument;
  // Main thread: a viewer of `document`; `onPagesShown` is its first display of pages.
  std::function<PDFFileViewerRef(std::shared_ptr<PDFFileDocument> document,
                                 std::function<void(PDFFileViewer*)> onPagesShown)>
      makeViewer;
  std::function<void(std::function<void()>)> runInBackground;
  // From any thread: runs the closure on the main thread later.
  std::function<void(std::function<void()>)> runOnMain;
  std::function<double()> clock;  // seconds, monotonic
};

class PDFPaneHolder {
public:
  static constexpr int contentCacheSize = 8;

  PDFPaneHolder();
  ~PDFPaneHolder();
  PDFPaneHolder(const PDFPaneHolder&) = delete;
  PDFPaneHolder& operator=(const PDFPaneHolder&) = delete;

  bool hasServices() const { return services_ != nullptr; }
  void setServices(PDFFileServices services);

  // Shows `url` and returns the container (null without services). The callback replaces the
  // stored one; loading the current URL again does nothing else.
  PDFFileContainer* load(const QUrl& url, std::function<void()> onFirstRender);
  // After moves and renames: cached viewers and the current URL follow their files.
  void remapURLs(const UrlMapping& mapping);
  // Keeps the pinned files' viewers and the 8 most recent others.
  void pin(const QSet<QUrl>& urls) { views_.trim(urls); }
  // Whether a viewer of the unchanged file is cached (a stale one is dropped).
  bool hasWarmViewer(const QUrl& url) { return views_.lookup(url).has_value(); }

  const QUrl& currentURL() const { return currentURL_; }
  quint64 loadToken() const { return loadToken_; }
  // The current load has not called its first-render callback yet.
  bool firstRenderPending() const { return !firedFirstRender_; }
  PDFFileContainer* container() const { return container_.get(); }
  URLContentCache<PDFFileViewerRef>& views() { return views_; }

private:
  void finishParse(quint64 token, const QUrl& url, double t0, std::shared_ptr<PDFFileDocument> document);
  void pagesShown(PDFFileViewer* viewer);
  void fireFirstRender(quint64 token);
  double millisSince(double t0) const;

  std::unique_ptr<PDFFileServices> services_;
  std::unique_ptr<PDFFileContainer> container_;
  URLContentCache<PDFFileViewerRef> views_;
  QUrl currentURL_;
  quint64 loadToken_ = 0;
  bool firedFirstRender_ = true;
  std::function<void()> onFirstRender_;
  // The background side reads the newest token to skip a parse nobody waits for any more.
  std::shared_ptr<std::atomic<quint64>> latestToken_ = std::make_shared<std::atomic<quint64>>(0);
  // Deferred and background work holds this weakly and does nothing once the holder is gone.
  std::shared_ptr<char> life_ = std::make_shared<char>();
};
