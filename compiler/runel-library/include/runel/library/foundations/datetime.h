// Datetime: a calendar date, a time of day, or both; and TodayOffset, the shift that `today`
// applies to the current UTC time.
//
// A plain value of a few bytes; copy it freely and share it across threads. Dates are proleptic
// Gregorian with years -9999 to 9999; a date-only value holds no hidden midnight and a time-only
// value no hidden day. Two datetimes are equal when they are of the same kind with equal parts.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/str.h"
#include "runel/utils/hash.h"

namespace runel {

struct Engine;
class Dict;
struct DisplayPattern;

struct Date {
  int32_t year = 0;
  uint8_t month = 1;  // 1 to 12
  uint8_t day = 1;    // 1 to 31

  // The day of the year, 1 to 366.
  uint16_t ordinal() const;
  // Monday 1 to Sunday 7.
  uint8_t weekday() const;
  // Year and day of the year in one 32-bit word.
  uint32_t packed() const { return (static_cast<uint32_t>(year) << 9) | ordinal(); }
  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

struct Time {
  uint8_t hour = 0;         // 0 to 23
  uint8_t minute = 0;       // 0 to 59
  uint8_t second = 0;       // 0 to 59
  uint32_t nanosecond = 0;  // 0 to 999,999,999; non-zero only after duration arithmetic

  uint64_t packed() const {
    return (uint64_t{hour} << 48) | (uint64_t{minute} << 40) | (uint64_t{second} << 32) | nanosecond;
  }
  friend bool operator==(const Time&, const Time&) = default;
  friend auto operator<=>(const Time&, const Time&) = default;
};

// What `today` adds to the current UTC time; absent, the local offset applies.
struct TodayOffset {
  Duration duration;
  friend bool operator==(const TodayOffset&, const TodayOffset&) = default;
};

class Datetime {
 public:
  enum class Kind : uint8_t { Date = 0, Time = 1, Datetime = 2 };

  static Datetime date(Date d) { return Datetime(d, std::nullopt); }
  static Datetime time(Time t) { return Datetime(std::nullopt, t); }
  static Datetime datetime(Date d, Time t) { return Datetime(d, t); }

  // The time is checked first, then the date; each group is all given, none given, or incomplete.
  static HintedResult<Datetime> construct(std::optional<int32_t> year, std::optional<uint8_t> month,
                                          std::optional<uint8_t> day, std::optional<uint8_t> hour,
                                          std::optional<uint8_t> minute, std::optional<uint8_t> second);
  // The date when it exists in the calendar within the years -9999 to 9999.
  static std::optional<Datetime> from_ymd(int32_t year, uint8_t month, uint8_t day);
  // Today's date as the engine's world tells it: the only place the library asks the world for it.
  static MessageResult<Datetime> today(const Engine& engine, std::optional<TodayOffset> offset);
  // A TOML date, time or date-and-time: a dictionary whose one entry is the date text under the
  // key "$__toml_private_datetime"; none for every other dictionary.
  static std::optional<Datetime> from_toml_dict(const Dict& dict);

  Kind kind() const { return m_date ? (m_time ? Kind::Datetime : Kind::Date) : Kind::Time; }
  // "date", "time" or "datetime", as messages name the kinds.
  std::string_view kind_name() const;
  const std::optional<Date>& date_part() const { return m_date; }
  const std::optional<Time>& time_part() const { return m_time; }

  std::optional<int64_t> year() const;
  std::optional<int64_t> month() const;
  std::optional<int64_t> weekday() const;
  std::optional<int64_t> day() const;
  std::optional<int64_t> hour() const;
  std::optional<int64_t> minute() const;
  std::optional<int64_t> second() const;
  std::optional<int64_t> ordinal() const;

  // Written with the kind's default format when `pattern` is null.
  MessageResult<Str> display(const DisplayPattern* pattern) const;

  // Moved by a duration: a time wraps around midnight; a date becomes a date-and-time unless the
  // result falls on midnight. Fails past the years -9999 to 9999.
  MessageResult<Datetime> add(const Duration& duration) const;
  MessageResult<Datetime> sub(const Duration& duration) const;
  // The duration from `other` to this value, of the same kind.
  MessageResult<Duration> sub(const Datetime& other) const;

  // datetime(year: 2024, month: 3, day: 9)
  SharedString repr() const;

  // The kind (0 date, 1 time, 2 both) as a machine word, then the packed date and the packed time.
  template <class H>
  void hash(H& h) const {
    h.write_usize(static_cast<size_t>(kind()));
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
