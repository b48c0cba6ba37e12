// Duration: a span of time, whole seconds and nanoseconds (both signed, of one sign).
//
// A plain 16-byte value; copy it freely and share it across threads.
#pragma once

#include <cstdint>

#include "runel/utils/hash.h"

namespace runel {

struct Duration {
  int64_t seconds = 0;
  int32_t nanoseconds = 0;

  template <class H>
  void hash(H& h) const {
    h.write_i64(seconds);
    h.write_i32(nanoseconds);
  }

  friend bool operator==(const Duration&, const Duration&) = default;
  friend auto operator<=>(const Duration&, const Duration&) = default;
};

}  // namespace runel
