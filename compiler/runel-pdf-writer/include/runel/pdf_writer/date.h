// Date: a date as the writer records it, with an optional time and offset. A plain value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace runel::pdf_writer {

// A creation or modification date; the time and the offset are optional.
struct Date {
  uint16_t year = 0;
  uint8_t month = 1;
  uint8_t day = 1;
  // Hour, minute, second.
  std::optional<std::array<uint8_t, 3>> time;
  // Hours and minutes from UTC.
  std::optional<std::pair<int8_t, int8_t>> offset;
};

}  // namespace runel::pdf_writer
