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

  void hash(StableHasher& h) const {
    h.write_i32(year);
    h.write_u8(month);
    h.write_u8(day);
  }
  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

struct Time {
  uint8_t hour = 0;    // 0 to 23
  uint8_t minute = 0;  // 0 to 59
  uint8_t second = 0;  // 0 to 59

  void hash(StableHasher& h) const {
    h.write_u8(hour);
    h.write_u8(minute);
    h.write_u8(second);
  }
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

  void hash(StableHasher& h) const {
    stable_hash(h, m_date);
    stable_hash(h, m_time);
  }

  friend bool operator==(const Datetime&, const Datetime&) = default;

 private:
  Datetime(std::optional<Date> d, std::optional<Time> t) : m_date(d), m_time(t) {}

  std::optional<Date> m_date;
  std::optional<Time> m_time;
};

static_assert(sizeof(Datetime) <= 24);

}  // namespace runel
