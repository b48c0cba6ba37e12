// Durations: the constructor with its limits, the unit methods and the split into units.
#include "runel/library/foundations/duration.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "native_call.h"
#include "runel/library/gen/foundations/duration.gen.h"

namespace runel {
namespace duration_test {

using test_support::named;
using test_support::pos;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// The int64_t parameter fixes the type, so a literal such as 1 enters the Value as a 64-bit
// integer, where Value(1) would start from an int.
Value i(int64_t n) { return Value(n); }

// Flattens a result into one string, so that successes and failures fit the same table column. Of
// several errors just the first is shown.
std::string outcome(const SourceResult<Value>& result) {
  if (result.is_err())
    return "error at " + test_support::place(result.error()[0].span) + ": " + result.error()[0].message.str();
  // This check has to come before the as<Duration>() below, because the unit methods answer with
  // floats: 1.5 leaves here as "1.5". Durations are printed from their raw fields, since their
  // repr drops the nanoseconds.
  if (result.value().kind() != ValueKind::Duration) return result.value().repr().str();
  const Duration& d = result.value().as<Duration>();
  return std::to_string(d.seconds) + "s " + std::to_string(d.nanoseconds) + "ns";
}

TEST(Duration, ConstructorSumsTheUnits) {
  // The sum of all units is 604800 + 86400 + 3600 + 60 + 1 = 694861. The limit concerns the total
  // in seconds: kMax seconds less one minute still fits, while kMax weeks leaves the int64_t range
  // as soon as it is multiplied by 604800.
  test_support::run_calls(
      kDurationConstruct,
      {
          {"nothing", {}, "0s 0ns"},
          {"a minute and a half", {named("minutes", i(1)), named("seconds", i(30))}, "90s 0ns"},
          {"minus an hour", {named("hours", i(-1))}, "-3600s 0ns"},
          {"a week in days", {named("days", i(7))}, "604800s 0ns"},
          {"a week", {named("weeks", i(1))}, "604800s 0ns"},
          {"all units",
           {named("weeks", i(1)), named("days", i(1)), named("hours", i(1)), named("minutes", i(1)),
            named("seconds", i(1))},
           "694861s 0ns"},
          {"units that cancel near the limit",
           {named("seconds", i(kMax)), named("minutes", i(-1))},
           std::to_string(kMax - 60) + "s 0ns"},
          {"past the limit",
           {named("seconds", i(kMax)), named("minutes", i(1))},
           "error at call: duration is too large"},
          {"weeks near the limit", {named("weeks", i(kMax))}, "error at call: duration is too large"},
          {"weeks near the lower limit", {named("weeks", i(kMin))}, "error at call: duration is too large"},
          {"a positional argument", {pos(i(5))}, "error at arg 0: unexpected argument"},
          {"a float", {named("hours", Value(1.5))}, "error at arg 0: expected integer, found float"},
      },
      outcome);
}

TEST(Duration, UnitMethods) {
  // 129600 seconds are 36 hours, hence 1.5 days.
  const Value day_and_a_half(Duration{129600, 0});
  EXPECT_EQ(outcome(test_support::call(kDurationSeconds, {pos(Value(Duration{1, 500'000'000}))})), "1.5");
  EXPECT_EQ(outcome(test_support::call(kDurationMinutes, {pos(Value(Duration{90, 0}))})), "1.5");
  EXPECT_EQ(outcome(test_support::call(kDurationHours, {pos(Value(Duration{-5400, 0}))})), "-1.5");
  EXPECT_EQ(outcome(test_support::call(kDurationDays, {pos(day_and_a_half)})), "1.5");
  // 1.5 / 7 has no short decimal form, so the number is compared with a tolerance of a few units
  // in the last place instead of through its repr.
  SourceResult<Value> weeks = test_support::call(kDurationWeeks, {pos(day_and_a_half)});
  ASSERT_TRUE(weeks.is_ok());
  EXPECT_DOUBLE_EQ(weeks.value().as<double>(), 1.5 / 7);
  // The duration itself is argument 0, which makes the surplus integer argument 1.
  EXPECT_EQ(outcome(test_support::call(kDurationHours, {pos(day_and_a_half), pos(i(1))})),
            "error at arg 1: unexpected argument");
}

TEST(Duration, DecomposeKeepsTheSign) {
  struct Case {
    Duration duration;
    Duration::Parts parts;
  };
  // Parts are whole units rounded towards zero, so each nonzero part carries the sign of the
  // total, and nanoseconds never reach them. The last two rows differ by one second, -8 against 7,
  // because kMin lies one further from zero than kMax.
  const Case cases[] = {
      {Duration{90, 0}, {0, 0, 0, 1, 30}},
      {Duration{-3600, 0}, {0, 0, -1, 0, 0}},
      {Duration{694861, 0}, {1, 1, 1, 1, 1}},
      {Duration{-694861, -5}, {-1, -1, -1, -1, -1}},
      {Duration{0, 999'999'999}, {0, 0, 0, 0, 0}},
      {Duration{kMax, 0}, {kMax / 604800, 3, 15, 30, 7}},
      {Duration{kMin, 0}, {kMin / 604800, -3, -15, -30, -8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration.seconds);
    EXPECT_EQ(c.duration.decompose(), c.parts);
  }
}

TEST(Duration, Representation) {
  EXPECT_EQ(Value(Duration{-3600, 0}).repr(), "duration(hours: -1)");
  EXPECT_EQ(Value(Duration{0, 0}).repr(), "duration()");
  // Less than a second leaves no part to print, so this reads like the zero duration.
  EXPECT_EQ(Value(Duration{0, 999}).repr(), "duration()");
  // 90061 is 86400 + 3600 + 60 + 1. Four parts stay on one line; the fifth in the next case breaks
  // the list, with a trailing comma.
  EXPECT_EQ(Value(Duration{90061, 0}).repr(), "duration(days: 1, hours: 1, minutes: 1, seconds: 1)");
  EXPECT_EQ(Value(Duration{694861, 0}).repr(),
            "duration(\n  weeks: 1,\n  days: 1,\n  hours: 1,\n  minutes: 1,\n  seconds: 1,\n)");
}

}  // namespace duration_test
}  // namespace runel
