// Dates and times: construction with its checks, the accessors, display patterns, arithmetic with
// durations, the TOML shapes and today's date through the world.
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/datetime_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "native_call.h"
#include "runel/library/engine/world.h"
#include "runel/library/file_error.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/datetime_args.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/ops.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/gen/foundations/datetime.gen.h"
#include "runel/library/library.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_book.h"
#include "stub_routines.h"

namespace runel {
namespace datetime_test {

using test_support::ArgsCase;
using test_support::call;
using test_support::kCall;
using test_support::named;
using test_support::pos;

Value i(int64_t n) { return Value(n); }
// This and the next two helpers wrap the three kinds of datetime: date alone, time alone, and
// both. The kind matters as much as the numbers, since it decides which accessors, patterns and
// subtractions work.
Value date(int32_t y, uint8_t m, uint8_t d) { return Value(Datetime::date(Date{y, m, d})); }
Value clock(uint8_t h, uint8_t m, uint8_t s, uint32_t ns = 0) { return Value(Datetime::time(Time{h, m, s, ns})); }
Value both(int32_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi, uint8_t s, uint32_t ns = 0) {
  return Value(Datetime::datetime(Date{y, mo, d}, Time{h, mi, s, ns}));
}
// The nanosecond part carries its own sign. `secs(0, -500'000'000)` is minus half a second, so
// subtracting it from midnight gives half a second past midnight.
Value secs(int64_t s, int32_t ns = 0) { return Value(Duration{s, ns}); }

// The value's representation, or the error with its hints and where it was reported.
std::string outcome(const SourceResult<Value>& result) {
  // An error is rendered as "error at PLACE: message | hint | hint", taken from the first
  // diagnostic alone. The place is either the call or an argument counted from 0, so a table row
  // also fixes who gets blamed for a failure.
  if (result.is_ok()) return result.value().repr().str();
  const CompilerDiagnostic& error = result.error()[0];
  std::string out = "error at " + test_support::place(error.span) + ": " + error.message.str();
  for (const Hint& hint : error.hints) out += " | " + hint.text.str();
  return out;
}

// Three layers of checks show in the rows. Each argument is cast on its own first and fails at its
// own position; then the time is checked as a whole, then the date, both failing at the call. The
// row with hour 25 and a lone year proves the order, because it reports the invalid time and not
// the incomplete date.
TEST(Datetime, ConstructorChecksTimeThenDate) {
  // These full hints appear when nothing was given. Rows with a part missing spell out their own
  // hint, which names just the absent arguments.
  const std::string kTimeHint = "add the `hour`, `minute`, and `second` arguments to get a valid time";
  const std::string kDateHint = "add the `year`, `month`, and `day` arguments to get a valid date";
  // Month 13 fits in eight bits, so it passes the integer cast and fails as a month, while 256
  // fails the cast as too large. Month 0 is refused although year and day are absent too, so the
  // range check comes before completeness. For 32-bit years, one past the maximum and one below
  // the minimum both read "number too large". The February rows follow the Gregorian rule: 1900 is
  // divisible by 100 but not by 400 and has no 29th, while 2000 has one.
  test_support::run_calls(
      kDatetimeConstruct,
      {
          {"nothing",
           {},
           "error at call: at least one of date or time must be fully specified | " + kTimeHint + " | " + kDateHint},
          {"a date",
           {named("year", i(2024)), named("month", i(3)), named("day", i(9))},
           "datetime(year: 2024, month: 3, day: 9)"},
          {"a time",
           {named("hour", i(14)), named("minute", i(5)), named("second", i(0))},
           "datetime(hour: 14, minute: 5, second: 0)"},
          {"both",
           {named("year", i(2024)), named("month", i(3)), named("day", i(9)), named("hour", i(1)),
            named("minute", i(2)), named("second", i(3))},
           "datetime(\n  year: 2024,\n  month: 3,\n  day: 9,\n  hour: 1,\n  minute: 2,\n  second: 3,\n)"},
          {"hour 24",
           {named("hour", i(24)), named("minute", i(0)), named("second", i(0))},
           "error at call: time is invalid"},
          {"second 60",
           {named("hour", i(1)), named("minute", i(2)), named("second", i(60))},
           "error at call: time is invalid"},
          {"hour alone",
           {named("hour", i(12))},
           "error at call: time is incomplete | add the `minute` and `second` arguments to get a valid time"},
          {"minute alone",
           {named("minute", i(1))},
           "error at call: time is incomplete | add the `hour` and `second` arguments to get a valid time"},
          {"year and day",
           {named("year", i(2024)), named("day", i(1))},
           "error at call: date is incomplete | add the `month` argument to get a valid date"},
          {"an invalid time before an incomplete date",
           {named("year", i(2024)), named("hour", i(25)), named("minute", i(0)), named("second", i(0))},
           "error at call: time is invalid"},
          {"29 February 2023",
           {named("year", i(2023)), named("month", i(2)), named("day", i(29))},
           "error at call: date is invalid"},
          {"29 February 1900",
           {named("year", i(1900)), named("month", i(2)), named("day", i(29))},
           "error at call: date is invalid"},
          {"29 February 2024",
           {named("year", i(2024)), named("month", i(2)), named("day", i(29))},
           "datetime(year: 2024, month: 2, day: 29)"},
          {"29 February 2000",
           {named("year", i(2000)), named("month", i(2)), named("day", i(29))},
           "datetime(year: 2000, month: 2, day: 29)"},
          {"31 April",
           {named("year", i(2024)), named("month", i(4)), named("day", i(31))},
           "error at call: date is invalid"},
          {"year 10000",
           {named("year", i(10000)), named("month", i(1)), named("day", i(1))},
           "error at call: date is invalid"},
          {"year -9999",
           {named("year", i(-9999)), named("month", i(1)), named("day", i(1))},
           "datetime(year: -9999, month: 1, day: 1)"},
          {"month 13",
           {named("year", i(2024)), named("month", i(13)), named("day", i(1))},
           "error at arg 1: month is invalid"},
          {"month 0", {named("month", i(0))}, "error at arg 0: month is invalid"},
          {"month 256", {named("month", i(256))}, "error at arg 0: number too large"},
          {"month -1", {named("month", i(-1))}, "error at arg 0: number must be at least zero"},
          {"month as text", {named("month", Value::str("may"))}, "error at arg 0: expected integer, found string"},
          {"year past 32 bits", {named("year", i(int64_t{1} << 31))}, "error at arg 0: number too large"},
          {"year below 32 bits", {named("year", i(-(int64_t{1} << 31) - 1))}, "error at arg 0: number too large"},
          {"day 256", {named("day", i(256))}, "error at arg 0: number too large"},
          {"a positional argument", {pos(i(5))}, "error at arg 0: unexpected argument"},
      },
      outcome);
}

TEST(Datetime, AccessorsAnswerWhatTheKindHolds) {
  struct Case {
    const char* name;
    Value value;
    const char* expected;  // year month weekday day hour minute second ordinal
  };
  // Weekdays run from 1 for Monday to 7 for Sunday. The ordinals test leap years: 2024 ends on day
  // 366, and year 0, which is 1 BC, is a leap year too, so 5 March is 31 + 29 + 5 = 65. In 2023, 1
  // March is 31 + 28 + 1 = 60.
  const Case cases[] = {
      {"1 January 2024", date(2024, 1, 1), "2024 1 1 1 none none none 1"},
      {"31 December 2024", date(2024, 12, 31), "2024 12 2 31 none none none 366"},
      {"a Sunday in 1 BC", date(0, 3, 5), "0 3 7 5 none none none 65"},
      {"a time", clock(9, 5, 7), "none none none none 9 5 7 none"},
      {"both", both(2023, 3, 1, 23, 59, 58), "2023 3 3 1 23 59 58 60"},
  };
  // The order here sets the order of the columns in `expected`, so change both together.
  const NativeFuncData* accessors[] = {&kDatetimeYear, &kDatetimeMonth,  &kDatetimeWeekday, &kDatetimeDay,
                                       &kDatetimeHour, &kDatetimeMinute, &kDatetimeSecond,  &kDatetimeOrdinal};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string got;
    for (const NativeFuncData* accessor : accessors) {
      if (!got.empty()) got += " ";
      // An accessor for a part that the value lacks answers none instead of failing, which is why
      // a date shows "none" for its hour.
      got += outcome(call(*accessor, {pos(c.value)}));
    }
    EXPECT_EQ(got, c.expected);
  }
}

// Without a pattern, or with auto, the layout follows the kind of the value. Years are padded to
// four digits with the sign in front, so -44 shows as -0044.
TEST(Datetime, DisplayWithDefaultsAndPatterns) {
  // A malformed pattern is the fault of argument 1, and the message gives an offset into it: in
  // "[year]-[mon" the open bracket is at 7, and in "on [yaer]" the name starts at 4. A well-formed
  // pattern that asks for a part the value lacks is reported at the call instead. A closing
  // bracket with no opening one is plain text, and extra spaces before a modifier are allowed.
  test_support::run_calls(
      kDatetimeDisplay,
      {
          {"a date", {pos(date(2012, 8, 3))}, "\"2012-08-03\""},
          {"a time", {pos(clock(9, 5, 7))}, "\"09:05:07\""},
          {"both", {pos(both(2012, 8, 3, 9, 5, 7))}, "\"2012-08-03 09:05:07\""},
          {"a small year", {pos(date(5, 1, 2))}, "\"0005-01-02\""},
          {"a negative year", {pos(date(-44, 3, 15))}, "\"-0044-03-15\""},
          {"auto", {pos(clock(9, 5, 7)), pos(Value::auto_())}, "\"09:05:07\""},
          {"literal text", {pos(date(2012, 8, 3)), pos(Value::str("[day].[month]. in [year]"))}, "\"03.08. in 2012\""},
          {"a symbol's text", {pos(date(2012, 8, 3)), pos(Value(Symbol::plain("[day]")))}, "\"03\""},
          {"no components", {pos(date(2012, 8, 3)), pos(Value::str("today]"))}, "\"today]\""},
          {"an hour of a date",
           {pos(date(2012, 8, 3)), pos(Value::str("[hour]"))},
           "error at call: failed to format datetime (insufficient information)"},
          {"a year of a time",
           {pos(clock(1, 2, 3)), pos(Value::str("at [hour] in [year]"))},
           "error at call: failed to format datetime (insufficient information)"},
          {"an unclosed bracket",
           {pos(date(2012, 8, 3)), pos(Value::str("[year"))},
           "error at arg 1: missing closing bracket for bracket at index 0"},
          {"a later unclosed bracket",
           {pos(date(2012, 8, 3)), pos(Value::str("[year]-[mon"))},
           "error at arg 1: missing closing bracket for bracket at index 7"},
          {"a misspelt component",
           {pos(date(2012, 8, 3)), pos(Value::str("on [yaer]"))},
           "error at arg 1: invalid component name 'yaer' at index 4"},
          {"an empty component",
           {pos(date(2012, 8, 3)), pos(Value::str("[]"))},
           "error at arg 1: expected component name at index 1"},
          {"a modifier", {pos(date(2012, 8, 3)), pos(Value::str("[year  padding:space]"))}, "\"2012\""},
          {"an unknown modifier value",
           {pos(date(2012, 8, 3)), pos(Value::str("[month repr:tiny]"))},
           "error at arg 1: invalid modifier 'repr:tiny' at index 7"},
          {"a modifier of another component",
           {pos(date(2012, 8, 3)), pos(Value::str("[day repr:long]"))},
           "error at arg 1: invalid modifier 'repr:long' at index 5"},
          {"a modifier without a value",
           {pos(date(2012, 8, 3)), pos(Value::str("[weekday one_indexed]"))},
           "error at arg 1: invalid modifier 'one_indexed' at index 9"},
          {"a number", {pos(date(2012, 8, 3)), pos(i(1))}, "error at arg 1: expected string or auto, found integer"},
      },
      outcome);
}

// Every component and modifier, on Saturday 9 March 2024 at 14:05:07 unless a row says otherwise.
TEST(Datetime, DisplayComponentsAndModifiers) {
  struct Case {
    const char* pattern;
    const char* expected;
  };
  // The week rows count differently. Weeks from Sunday start at the first Sunday, 7 January, so 9
  // March closes week 9; weeks from Monday start on 1 January, which puts it in week 10, as does
  // ISO. Counting weekdays from Sunday makes Saturday 7, or 6 when numbering starts at zero. A
  // doubled opening bracket is a literal one, so "[[[day]]" is "[", then the day, then a plain
  // "]".
  const Case cases[] = {
      {"[month repr:long]", "March"},
      {"[month repr:short]", "Mar"},
      {"[month repr:numerical padding:space]", " 3"},
      {"[weekday]", "Saturday"},
      {"[weekday repr:short]", "Sat"},
      {"[weekday repr:monday]", "6"},
      {"[weekday repr:sunday]", "7"},
      {"[weekday repr:sunday one_indexed:false]", "6"},
      {"[week_number]", "10"},
      {"[week_number repr:sunday]", "09"},
      {"[week_number repr:monday padding:none]", "10"},
      {"[day padding:none]", "9"},
      {"[day padding:space]", " 9"},
      {"[year repr:last_two]", "24"},
      {"[year sign:mandatory]", "+2024"},
      {"[hour repr:12] [period]", "02 PM"},
      {"[period case:lower]", "pm"},
      {"[hour padding:none]:[minute]:[second padding:space]", "14:05: 7"},
      {"[[[day]]", "[09]"},
      {"a [[b", "a [b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Parsing and formatting are separate steps: the parsed items do not depend on a value.
    // Releasing without a check is fine because the patterns in the table are meant to parse.
    FormatItems items = parse_format_description(c.pattern).release_value();
    Datetime value = Datetime::datetime(Date{2024, 3, 9}, Time{14, 5, 7, 0});
    EXPECT_EQ(format_datetime(items, value).value(), c.expected);
  }
  // Takes a bare date, so its patterns must not ask for any part of the time.
  auto shown = [](Date date, std::string_view pattern) {
    return format_datetime(parse_format_description(pattern).release_value(), Datetime::date(date)).value();
  };
  // ISO weeks across the turn of the year, and the years they belong to.
  EXPECT_EQ(shown(Date{2024, 12, 30}, "[year base:iso_week]-W[week_number]"), "2025-W01");
  // 2 January 2021 is a Saturday in the week that began on 28 December, so ISO counts it in week
  // 53 of 2020. The plain year component still gives the calendar year.
  EXPECT_EQ(shown(Date{2021, 1, 2}, "[year base:iso_week]-W[week_number] [year]"), "2020-W53 2021");
  // 1 January 2023 is a Sunday. ISO puts it in the last week of 2022, it opens week 1 when weeks
  // start on Sunday, and it falls in week 0 when they start on Monday, as no Monday has come yet.
  EXPECT_EQ(shown(Date{2023, 1, 1}, "[week_number]/[week_number repr:sunday]/[week_number repr:monday]"), "52/01/00");
  // A year of more than four digits gets a plus sign unasked. The constructor would refuse this
  // year, but formatting handles it.
  EXPECT_EQ(shown(Date{12345, 1, 1}, "[year]"), "+12345");
  EXPECT_EQ(shown(Date{-44, 3, 15}, "[year repr:last_two]"), "44");
  // Midnight and noon on the twelve-hour clock.
  auto clock12 = [](uint8_t hour) {
    return format_datetime(parse_format_description("[hour repr:12][period]").release_value(),
                           Datetime::time(Time{hour, 0, 0, 0}))
        .value();
  };
  // Hours 0 and 12 both show as 12, and the period alone tells them apart. Hour 23 becomes 23 - 12
  // = 11.
  EXPECT_EQ(clock12(0), "12AM");
  EXPECT_EQ(clock12(12), "12PM");
  EXPECT_EQ(clock12(23), "11PM");
}

// Many components parse and format in one pass each.
TEST(Datetime, LongPatterns) {
  std::string pattern;
  // Each "[day]" takes five characters and prints two. The 100,000 copies therefore give 200,000
  // characters of output, and a bracket appended after them sits at index 500,000.
  for (int i = 0; i < 100000; ++i) pattern += "[day]";
  FormatItems items = parse_format_description(pattern).release_value();
  EXPECT_EQ(items.size(), 100000u);
  EXPECT_EQ(format_datetime(items, Datetime::date(Date{2024, 3, 9})).value().size(), 200000u);
  std::string unclosed = pattern + "[day";
  EXPECT_EQ(parse_format_description(unclosed).error().view(), "missing closing bracket for bracket at index 500000");
}

TEST(Datetime, Representation) {
  // Unlike the display form, the representation does not pad the year.
  EXPECT_EQ(Datetime::date(Date{-44, 3, 15}).repr(), "datetime(year: -44, month: 3, day: 15)");
  // The 500 nanoseconds are left out, so two different times can have the same representation.
  EXPECT_EQ(Datetime::time(Time{14, 5, 0, 500}).repr(), "datetime(hour: 14, minute: 5, second: 0)");
}

// Rows of `lhs op rhs` through the operators, so the table shows what documents see.
TEST(Datetime, ArithmeticWithDurations) {
  constexpr int64_t kDay = 86400;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* name;
    // Points at the operator function itself, so one table can mix additions and subtractions.
    HintedResult<Value> (*op)(Value, Value);
    Value lhs, rhs;
    Value expected;
    // Null marks a row that must succeed. When it is set, `expected` is a placeholder that is not
    // compared.
    const char* message;
  };
  // A date plus whole days stays a date, while any smaller remainder turns it into a datetime. A
  // time wraps within the day: the longest duration leaves 55,807 seconds after whole days are
  // removed, which is 15:30:07. Dates do not wrap but fail outside the years -9999 to 9999. Those
  // 19,999 years hold 4,849 leap days, 7,304,484 days in all, so the first and last are 7,304,483
  // apart. A difference needs two values of the same kind, and a duration may come first in a sum
  // but not in a subtraction.
  const Case cases[] = {
      {"date + 2 days", ops::add, date(2024, 2, 28), secs(2 * kDay), date(2024, 3, 1), nullptr},
      {"date + 1 hour", ops::add, date(2024, 2, 28), secs(3600), both(2024, 2, 28, 1, 0, 0), nullptr},
      {"date - 1 second", ops::sub, date(2024, 1, 1), secs(1), both(2023, 12, 31, 23, 59, 59), nullptr},
      {"date - half a second", ops::sub, date(2024, 1, 1), secs(0, -500'000'000),
       both(2024, 1, 1, 0, 0, 0, 500'000'000), nullptr},
      {"23:00 + 2 hours", ops::add, clock(23, 0, 0), secs(7200), clock(1, 0, 0), nullptr},
      {"01:00 - 3 days and 2 hours", ops::sub, clock(1, 0, 0), secs(3 * kDay + 7200), clock(23, 0, 0), nullptr},
      {"time + the longest duration", ops::add, clock(0, 0, 0), secs(kMax, 999'999'999), clock(15, 30, 7, 999'999'999),
       nullptr},
      {"datetime back past midnight", ops::add, both(2024, 3, 1, 0, 30, 0), secs(-3600), both(2024, 2, 29, 23, 30, 0),
       nullptr},
      {"duration + date", ops::add, secs(kDay), date(2024, 12, 31), date(2025, 1, 1), nullptr},
      {"the last day + 1 day", ops::add, date(9999, 12, 31), secs(kDay), Value(),
       "the result is outside the years -9999 to 9999"},
      {"the first day - 1 second", ops::sub, both(-9999, 1, 1, 0, 0, 0), secs(1), Value(),
       "the result is outside the years -9999 to 9999"},
      {"date + the longest duration", ops::add, date(2024, 1, 1), secs(kMax), Value(),
       "the result is outside the years -9999 to 9999"},
      {"date - the longest duration", ops::sub, date(2024, 1, 1), secs(kMax, 999'999'999), Value(),
       "the result is outside the years -9999 to 9999"},
      {"date - date", ops::sub, date(2024, 3, 1), date(2024, 2, 1), secs(29 * kDay), nullptr},
      {"time - later time", ops::sub, clock(1, 0, 0), clock(23, 0, 0), secs(-22 * 3600), nullptr},
      {"datetime - datetime", ops::sub, both(2024, 1, 1, 0, 0, 1), both(2023, 12, 31, 23, 59, 59, 500'000'000),
       secs(1, 500'000'000), nullptr},
      {"the whole calendar", ops::sub, date(9999, 12, 31), date(-9999, 1, 1), secs(7'304'483 * kDay), nullptr},
      {"date - datetime", ops::sub, date(2024, 1, 1), both(2024, 1, 1, 0, 0, 0), Value(),
       "cannot subtract datetime from date"},
      {"date - time", ops::sub, date(2024, 1, 1), clock(1, 0, 0), Value(), "cannot subtract time from date"},
      {"date + date", ops::add, date(2024, 1, 1), date(2024, 1, 1), Value(), "cannot add datetime and datetime"},
      {"duration - date", ops::sub, secs(1), date(2024, 1, 1), Value(), "cannot subtract datetime from duration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HintedResult<Value> result = c.op(c.lhs, c.rhs);
    if (c.message) {
      // The streamed text is evaluated just when the assertion fails, so the value is read only if
      // there is one.
      ASSERT_TRUE(result.is_err()) << result->repr().str();
      EXPECT_EQ(result.error().message().str(), c.message);
      continue;
    }
    ASSERT_TRUE(result.is_ok()) << result.error().message().str();
    // Compares the values and not their text, because the representation hides nanoseconds and a
    // row could pass with the wrong fraction.
    EXPECT_TRUE(*result == c.expected) << result->repr().str() << " " << result->debug();
  }
}

TEST(Datetime, TomlShapes) {
  // Builds the one-entry dictionary that stands for a TOML datetime: a reserved key whose value is
  // the text to parse.
  auto toml = [](const char* text) {
    Dict dict;
    dict.insert(Str("$__toml_private_datetime"), Value::str(text));
    return dict;
  };
  struct Case {
    const char* name;
    Dict dict;
    std::optional<Datetime> expected;
  };
  // The next three dictionaries each break one part of that shape: an extra key, a value that is
  // no text, and an ordinary key holding a valid date.
  Dict with_second_key = toml("1979-05-27");
  with_second_key.insert(Str("other"), Value(int64_t{1}));
  Dict not_text;
  not_text.insert(Str("$__toml_private_datetime"), Value(int64_t{1}));
  Dict other_key;
  other_key.insert(Str("date"), Value::str("1979-05-27"));
  // A trailing Z is accepted and dropped, so the UTC row equals the local one. A numeric offset or
  // a fraction of a second is not converted or rounded; the whole text is refused. Refusal is an
  // empty optional and not an error, for a bad shape and an impossible date alike.
  const Case cases[] = {
      {"UTC date and time", toml("1979-05-27T07:32:00Z"), Datetime::datetime(Date{1979, 5, 27}, Time{7, 32, 0})},
      {"local date and time", toml("1979-05-27T07:32:00"), Datetime::datetime(Date{1979, 5, 27}, Time{7, 32, 0})},
      {"date", toml("1979-05-27"), Datetime::date(Date{1979, 5, 27})},
      {"time", toml("07:32:00"), Datetime::time(Time{7, 32, 0})},
      {"an offset", toml("1979-05-27T07:32:00-07:00"), std::nullopt},
      {"a fraction of a second", toml("07:32:00.5"), std::nullopt},
      {"an impossible date", toml("1979-02-30T07:32:00Z"), std::nullopt},
      {"an impossible time", toml("24:00:00"), std::nullopt},
      {"a space for the T", toml("1979-05-27 07:32:00"), std::nullopt},
      {"a second key", with_second_key, std::nullopt},
      {"not a text", not_text, std::nullopt},
      {"another key", other_key, std::nullopt},
      {"empty", Dict(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Equality covers the kind as well, so a date must not come back as a datetime at midnight.
    EXPECT_EQ(Datetime::from_toml_dict(c.dict), c.expected);
  }
}

TEST(Datetime, FromYmd) {
  // Bad months, bad days and years outside the supported range all give an empty optional here,
  // whereas the constructor reports an error.
  EXPECT_EQ(Datetime::from_ymd(2024, 2, 29), Datetime::date(Date{2024, 2, 29}));
  EXPECT_EQ(Datetime::from_ymd(2024, 13, 1), std::nullopt);
  EXPECT_EQ(Datetime::from_ymd(2024, 0, 1), std::nullopt);
  EXPECT_EQ(Datetime::from_ymd(2023, 2, 29), std::nullopt);
  // One year below the first one supported; the constructor test accepts -9999.
  EXPECT_EQ(Datetime::from_ymd(-10000, 12, 31), std::nullopt);
  EXPECT_EQ(Datetime::from_ymd(std::numeric_limits<int32_t>::max(), 1, 1), std::nullopt);
}

// Remembers the offset that it was last asked with; answers `answer`.
class DateWorld final : public World {
 public:
  // The answer is fixed at construction. An empty one plays a world that cannot tell the date.
  explicit DateWorld(std::optional<Datetime> answer)
      : m_library(Module::new_(SharedString("global"), Scope()), Module::new_(SharedString("math"), Scope()),
                  test_support::stub_routines()),
        m_answer(answer) {}
  const Library& library() const override { return m_library; }
  const FontBook& book() const override { return m_book; }
  FileId main() const override { return FileId::from_raw(1); }
  FileResult<Source> source(FileId) const override { return Err(FileError::access_denied()); }
  FileResult<Bytes> file(FileId) const override { return Err(FileError::access_denied()); }
  std::optional<Font> font(size_t) const override { return std::nullopt; }
  std::optional<Datetime> today(std::optional<TodayOffset> offset) const override {
    // `today` is const, so the two records it keeps have to be mutable.
    asked = true;
    last_offset = offset;
    return m_answer;
  }

  // Needed beside `last_offset`, which is empty both before the first call and after a call
  // without an offset.
  mutable bool asked = false;
  mutable std::optional<TodayOffset> last_offset;

 private:
  Library m_library;
  FontBook m_book;
  std::optional<Datetime> m_answer;
};

// Calls the native function with an engine built here, so that a test can choose its world,
// including none at all. The engine is built from the local sink and route, and all of them stay
// alive until the call returns.
SourceResult<Value> call_today(const World* world, std::vector<test_support::Item> items) {
  Args args = test_support::make_args(std::move(items));
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
  engine.world = world;
  Context context;
  return kDatetimeToday.function(engine, context, args);
}

TEST(Datetime, TodayAsksTheWorldWithTheOffset) {
  struct Case {
    const char* name;
    std::vector<test_support::Item> items;
    std::optional<TodayOffset> offset;
  };
  // An integer counts hours: 2 becomes 7200 seconds and -5 becomes -18000. A duration passes
  // through unchanged, nanoseconds included. Auto and a missing argument both reach the world as
  // no offset.
  const Case cases[] = {
      {"no offset", {}, std::nullopt},
      {"auto", {named("offset", Value::auto_())}, std::nullopt},
      {"two hours", {named("offset", i(2))}, TodayOffset{Duration{7200, 0}}},
      {"minus five hours", {named("offset", i(-5))}, TodayOffset{Duration{-18000, 0}}},
      {"a duration", {named("offset", secs(90, 5))}, TodayOffset{Duration{90, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row keeps an offset recorded by one row from satisfying the next.
    DateWorld world(Datetime::date(Date{2024, 6, 1}));
    EXPECT_EQ(outcome(call_today(&world, c.items)), "datetime(year: 2024, month: 6, day: 1)");
    // The answer is the same for all rows, so this comparison is what proves that the offset
    // arrived.
    EXPECT_EQ(world.last_offset, c.offset);
  }
}

TEST(Datetime, TodayFailures) {
  DateWorld silent(std::nullopt);
  // A world without an answer and an engine without a world give the same error, so the function
  // has to test for a null world before asking.
  EXPECT_EQ(outcome(call_today(&silent, {})), "error at call: unable to get the current date");
  EXPECT_EQ(outcome(call_today(nullptr, {})), "error at call: unable to get the current date");

  // One world serves the three rejected calls below, so the final check on `asked` covers them
  // together: bad arguments must be refused before the world is consulted.
  DateWorld world(Datetime::date(Date{2024, 6, 1}));
  EXPECT_EQ(outcome(call_today(&world, {named("offset", Value(1.5))})),
            "error at arg 0: expected duration, integer, or auto, found float");
  // This is the smallest number of hours whose seconds exceed 64 bits. The limit divided by 3600
  // is 2,562,047,788,015,215 rounded down; that many hours still fit, and one more does not.
  EXPECT_EQ(outcome(call_today(&world, {named("offset", i(std::numeric_limits<int64_t>::max() / 3600 + 1))})),
            "error at arg 0: offset is too large");
  EXPECT_EQ(outcome(call_today(&world, {pos(i(2))})), "error at arg 0: unexpected argument");
  EXPECT_FALSE(world.asked);
}

}  // namespace datetime_test
}  // namespace runel
