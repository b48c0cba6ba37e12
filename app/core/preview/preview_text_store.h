// PreviewTextStore: the smooth preview's cache of page text models, each tagged with the page
// revision it was asked for. Loads run on the global thread pool, one at a time per page, and hand
// their model back by a queued call; a store that is gone by then drops it. Main thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>

#include "core/preview/page_text_model.h"

class PreviewTextStore : public QObject {
  Q_OBJECT
public:
  explicit PreviewTextStore(QObject* parent = nullptr);

  // Starts a background load unless the page is cached at `revision` or already loading; a
  // dropped request drops its completion too. The completion runs after a model was stored.
  void load(qsizetype page, quint64 revision, std::function<void()> completion = {});
  // The cached model of the page when it was loaded for `revision`, else null; valid until the
  // store next changes.
  const PageTextModel* cachedModel(qsizetype page, quint64 revision) const;
  // Empties the cache; loads in flight still store their results.
  void clearCache();

  bool isLoading(qsizetype page) const { return inFlight_.contains(page); }

private:
  struct Entry {
    quint64 revision;
    PageTextModel model;
  };
  void storeLoadedModel(qsizetype page, std::optional<PageTextModel> model, quint64 revision,
                        const std::function<void()>& completion);

  QHash<qsizetype, Entry> cache_;
  QSet<qsizetype> inFlight_;
};

// The model of a page from the bridge's current document, or none (any thread).
std::optional<PageTextModel> decodePageText(qsizetype page);
