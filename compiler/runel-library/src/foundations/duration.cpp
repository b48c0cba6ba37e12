#include "runel/library/foundations/duration.h"

#include <limits>

#include "runel/library/gen/foundations/duration.gen.h"

namespace runel {

namespace {

using i128 = __int128;

constexpr i128 kDurationNanosPerSecond = 1'000'000'000;
constexpr i128 kMaxNanos =
    static_cast<i128>(std::numeric_limits<int64_t>::max()) * kDurationNanosPerSecond + (kDurationNanosPerSecond - 1);

}  // namespace

MessageResult<Duration> Duration::construct(int64_t seconds, int64_t minutes, int64_t hours, int64_t days,
                                            int64_t weeks) {
  // Each product fits 128 bits; the total may not fit the 64-bit seconds, and is then refused
  // with "duration is too large" rather than clamped, since a silently shorter span would mislead.
  i128 total = i128{seconds} + i128{minutes} * 60 + i128{hours} * 3600 + i128{days} * 86400 + i128{weeks} * 604800;
  if (total > std::numeric_limits<int64_t>::max() || total < std::numeric_limits<int64_t>::min()) {
    return Err(SharedString("duration is too large"));
  }
  return Duration{static_cast<int64_t>(total), 0};
}

Duration Duration::from_nanos(i128 nanos) {
  if (nanos > kMaxNanos) nanos = kMaxNanos;
  if (nanos < -kMaxNanos) nanos = -kMaxNanos;
  // Truncating division gives both parts the sign of the whole.
  return Duration{static_cast<int64_t>(nanos / kDurationNanosPerSecond), static_cast<int32_t>(nanos % kDurationNanosPerSecond)};
}

Duration::Parts Duration::decompose() const {
  Parts parts{};
  int64_t rest = seconds;
  parts.weeks = rest / 604800;
  rest -= parts.weeks * 604800;
  parts.days = rest / 86400;
  rest -= parts.days * 86400;
  parts.hours = rest / 3600;
  rest -= parts.hours * 3600;
  parts.minutes = rest / 60;
  parts.seconds = rest - parts.minutes * 60;
  return parts;
}

namespace duration_value {

MessageResult<Duration> construct(int64_t seconds, int64_t minutes, int64_t hours, int64_t days, int64_t weeks) {
  return Duration::construct(seconds, minutes, hours, days, weeks);
}

double seconds(Duration self_) { return self_.as_seconds(); }
double minutes(Duration self_) { return self_.as_seconds() / 60; }
double hours(Duration self_) { return self_.as_seconds() / 3600; }
double days(Duration self_) { return self_.as_seconds() / 86400; }
double weeks(Duration self_) { return self_.as_seconds() / 604800; }

}  // namespace duration_value

}  // namespace runel
