// Datetime: a calendar date, a time of day, or both.
//
// A plain value of a few bytes; copy it freely and share it across threads. Two datetimes are equal
// when they have the same parts with the same fields.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/utils/hash.h"

namespace runel {

struct Date {
  int32_t year = 0;
  uint8_t month = 1;  // 1 to 12
  uint8_t day = 1;    // 1 to 31

  // Year, month and day in one 32-bit word; distinct for years within +-2^22.
  uint32_t packed() const { return (static_cast<uint32_t>(year) << 9) | (uint32_t{month} << 5) | day; }
  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

struct Time {
  uint8_t hour = 0;    // 0 to 23
  uint8_t minute = 0;  // 0 to 59
  uint8_t second = 0;  // 0 to 59

  uint64_t packed() const { return (uint64_t{hour} << 16) | (uint64_t{minute} << 8) | second; }
  friend bool operator==(const Time&, const Time&) = default;
  friend auto operator<=>(const Time&, const Time&) = default;
};

// TODO: construction, parsing, arithmetic and the text forms come with dates and times.
class Datetime {
 public:
  static Datetime date(Date d) { return Datetime(d, std::nullopt); }
  static Datetime time(Time t) { return Datetime(std::nullopt, t); }
  static Datetime datetime(Date d, Time t) { return Datetime(d, t); }

  const std::optional<Date>& date_part() const { return m_date; }
  const std::optional<Time>& time_part() const { return m_time; }

  // The kind (0 date, 1 time, 2 both) as a machine word, then the packed date and the packed time.
  template <class H>
  void hash(H& h) const {
    h.write_usize(m_date ? (m_time ? 2 : 0) : 1);
    if (m_date) h.write_u32(m_date->packed());
    if (m_time) h.write_u64(m_time->packed());
  }

  friend bool operator==(const Datetime&, const Datetime&) = default;

 private:
  Datetime(std::optional<Date> d, std::optional<Time> t) : m_date(d), m_time(t) {}

  std::optional<Date> m_date;
  std::optional<Time> m_time;
};

static_assert(sizeof(Datetime) <= 24);

// The value's debug text, as stored element fields print it.
std::string block_debug(const Datetime& datetime);

}  // namespace runel
