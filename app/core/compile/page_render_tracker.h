// PageRenderTracker: the page renders in flight across the process, so that the switch freeze gate
// can wait for the preview to be busy or idle. Callbacks always run later on the main thread, in
// the order they were queued. track and finish are callable from any thread.
#pragma once

#include <QList>
#include <QMutex>
#include <QSet>
#include <functional>

class PageRenderTracker {
public:
  static PageRenderTracker& shared();

  void track(quint64 render);
  void finish(quint64 render);
  void whenBusy(std::function<void()> callback);
  void whenIdle(std::function<void()> callback);

  // Read by the freeze gate under the lock.
  QMutex lock;
  QSet<quint64> inFlight;

private:
  QList<std::function<void()>> busyWaiters_;
  QList<std::function<void()>> idleWaiters_;
};
