/*
 * Shows one PDF at a time in a single container, from a cached viewer if there is one, else
 * through a background parse that returns to the main thread. Each load of a new URL raises a
 * token, and finishParse and fireFirstRender ignore calls that carry an older one. A warm load
 * posts fireFirstRender itself; a cold one reaches it through finishParse and then pagesShown.
 * Posted work checks life_ before it touches the holder.
 */
#include "core/preview/viewers/pdf_pane_holder.h"

#include <utility>

namespace {

QString pdfMillisText(double ms) { return QString::number(ms, 'f', 1) + QStringLiteral("ms"); }

}  // namespace

PDFPaneHolder::PDFPaneHolder() : views_(contentCacheSize, QStringLiteral("pdf")) {}

PDFPaneHolder::~PDFPaneHolder() = default;

void PDFPaneHolder::setServices(PDFFileServices services) {
  services_ = std::make_unique<PDFFileServices>(std::move(services));
}

// The clock counts seconds: 12.5 against a start of 12.0 gives 500 ms.
double PDFPaneHolder::millisSince(double t0) const { return (services_->clock() - t0) * 1000; }

PDFFileContainer* PDFPaneHolder::load(const QUrl& url, std::function<void()> onFirstRender) {
  // Replaced before the early returns, so asking for the same URL during its parse changes who is
  // told at the end.
  onFirstRender_ = std::move(onFirstRender);
  if (!services_) return nullptr;
  if (!container_) container_ = services_->makeContainer();
  if (currentURL_ == url) return container_.get();
  const double t0 = services_->clock();
  // Set before the parse is done, so a repeated call meanwhile stops at the check above and does
  // not parse twice.
  currentURL_ = url;
  firedFirstRender_ = false;
  const quint64 token = ++loadToken_;
  // The atomic copy is the one the background thread may read; loadToken_ stays with the main
  // thread.
  latestToken_->store(token);
  std::weak_ptr<char> life = life_;
  if (std::optional<PDFFileViewerRef> viewer = views_.lookup(url)) {
    container_->show(*viewer);
    if (viewerCacheLogging())
      viewerCacheLog(QStringLiteral("📦 pdf present '") + url.fileName() + QStringLiteral("' WARM ") +
                     pdfMillisText(millisSince(t0)));
    // Posted, not called, so the host has the container back from load before its callback runs.
    services_->runOnMain([this, life, token] {
      if (life.lock()) fireFirstRender(token);
    });
    return container_.get();
  }
  // Takes the previous file's pages away while the new one is parsed.
  container_->show(nullptr);
  viewerCacheLog(QStringLiteral("📦 pdf present '") + url.fileName() + QStringLiteral("' COLD — parsing in background"));
  // The background side copies what it needs and reads no field of the holder.
  services_->runInBackground([this, life, url, t0, token, latest = latestToken_, open = services_->openDocument,
                              toMain = services_->runOnMain] {
    std::shared_ptr<PDFFileDocument> document;
    // A newer load started before this one got a thread: its result would be dropped anyway.
    if (latest->load() == token && open) document = open(url);
    toMain([this, life, url, t0, token, document] {
      if (life.lock()) finishParse(token, url, t0, document);
    });
  });
  return container_.get();
}

void PDFPaneHolder::finishParse(quint64 token, const QUrl& url, double t0, std::shared_ptr<PDFFileDocument> document) {
  if (token != loadToken_) return;
  if (viewerCacheLogging())
    viewerCacheLog(QStringLiteral("📦 pdf parsed '") + url.fileName() + QStringLiteral("' ") + pdfMillisText(millisSince(t0)) +
                   (document ? QString() : QStringLiteral(" (FAILED)")));
  if (!document) {
    // A file that cannot be shown still ends the host's wait, as does a missing viewer below.
    fireFirstRender(token);
    return;
  }
  viewerCacheLog(QStringLiteral("📦 pdf view created"));
  std::weak_ptr<char> life = life_;
  PDFFileViewerRef viewer = services_->makeViewer(std::move(document), [this, life](PDFFileViewer* shown) {
    if (life.lock()) pagesShown(shown);
  });
  if (!viewer) {
    fireFirstRender(token);
    return;
  }
  views_.insert(viewer, url);
  container_->show(viewer);
}

void PDFPaneHolder::pagesShown(PDFFileViewer* viewer) {
  // A cached viewer that is no longer the one shown must not end the wait for the current file.
  if (firedFirstRender_ || !container_ || container_->shown() != viewer) return;
  std::weak_ptr<char> life = life_;
  services_->runOnMain([this, life, token = loadToken_] {
    if (life.lock()) fireFirstRender(token);
  });
}

void PDFPaneHolder::fireFirstRender(quint64 token) {
  // A firing posted for an older load must not end the wait of a newer one.
  if (firedFirstRender_ || token != loadToken_) return;
  // Set before the callback: a load made inside it resets the flag for its own file, and setting
  // it afterwards would swallow that load's firing.
  firedFirstRender_ = true;
  if (onFirstRender_) {
    // The host may load another file from inside its callback.
    std::function<void()> callback = onFirstRender_;
    callback();
  }
}

void PDFPaneHolder::remapURLs(const UrlMapping& mapping) {
  // The cache and the current URL must move together, or the next load of the renamed file would
  // count as a new one. A URL the mapping has no answer for stays as it is.
  views_.remapKeys(mapping);
  if (!currentURL_.isEmpty())
    if (std::optional<QUrl> moved = mapping(currentURL_)) currentURL_ = *moved;
}
