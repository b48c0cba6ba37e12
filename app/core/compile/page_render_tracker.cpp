/*
 * Keeps the set of running renders and two lists of one-shot waiters, all under `lock`. A waiter
 * whose state already holds is posted at once; otherwise it is stored until track or finish
 * crosses between empty and non-empty. Since posting is queued, the state may have changed again
 * when the callback runs.
 */
#include "core/compile/page_render_tracker.h"

#include <QCoreApplication>

namespace {
void runOnMain(QList<std::function<void()>> callbacks) {
  if (callbacks.isEmpty()) return;
  // One queued call keeps the callbacks of one event together and in order.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [callbacks = std::move(callbacks)] {
        for (const auto& callback : callbacks) callback();
      },
      Qt::QueuedConnection);
}
}  // namespace

PageRenderTracker& PageRenderTracker::shared() {
  static PageRenderTracker tracker;
  return tracker;
}

void PageRenderTracker::track(quint64 render) {
  QList<std::function<void()>> ready;
  {
    QMutexLocker hold(&lock);
    const bool wasIdle = inFlight.isEmpty();
    inFlight.insert(render);
    if (wasIdle) ready.swap(busyWaiters_);
  }
  runOnMain(std::move(ready));
}

void PageRenderTracker::finish(quint64 render) {
  QList<std::function<void()>> ready;
  {
    QMutexLocker hold(&lock);
    // An unknown or already finished render must not release the idle waiters.
    if (!inFlight.remove(render)) return;
    if (inFlight.isEmpty()) ready.swap(idleWaiters_);
  }
  runOnMain(std::move(ready));
}

void PageRenderTracker::whenBusy(std::function<void()> callback) {
  QMutexLocker hold(&lock);
  if (inFlight.isEmpty()) {
    // Appended under the same lock as the check, so a track in between cannot be missed.
    busyWaiters_.append(std::move(callback));
    return;
  }
  hold.unlock();
  runOnMain({std::move(callback)});
}

void PageRenderTracker::whenIdle(std::function<void()> callback) {
  QMutexLocker hold(&lock);
  if (!inFlight.isEmpty()) {
    idleWaiters_.append(std::move(callback));
    return;
  }
  hold.unlock();
  runOnMain({std::move(callback)});
}
