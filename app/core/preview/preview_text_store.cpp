/*
 * Fetches page text as JSON from the bridge and decodes it on a pool thread, then returns to the
 * main thread to store it. The cache and the in-flight set are touched only there, so neither
 * needs a lock. A page stays marked in flight from load() until storeLoadedModel() runs.
 */
#include "core/preview/preview_text_store.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "core/compile/bridge_api.h"

PreviewTextStore::PreviewTextStore(QObject* parent) : QObject(parent) {}

std::optional<PageTextModel> decodePageText(qsizetype page) {
  if (page < 0) return std::nullopt;
  const BridgeApi& api = BridgeApi::current();
  char* text = api.pageTextJson(size_t(page));
  if (!text) return std::nullopt;
  // Invalid UTF-8 becomes replacement characters before the JSON reader sees it.
  const QByteArray json = QString::fromUtf8(text).toUtf8();
  // The bridge's string is handed back only after its bytes were copied into `json`.
  api.freeString(text);
  return decodePageTextModel(json);
}

void PreviewTextStore::load(qsizetype page, quint64 revision, std::function<void()> completion) {
  const auto cached = cache_.constFind(page);
  if (cached != cache_.constEnd() && cached->revision == revision) return;
  // In-flight loads are keyed by page alone: while revision 7 loads, a request for revision 8 is
  // dropped and has to be made again.
  if (inFlight_.contains(page)) return;
  inFlight_.insert(page);
  // The guard is only read on the main thread; the queued call goes through the application
  // object, which outlives every store.
  QPointer<PreviewTextStore> guard(this);
  QThreadPool::globalInstance()->start([guard, page, revision, completion = std::move(completion)]() mutable {
    std::optional<PageTextModel> model = decodePageText(page);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard = std::move(guard), page, revision, model = std::move(model),
         completion = std::move(completion)]() mutable {
          if (guard) guard->storeLoadedModel(page, std::move(model), revision, completion);
        },
        Qt::QueuedConnection);
  });
}

void PreviewTextStore::storeLoadedModel(qsizetype page, std::optional<PageTextModel> model, quint64 revision,
                                        const std::function<void()>& completion) {
  // Unmarked before the result is examined, so a failed page can be requested again, and so the
  // completion may itself call load() for this page.
  inFlight_.remove(page);
  if (!model) return;
  cache_.insert(page, Entry{revision, std::move(*model)});
  if (completion) completion();
}

const PageTextModel* PreviewTextStore::cachedModel(qsizetype page, quint64 revision) const {
  const auto cached = cache_.constFind(page);
  if (cached == cache_.constEnd() || cached->revision != revision) return nullptr;
  return &cached->model;
}

void PreviewTextStore::clearCache() { cache_.clear(); }
