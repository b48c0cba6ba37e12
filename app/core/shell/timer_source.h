// TimerSource: where every single-shot delay of the app comes from. The real source makes QTimers;
// tests install a fake that fires in fake time. Dropping the returned handle cancels the timer; a
// timer whose context object is gone never fires. Main thread only.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class TimerSource {
public:
  virtual ~TimerSource() = default;
  // Calls `fire` once after `ms` milliseconds on the main thread while the handle and `context` live.
  virtual std::unique_ptr<QObject> singleShot(int ms, QObject* context, std::function<void()> fire) = 0;

  static TimerSource& current();
  // Installs `source` (null: the real one again); returns the one in use before.
  static TimerSource* install(TimerSource* source);
};
