#include "core/sidebar/outline_loader.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QThreadPool>

#include "core/compile/bridge_session.h"
#include "core/shell/timer_source.h"

using RunelBridge::OutlineEntry;

QList<OutlineEntry> loadOutlineEntries(const QString& text, quint64 owner) {
  {
    // The bridge holds one document for the whole process: only this window's counts.
    BridgeSession& session = BridgeSession::shared();
    QMutexLocker lock(&session.lock());
    if (session.ensureHolder(owner))
      if (std::optional<QList<OutlineEntry>> compiled = RunelBridge::documentOutline()) return *compiled;
  }
  if (text.isEmpty()) return {};
  return RunelBridge::headingOutline(text);
}

OutlineLoader::OutlineLoader(quint64 owner, Executor executor, QObject* parent)
    : QObject(parent), owner_(owner), executor_(std::move(executor)) {
  if (!executor_) executor_ = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
}

OutlineLoader::~OutlineLoader() = default;

void OutlineLoader::scheduleRecompute(const QString& text, bool isRunelFile, bool debounced) {
  debounce_.reset();
  const quint64 token = ++token_;
  if (!isRunelFile) {
    if (onEntries) onEntries({});
    return;
  }
  if (!debounced) {
    start(text, token);
    return;
  }
  // The spent handle stays until the next schedule replaces it: the timer runs this very closure.
  debounce_ = TimerSource::current().singleShot(debounceMs, this, [this, text, token] { start(text, token); });
}

void OutlineLoader::start(const QString& text, quint64 token) {
  const QPointer<OutlineLoader> self(this);
  const quint64 owner = owner_;
  executor_([self, text, token, owner] {
    QList<OutlineEntry> entries = loadOutlineEntries(text, owner);
    // Back on the main thread, where a closed window's loader is gone and drops the result.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, entries = std::move(entries), token]() mutable {
          if (self) self->finish(std::move(entries), token);
        },
        Qt::QueuedConnection);
  });
}

void OutlineLoader::finish(QList<OutlineEntry> entries, quint64 token) {
  if (token != token_) return;
  if (onEntries) onEntries(std::move(entries));
}
