/*
 * Looks up models by exact URL in a small list, adds to it on demand and re-keys it when files
 * move, while one view is held beside them by a guarded pointer. Both are destroyed on the
 * application's thread, view first, whichever thread drops the holder.
 */
#include "core/bibliography/bib_pane_holder.h"

#include <QCoreApplication>
#include <QThread>

#include "core/bibliography/bib_pane_model.h"

BibPaneHolder::BibPaneHolder() = default;

BibPaneHolder::~BibPaneHolder() {
  // The view goes first: it observes the models.
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no event loop to hand the work to, so it is done here.
  if (!app || QThread::currentThread() == app->thread()) {
    delete view_.data();
    models_.clear();
    return;
  }
  // The queued call runs after the holder is gone, so it captures nothing of it. The shared
  // pointer keeps the lambda copyable although the models are not.
  auto models = std::make_shared<decltype(models_)>(std::move(models_));
  QPointer<QObject> view = view_;
  QMetaObject::invokeMethod(
      app,
      [view, models] {
        delete view.data();
        models->clear();
      },
      Qt::QueuedConnection);
}

BibPaneModel& BibPaneHolder::model(const QUrl& fileURL, Workspace& workspace) {
  if (BibPaneModel* found = existingModel(fileURL)) return *found;
  // Each model lives on the heap, so references handed out earlier survive the list's growth.
  models_.emplace_back(fileURL, std::make_unique<BibPaneModel>(fileURL, workspace));
  return *models_.back().second;
}

BibPaneModel* BibPaneHolder::existingModel(const QUrl& fileURL) const {
  for (const auto& [key, model] : models_)
    if (key == fileURL) return model.get();
  return nullptr;
}

void BibPaneHolder::remapURLs(const Mapping& mapping) {
  // Moved models are all taken out before one goes back in. Otherwise a swap of a and b would put
  // the first under b and then discard it or the other.
  std::vector<std::pair<QUrl, std::unique_ptr<BibPaneModel>>> moved;
  for (auto it = models_.begin(); it != models_.end();) {
    const std::optional<QUrl> to = mapping(it->first);
    if (!to || *to == it->first) {
      ++it;
      continue;
    }
    it->second->setURL(*to);
    moved.emplace_back(*to, std::move(it->second));
    it = models_.erase(it);
  }
  for (auto& [to, model] : moved) {
    // A model already under the new name gives way to the one that moved there.
    for (auto it = models_.begin(); it != models_.end(); ++it) {
      if (it->first != to) continue;
      // Destroys the displaced model, so pointers to it end here.
      models_.erase(it);
      break;
    }
    models_.emplace_back(to, std::move(model));
  }
  // The shown file is mapped on its own, since it need not have a model.
  if (!url.isEmpty())
    if (const std::optional<QUrl> to = mapping(url)) url = *to;
}

QString bibPaneReparentedLine(const QUrl& from, const QUrl& to) {
  return QStringLiteral("📦 bib pane re-parented (url '") + (from.isEmpty() ? QStringLiteral("nil") : from.fileName()) +
         QStringLiteral("' → '") + to.fileName() + QStringLiteral("')");
}

QString bibPaneCreatedLine(const QUrl& url) { return QStringLiteral("📦 bib pane created for '") + url.fileName() + u'\''; }
