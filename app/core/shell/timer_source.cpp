/*
 * Hands out single-shot timers through one replaceable process-wide source, with real QTimers as
 * the fallback.
 */
#include "core/shell/timer_source.h"

#include <QTimer>

namespace {

class QtTimerSource final : public TimerSource {
public:
  std::unique_ptr<QObject> singleShot(int ms, QObject* context, std::function<void()> fire) override {
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, context, std::move(fire));
    timer->start(ms);
    return timer;
  }
};

TimerSource* installed = nullptr;

}  // namespace

TimerSource& TimerSource::current() {
  static QtTimerSource real;
  return installed ? *installed : real;
}

TimerSource* TimerSource::install(TimerSource* source) {
  // Never null: with nothing installed it is the real source, so passing it back to install later
  // restores the same behaviour.
  TimerSource* previous = &current();
  installed = source;
  return previous;
}
