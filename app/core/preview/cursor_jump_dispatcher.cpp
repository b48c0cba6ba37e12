/*
 * Carries a caret offset to a worker and its page position back to the main thread. followCaret
 * overwrites the pending request and calls request, which hands it to the pool; the worker times
 * the lookup and posts the result to finishJump, which delivers it and calls request again for
 * whatever arrived meanwhile. The flag inFlight is set before the worker starts and cleared in
 * finishJump, which keeps lookups from overlapping. The clock and log sink are shared by the whole
 * process and read on workers, hence their mutex.
 */
#include "core/preview/cursor_jump_dispatcher.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QtDebug>
#include <limits>

#include "core/compile/uptime.h"
#include "core/editor/services/preview_sync_controller.h"
#include "core/shell/debug_flags.h"

namespace {

constexpr double kSlowJumpMs = 3.0;

// Both functions are called with the mutex held, and QMutex is not recursive, so neither may call
// setSlowJumpLogForTesting.
struct SlowJumpLog {
  QMutex mutex;
  std::function<double()> clock;
  std::function<void(const QString&)> sink;
};

SlowJumpLog& slowJumpLog() {
  static SlowJumpLog log;
  return log;
}

double seconds() {
  SlowJumpLog& log = slowJumpLog();
  QMutexLocker lock(&log.mutex);
  return log.clock ? log.clock() : uptimeMs() / 1000;
}

void logSlowJump(qint64 offset, double ms) {
  SlowJumpLog& log = slowJumpLog();
  QMutexLocker lock(&log.mutex);
  if (!log.sink && !DebugFlags::editorLogsEnabled()) return;
  if (!(ms > kSlowJumpMs)) return;
  const QString line = QStringLiteral("⏱ ⏱SEARCHNAV preview jumpFromCursor(bg) offset=%1 %2ms")
                           .arg(offset)
                           .arg(QString::asprintf("%.2f", ms));
  if (log.sink)
    log.sink(line);
  else
    qInfo().noquote() << line;
}

}  // namespace

CursorJumpDispatcher::CursorJumpDispatcher(Lookup lookup, QObject* parent)
    : QObject(parent), lookup_(lookup ? std::move(lookup) : Lookup(&jumpFromCursor)) {}

void CursorJumpDispatcher::setSlowJumpLogForTesting(std::function<double()> clock,
                                                    std::function<void(const QString&)> sink) {
  SlowJumpLog& log = slowJumpLog();
  QMutexLocker lock(&log.mutex);
  log.clock = std::move(clock);
  log.sink = std::move(sink);
}

void CursorJumpDispatcher::request(Completion completion) {
  if (inFlight || !pending) return;
  // Emptying the slot here lets a caret move during the lookup fill it again without disturbing
  // the request being served.
  const Request started = *pending;
  pending.reset();
  inFlight = true;
  QPointer<CursorJumpDispatcher> self(this);
  // The body touches only its captured values and the bridge.
  QThreadPool::globalInstance()->start([self, lookup = lookup_, started, completion = std::move(completion)] {
    const double t0 = seconds();
    // A negative offset skips the lookup but still goes through finishJump, without which inFlight
    // would stay set and block later requests.
    std::optional<CursorJump> result = started.offset < 0 ? std::nullopt : lookup(started.offset, started.version);
    logSlowJump(started.offset, (seconds() - t0) * 1000);
    // The application object is the context, so the worker can queue the closure without touching
    // a dispatcher that may be gone; the pointer is tested on the main thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result, completion] {
          if (self) self->finishJump(result, completion);
        },
        Qt::QueuedConnection);
  });
}

void CursorJumpDispatcher::finishJump(std::optional<CursorJump> result, Completion completion) {
  // Cleared before the completion, which may then call request itself; the call below finds that
  // lookup running and returns.
  inFlight = false;
  if (result && completion) completion(result->page, result->x, result->y);
  request(std::move(completion));
}

void followCaret(CursorJumpDispatcher& dispatcher, PreviewSyncController* sync, qint64 offset, bool isEdit,
                 bool followCursor, bool syncOnCaretMove, quint32 version) {
  if (!followCursor || (!isEdit && !syncOnCaretMove)) return;
  dispatcher.pending = CursorJumpDispatcher::Request{offset, version};
  dispatcher.request([sync](qint64 page, double x, double y) {
    // The upper bound keeps the narrowing to int from changing the page number.
    if (sync && sync->scroll && page >= 0 && page <= std::numeric_limits<int>::max()) sync->scroll(int(page), QPointF(x, y));
  });
}
