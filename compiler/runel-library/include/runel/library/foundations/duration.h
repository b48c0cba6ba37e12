// Duration: a span of time, whole seconds and nanoseconds (both signed, of one sign).
//
// A plain 16-byte value; copy it freely and share it across threads.
#pragma once

#include <cstdint>

#include "runel/library/diag.h"
#include "runel/utils/hash.h"

namespace runel {

struct Duration {
  int64_t seconds = 0;
  int32_t nanoseconds = 0;

  // The sum of the units in seconds; fails when it leaves the 64-bit count of seconds.
  static MessageResult<Duration> construct(int64_t seconds, int64_t minutes, int64_t hours, int64_t days,
                                           int64_t weeks);
  // A count of nanoseconds, clamped to what a duration holds.
  static Duration from_nanos(__int128 nanos);

  __int128 total_nanos() const { return static_cast<__int128>(seconds) * 1'000'000'000 + nanoseconds; }
  // Seconds with the part of a second as the fraction.
  double as_seconds() const { return static_cast<double>(seconds) + nanoseconds / 1e9; }

  // The whole seconds split into units, largest first, each with the duration's sign.
  struct Parts {
    int64_t weeks, days, hours, minutes, seconds;
    friend bool operator==(const Parts&, const Parts&) = default;
  };
  Parts decompose() const;

  template <class H>
  void hash(H& h) const {
    h.write_i64(seconds);
    h.write_i32(nanoseconds);
  }

  friend bool operator==(const Duration&, const Duration&) = default;
  friend auto operator<=>(const Duration&, const Duration&) = default;
};

}  // namespace runel
