// Timers in fake time for the app's tests: installed while the object lives, advance() fires what
// falls due, earliest first, and time stands still otherwise. Main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/shell/timer_source.h"

namespace vorel_test {

class FakeTimers final : public TimerSource {
public:
  struct Timer : QObject {
    double due = 0;
    QPointer<QObject> context;
    std::function<void()> fire;
  };

  FakeTimers() { previous_ = TimerSource::install(this); }
  ~FakeTimers() override { TimerSource::install(previous_ == this ? nullptr : previous_); }

  std::unique_ptr<QObject> singleShot(int ms, QObject* context, std::function<void()> fire) override {
    auto timer = std::make_unique<Timer>();
    timer->due = now + ms;
    timer->context = context;
    timer->fire = std::move(fire);
    live_.push_back(timer.get());
    return timer;
  }

  void advance(double ms) {
    const double end = now + ms;
    for (;;) {
      QPointer<Timer> next;
      for (const QPointer<Timer>& timer : live_)
        if (timer && timer->due <= end && (!next || timer->due < next->due)) next = timer;
      if (!next) break;
      now = next->due;
      std::erase(live_, next);
      if (next->context) next->fire();
    }
    now = end;
  }

  double now = 0;

private:
  std::vector<QPointer<Timer>> live_;
  TimerSource* previous_;
};

}  // namespace vorel_test
