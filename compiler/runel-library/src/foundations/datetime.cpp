/*
 * Implements dates, times and values that hold both: building them from arguments or a TOML dict,
 * shifting them by durations, subtracting, displaying, and the functions the language calls.
 * Arithmetic turns a value into 128-bit nanoseconds, splits the sum into a day and a rest, and
 * turns these back into calendar fields through std::chrono. Dates from arguments or text pass
 * `from_ymd`, which checks the year range and that the day exists; shifted dates are checked by
 * their day number instead. Display passes a parsed pattern to the formatter and words its
 * failures as messages.
 */
#include "runel/library/foundations/datetime.h"

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/world.h"
#include "runel/library/foundations/datetime_args.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/gen/foundations/datetime.gen.h"

namespace runel {

namespace {

namespace chr = std::chrono;
using i128 = __int128;

// The year range must stay within what std::chrono::year can hold, -32767 to 32767.
constexpr int32_t kMinYear = -9999;
constexpr int32_t kMaxYear = 9999;
constexpr i128 kNanosPerSecond = 1'000'000'000;
constexpr i128 kNanosPerDay = 86'400 * kNanosPerSecond;

// Checks nothing: 30 February passes through as it is, and the caller has to ask `ok()`.
chr::year_month_day civil(const Date& d) {
  return chr::year_month_day(chr::year(d.year), chr::month(d.month), chr::day(d.day));
}

// Days since 1970-01-01.
int64_t day_number(const Date& d) { return chr::sys_days(civil(d)).time_since_epoch().count(); }

// `day` must lie within the calendar's range; `shift` tests it against the two limits below before
// it calls this.
Date date_of_day(int64_t day) {
  chr::year_month_day ymd{chr::sys_days(chr::days(day))};
  return Date{static_cast<int>(ymd.year()), static_cast<uint8_t>(static_cast<unsigned>(ymd.month())),
              static_cast<uint8_t>(static_cast<unsigned>(ymd.day()))};
}

// The first and last allowed day as day numbers, -4371587 and 2932896, so that a result can be
// tested before it becomes a calendar date.
const int64_t kMinDay = day_number(Date{kMinYear, 1, 1});
const int64_t kMaxDay = day_number(Date{kMaxYear, 12, 31});

i128 nanos_of_day(const Time& t) {
  // 01:02:03 gives 3600 + 120 + 3 = 3723 seconds, which are then scaled to nanoseconds.
  return (i128{t.hour} * 3600 + i128{t.minute} * 60 + t.second) * kNanosPerSecond + t.nanosecond;
}

// `nanos` within one day.
Time time_of_nanos(i128 nanos) {
  // The reverse of `nanos_of_day`: 3723 seconds give hour 1, minute 62 % 60 = 2 and second 3. A
  // negative input or one of a day or more would give an hour outside 0 to 23, so callers pass the
  // remainder of a flooring division.
  auto seconds = static_cast<int64_t>(nanos / kNanosPerSecond);
  return Time{static_cast<uint8_t>(seconds / 3600), static_cast<uint8_t>(seconds / 60 % 60),
              static_cast<uint8_t>(seconds % 60), static_cast<uint32_t>(nanos % kNanosPerSecond)};
}

// Flooring division and its remainder, so that times before midnight land on the day before.
std::pair<i128, i128> div_floor(i128 a, i128 b) {
  // C++ division rounds toward zero and leaves a negative remainder. With a day of 24 hours, -1
  // hour gives 0 rest -1, which the correction turns into day -1 rest 23 hours. This holds for a
  // positive `b`.
  i128 q = a / b, r = a % b;
  if (r < 0) {
    q -= 1;
    r += b;
  }
  return {q, r};
}

// The value as nanoseconds: from the epoch day for dates, from midnight for times.
i128 instant(const Datetime& value) {
  // A date without a time counts as its midnight, so dates and full datetimes share one scale.
  i128 nanos = 0;
  if (value.date_part()) nanos += i128{day_number(*value.date_part())} * kNanosPerDay;
  if (value.time_part()) nanos += nanos_of_day(*value.time_part());
  return nanos;
}

MessageResult<Datetime> shift(const Datetime& value, i128 delta) {
  // A bare time wraps around midnight, because the day count is dropped: 23:00 plus 2 hours is 25
  // hours, whose remainder is 01:00. It therefore cannot leave the range.
  if (value.kind() == Datetime::Kind::Time) {
    return Datetime::time(time_of_nanos(div_floor(nanos_of_day(*value.time_part()) + delta, kNanosPerDay).second));
  }
  auto [day, rest] = div_floor(instant(value) + delta, kNanosPerDay);
  // Also keeps huge durations (up to 2^63 seconds) from reaching the calendar.
  if (day < kMinDay || day > kMaxDay) return Err(SharedString("the result is outside the years -9999 to 9999"));
  // The range test above has bounded `day`, so narrowing it to 64 bits loses nothing.
  Date date = date_of_day(static_cast<int64_t>(day));
  // A date moved by whole days stays a date, and any rest makes it a datetime: 2024-01-01 plus 36
  // hours is 2024-01-02 12:00:00. A value that had a time keeps it, even at midnight.
  if (value.kind() == Datetime::Kind::Date && rest == 0) return Datetime::date(date);
  return Datetime::datetime(date, time_of_nanos(rest));
}

// "add the `month` argument to get a valid date": the names of `group` not given.
SharedString missing_hint(std::initializer_list<std::pair<std::string_view, bool>> group, std::string_view what) {
  std::vector<std::string_view> missing;
  for (auto [name, given] : group) {
    if (!given) missing.push_back(name);
  }
  std::string list;
  for (size_t i = 0; i < missing.size(); i++) {
    // Two names are joined as "a and b" and three as "a, b, and c": with two, the separator is a
    // space and the "and " that follows completes it.
    if (i > 0) list += missing.size() > 2 ? ", " : " ";
    if (i > 0 && i + 1 == missing.size()) list += "and ";
    list += fmt::format("`{}`", missing[i]);
  }
  return SharedString(
      fmt::format("add the {} argument{} to get a valid {}", list, missing.size() > 1 ? "s" : "", what));
}

// The patterns are parsed once, on first use, and shared afterwards. Their results are released
// without a test for errors, so a changed pattern must still parse.
const FormatItems& default_items(Datetime::Kind kind) {
  static const FormatItems kDate = parse_format_description("[year]-[month]-[day]").release_value();
  static const FormatItems kTime = parse_format_description("[hour]:[minute]:[second]").release_value();
  static const FormatItems kBoth =
      parse_format_description("[year]-[month]-[day] [hour]:[minute]:[second]").release_value();
  switch (kind) {
    case Datetime::Kind::Date: return kDate;
    case Datetime::Kind::Time: return kTime;
    case Datetime::Kind::Datetime: break;
  }
  return kBoth;
}

// The unsigned decimal of `width` digits at `at`.
std::optional<int> digits(std::string_view text, size_t at, size_t width) {
  // Callers rely on this bound: once the last group of digits has parsed, every earlier position
  // of the text exists too.
  if (at + width > text.size()) return std::nullopt;
  int n = 0;
  for (size_t i = at; i < at + width; i++) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// "1979-05-27" at the text's start.
std::optional<Date> toml_date(std::string_view text) {
  std::optional<int> y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
  // The digit tests stand first for a reason: a parsed day means at least ten characters, so
  // indexes 4 and 7 can be read.
  if (!y || !m || !d || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Two digits reach 99 at most, so the casts keep the value, and `from_ymd` turns down month 13
  // or 30 February.
  std::optional<Datetime> date = Datetime::from_ymd(*y, static_cast<uint8_t>(*m), static_cast<uint8_t>(*d));
  if (!date) return std::nullopt;
  return date->date_part();
}

// "07:32:00" at `at`.
std::optional<Time> toml_time(std::string_view text, size_t at) {
  std::optional<int> h = digits(text, at, 2), m = digits(text, at + 3, 2), s = digits(text, at + 6, 2);
  // As with the date, parsed seconds prove that both colon positions exist.
  if (!h || !m || !s || text[at + 2] != ':' || text[at + 5] != ':') return std::nullopt;
  // Refuses 24:00:00 and the leap second 60.
  if (*h >= 24 || *m >= 60 || *s >= 60) return std::nullopt;
  return Time{static_cast<uint8_t>(*h), static_cast<uint8_t>(*m), static_cast<uint8_t>(*s)};
}

}  // namespace

uint16_t Date::ordinal() const {
  // One is added because 1 January is day 1, not 0. 1 March is day 60, or 61 in a leap year.
  chr::sys_days start{chr::year(year) / chr::January / 1};
  return static_cast<uint16_t>((chr::sys_days(civil(*this)) - start).count() + 1);
}

// ISO numbering, Monday 1 to Sunday 7. The week formulas and the name lookup of the formatter
// depend on it.
uint8_t Date::weekday() const { return static_cast<uint8_t>(chr::weekday(chr::sys_days(civil(*this))).iso_encoding()); }

HintedResult<Datetime> Datetime::construct(std::optional<int32_t> year, std::optional<uint8_t> month,
                                           std::optional<uint8_t> day, std::optional<uint8_t> hour,
                                           std::optional<uint8_t> minute, std::optional<uint8_t> second) {
  std::optional<Time> time;
  // Each part is all or nothing. Three arguments make the part, none leaves it out, and one or two
  // are an error whose hint names the rest: hour and second alone ask for `minute`.
  if (hour && minute && second) {
    if (*hour >= 24 || *minute >= 60 || *second >= 60) return Err(HintedString(SharedString("time is invalid")));
    time = Time{*hour, *minute, *second};
  } else if (hour || minute || second) {
    return Err(HintedString(SharedString("time is incomplete"))
                   .and_hint(missing_hint({{"hour", bool(hour)}, {"minute", bool(minute)}, {"second", bool(second)}},
                                          "time")));
  }

  std::optional<Date> date;
  if (year && month && day) {
    std::optional<Datetime> valid = from_ymd(*year, *month, *day);
    if (!valid) return Err(HintedString(SharedString("date is invalid")));
    date = valid->date_part();
  } else if (year || month || day) {
    return Err(HintedString(SharedString("date is incomplete"))
                   .and_hint(missing_hint({{"year", bool(year)}, {"month", bool(month)}, {"day", bool(day)}}, "date")));
  }

  if (date && time) return datetime(*date, *time);
  if (date) return Datetime::date(*date);
  if (time) return Datetime::time(*time);
  // Reached when no argument was given at all, so each hint lists all three names of its part.
  return Err(HintedString(SharedString("at least one of date or time must be fully specified"))
                 .and_hint(missing_hint({{"hour", false}, {"minute", false}, {"second", false}}, "time"))
                 .and_hint(missing_hint({{"year", false}, {"month", false}, {"day", false}}, "date")));
}

std::optional<Datetime> Datetime::from_ymd(int32_t year, uint8_t month, uint8_t day) {
  // Must come before the calendar check, since std::chrono::year cannot represent every int32_t
  // and an extreme year might turn into a valid one.
  if (year < kMinYear || year > kMaxYear) return std::nullopt;
  Date date{year, month, day};
  // Turns down months outside 1 to 12 and days the month does not have, such as 29 February 2023.
  if (!civil(date).ok()) return std::nullopt;
  return Datetime::date(date);
}

MessageResult<Datetime> Datetime::today(const Engine& engine, std::optional<TodayOffset> offset) {
  std::optional<Datetime> answer;
  if (engine.world) answer = engine.world->today(offset);
  // An engine without a world and a world that knows no date end in the same error.
  if (!answer) return Err(SharedString("unable to get the current date"));
  return *answer;
}

std::optional<Datetime> Datetime::from_toml_dict(const Dict& dict) {
  // The marker key must be the only one, so a dict with further entries is not taken for a
  // datetime.
  if (dict.size() != 1) return std::nullopt;
  const Value* entry = dict.get("$__toml_private_datetime");
  if (!entry || entry->kind() != ValueKind::Str) return std::nullopt;
  std::string_view text = entry->as<Str>().view();

  // The length picks the form: 19 for `1979-05-27T07:32:00`, 20 with a closing `Z`, 10 for a date
  // and 8 for a time. It also makes the reads at 10 and 19 valid. The `Z` is checked and then
  // dropped. Fractional seconds and numeric offsets match no form and give nothing.
  if (text.size() == 20 || text.size() == 19) {
    if (text[10] != 'T' || (text.size() == 20 && text[19] != 'Z')) return std::nullopt;
    std::optional<Date> date = toml_date(text);
    std::optional<Time> time = toml_time(text, 11);
    if (!date || !time) return std::nullopt;
    return datetime(*date, *time);
  }
  if (text.size() == 10) {
    std::optional<Date> date = toml_date(text);
    if (!date) return std::nullopt;
    return Datetime::date(*date);
  }
  if (text.size() == 8) {
    std::optional<Time> time = toml_time(text, 0);
    if (!time) return std::nullopt;
    return Datetime::time(*time);
  }
  return std::nullopt;
}

std::string_view Datetime::kind_name() const {
  switch (kind()) {
    case Kind::Date: return "date";
    case Kind::Time: return "time";
    case Kind::Datetime: break;
  }
  return "datetime";
}

namespace {

// A component of the part, or none when the value does not hold the part.
template <class Part, class Read>
std::optional<int64_t> component(const std::optional<Part>& part, Read read) {
  if (!part) return std::nullopt;
  // The braces widen small fields such as a uint8_t month and would refuse to compile a read that
  // could lose bits.
  return int64_t{read(*part)};
}

}  // namespace

// These getters answer none when the part is absent, so a bare time has no year and a bare date
// has no hour.
std::optional<int64_t> Datetime::year() const { return component(m_date, [](const Date& d) { return d.year; }); }
std::optional<int64_t> Datetime::month() const { return component(m_date, [](const Date& d) { return d.month; }); }
std::optional<int64_t> Datetime::weekday() const {
  return component(m_date, [](const Date& d) { return d.weekday(); });
}
std::optional<int64_t> Datetime::day() const { return component(m_date, [](const Date& d) { return d.day; }); }
std::optional<int64_t> Datetime::hour() const { return component(m_time, [](const Time& t) { return t.hour; }); }
std::optional<int64_t> Datetime::minute() const { return component(m_time, [](const Time& t) { return t.minute; }); }
std::optional<int64_t> Datetime::second() const { return component(m_time, [](const Time& t) { return t.second; }); }
std::optional<int64_t> Datetime::ordinal() const {
  return component(m_date, [](const Date& d) { return d.ordinal(); });
}

MessageResult<Str> Datetime::display(const DisplayPattern* pattern) const {
  // Without a pattern, the default for the value's kind is used, which names only components that
  // this kind holds.
  Result<std::string, FormatFailure> text = format_datetime(pattern ? pattern->items : default_items(kind()), *this);
  if (text.is_ok()) return Str(text.value());
  const FormatFailure& failure = text.error();
  switch (failure.kind) {
    case FormatFailure::Kind::InsufficientInformation:
      return Err(SharedString("failed to format datetime (insufficient information)"));
    case FormatFailure::Kind::InvalidComponent:
      return Err(SharedString(fmt::format("invalid component '{}'", failure.detail)));
    case FormatFailure::Kind::Other: break;
  }
  return Err(SharedString(fmt::format("failed to format datetime in the requested format ({})", failure.detail)));
}

MessageResult<Datetime> Datetime::add(const Duration& duration) const { return shift(*this, duration.total_nanos()); }

// Subtracting adds the negated duration, so the rules of `shift` on wrapping, range and the
// resulting kind hold here too.
MessageResult<Datetime> Datetime::sub(const Duration& duration) const { return shift(*this, -duration.total_nanos()); }

MessageResult<Duration> Datetime::sub(const Datetime& other) const {
  // The kinds must match because their scales differ: a bare time counts from midnight, anything
  // with a date from 1970. The result is signed, so an earlier value minus a later one is
  // negative.
  if (kind() != other.kind()) {
    return Err(SharedString(fmt::format("cannot subtract {} from {}", other.kind_name(), kind_name())));
  }
  // Both lie within the years -9999 to 9999, so the difference fits a duration.
  return Duration::from_nanos(instant(*this) - instant(other));
}

SharedString Datetime::repr() const {
  std::vector<SharedString> parts;
  // The entries carry the argument names of `construct`, and fmt prints the uint8_t fields as
  // numbers, not as characters.
  if (m_date) {
    parts.emplace_back(fmt::format("year: {}", m_date->year));
    parts.emplace_back(fmt::format("month: {}", m_date->month));
    parts.emplace_back(fmt::format("day: {}", m_date->day));
  }
  if (m_time) {
    parts.emplace_back(fmt::format("hour: {}", m_time->hour));
    parts.emplace_back(fmt::format("minute: {}", m_time->minute));
    parts.emplace_back(fmt::format("second: {}", m_time->second));
  }
  return SharedString("datetime") + repr::repr_paren_list(parts, false).view();
}

HintedResult<Month> FromValue<Month>::from_value(Value v) {
  uint8_t number = RUNEL_TRY(FromValue<uint8_t>::from_value(std::move(v)));
  // Zero and 13 to 255 fit the uint8_t above and are stopped here, so a cast month is within 1 to
  // 12.
  if (number < 1 || number > 12) return Err(HintedString(SharedString("month is invalid")));
  return Month{number};
}

// A duration is taken as it is, while an integer counts hours: 2 becomes 7,200 seconds and -5
// becomes -18,000.
HintedResult<TodayOffset> FromValue<TodayOffset>::from_value(Value v) {
  if (v.kind() == ValueKind::Duration) return TodayOffset{v.as<Duration>()};
  if (v.kind() != ValueKind::Int) return Err(Reflect<TodayOffset>::input().error(v));
  int64_t seconds;
  // Hours beyond the seconds that a duration counts are refused, not wrapped.
  if (__builtin_mul_overflow(v.as<int64_t>(), int64_t{3600}, &seconds)) {
    return Err(HintedString(SharedString("offset is too large")));
  }
  return TodayOffset{Duration{seconds, 0}};
}

HintedResult<DisplayPattern> FromValue<DisplayPattern>::from_value(Value v) {
  Str text = RUNEL_TRY(FromValue<Str>::from_value(std::move(v)));
  // Parsing during the cast reports a malformed pattern before display runs, which then has just
  // the formatter's failures to handle.
  MessageResult<FormatItems> items = parse_format_description(text.view());
  if (items.is_err()) return Err(HintedString(items.release_error()));
  return DisplayPattern{std::move(text), items.release_value()};
}

namespace datetime_value {

// Unwraps the checked month to the plain number that the shared constructor takes; how the month
// fits the day is tested there.
HintedResult<Datetime> construct(std::optional<int32_t> year, std::optional<Month> month, std::optional<uint8_t> day,
                                 std::optional<uint8_t> hour, std::optional<uint8_t> minute,
                                 std::optional<uint8_t> second) {
  std::optional<uint8_t> number;
  if (month) number = month->number;
  return Datetime::construct(year, number, day, hour, minute, second);
}

MessageResult<Datetime> today(Engine& engine, Smart<TodayOffset> offset) {
  std::optional<TodayOffset> given;
  // An automatic offset is passed on as none, which leaves the choice to the world.
  if (offset.is_custom()) given = offset.custom_value();
  return Datetime::today(engine, given);
}

MessageResult<Str> display(Datetime self_, Smart<DisplayPattern> pattern) {
  // The pointer refers to the `pattern` parameter, which outlives the call. Null selects the
  // default pattern.
  return self_.display(pattern.is_custom() ? &pattern.custom_value() : nullptr);
}

std::optional<int64_t> year(Datetime self_) { return self_.year(); }
std::optional<int64_t> month(Datetime self_) { return self_.month(); }
std::optional<int64_t> weekday(Datetime self_) { return self_.weekday(); }
std::optional<int64_t> day(Datetime self_) { return self_.day(); }
std::optional<int64_t> hour(Datetime self_) { return self_.hour(); }
std::optional<int64_t> minute(Datetime self_) { return self_.minute(); }
std::optional<int64_t> second(Datetime self_) { return self_.second(); }
std::optional<int64_t> ordinal(Datetime self_) { return self_.ordinal(); }

}  // namespace datetime_value

}  // namespace runel
