#include "core/editor/main_stall_log.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "core/editor/editor_log.h"

namespace {

// A turn starts with the first event delivered after the dispatcher blocked or woke, and ends at
// its next aboutToBlock or awake. The dispatchers differ in where they signal: the glib one
// dispatches between aboutToBlock and the next awake, the Unix one runs posted events between
// awake and aboutToBlock, so neither pair of signals alone brackets the work.
class StallWatch final : public QObject {
public:
  StallWatch() { clock_.start(); }

  bool eventFilter(QObject*, QEvent*) override {
    if (!inTurn_) {
      inTurn_ = true;
      turnStart_ = clock_.nsecsElapsed();
    }
    return false;
  }

  void endTurn() {
    if (!inTurn_) return;
    inTurn_ = false;
    const double ms = double(clock_.nsecsElapsed() - turnStart_) / 1e6;
    if (ms > 40 && editorLogsOn()) editorLog(QString::asprintf("⏱ MAIN-STALL %.0fms (one busy runloop iteration)", ms));
  }

private:
  QElapsedTimer clock_;
  qint64 turnStart_ = 0;
  bool inTurn_ = false;
};

}  // namespace

void installMainStallLog() {
  static bool installed = false;
  QCoreApplication* app = QCoreApplication::instance();
  if (installed || !app || QThread::currentThread() != app->thread()) return;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
  if (!dispatcher) return;
  installed = true;
  // Lives as long as the application, which deletes it.
  auto* watch = new StallWatch;
  watch->setParent(app);
  app->installEventFilter(watch);
  QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, watch, [watch] { watch->endTurn(); });
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, watch, [watch] { watch->endTurn(); });
}
