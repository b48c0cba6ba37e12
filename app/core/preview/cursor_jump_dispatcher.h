// CursorJumpDispatcher: turns caret positions into preview scrolls through the bridge. One lookup
// runs at a time, on the global thread pool; the requester keeps only its newest request in
// `pending`, so requests arriving during a lookup cost one more lookup in all. Every lookup that
// finds a position is delivered, on the main thread, before the waiting request starts. A lookup
// that ends after the dispatcher is gone is dropped. Fields main thread only.
#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "core/compile/cursor_jump.h"

struct PreviewSyncController;

class CursorJumpDispatcher : public QObject {
  Q_OBJECT
public:
  struct Request {
    qint64 offset = 0;
    quint32 version = 0;
  };
  using Completion = std::function<void(qint64 page, double x, double y)>;
  using Lookup = std::function<std::optional<CursorJump>(qint64 offset, quint32 version)>;

  // `lookup` runs off the main thread; the default asks the bridge.
  explicit CursorJumpDispatcher(Lookup lookup = {}, QObject* parent = nullptr);

  bool inFlight = false;
  std::optional<Request> pending;

  // Starts the pending request unless a lookup runs (it starts the request when it ends).
  void request(Completion completion);

  // Tests: the clock in seconds and where the slow-lookup line goes, as if "debug.editorLogs"
  // were on. Null restores the switch and the log.
  static void setSlowJumpLogForTesting(std::function<double()> clock, std::function<void(const QString&)> sink);

private:
  void finishJump(std::optional<CursorJump> result, Completion completion);

  Lookup lookup_;
};

// The project window's caret rule, after it has recorded the offset: while following, an edit,
// and any caret move with `syncOnCaretMove`, becomes the pending request, whose result goes to
// the sync controller's `scroll` when one is installed. `sync` must live as long as `dispatcher`.
void followCaret(CursorJumpDispatcher& dispatcher, PreviewSyncController* sync, qint64 offset, bool isEdit,
                 bool followCursor, bool syncOnCaretMove, quint32 version);
