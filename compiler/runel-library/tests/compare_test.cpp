// Equality and ordering of values: which pairs are equal, how pairs order, and the exact refusals.
#include "runel/library/foundations/compare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/version.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling.h"

namespace runel {
namespace compare_test {

const double kNan = std::numeric_limits<double>::quiet_NaN();

// Integer and float get a helper each, so a table row states which numeric type it means; a bare
// literal would leave that to overload resolution.
Value i(int64_t v) { return Value(v); }
Value f(double v) { return Value(v); }
Value str(const char* text) { return Value::str(text); }
Value pt(double v) { return Value(Length(Abs::pt(v))); }
Value em(double v) { return Value(Length(Em(v))); }
Value pt_em(double p, double e) { return Value(Length(Abs::pt(p), Em(e))); }
Value pct(double v) { return Value(Ratio(v / 100.0)); }
// The ratio is given in percent, so rel(50, 1, 2) is 50% + 1pt + 2em. Leaving out e gives a length
// without an em part.
Value rel(double percent, double p, double e = 0.0) {
  return Value(Rel<Length>(Ratio(percent / 100.0), Length(Abs::pt(p), Em(e))));
}
// The parse result is dereferenced unchecked, so the text has to be a valid decimal.
Value dec(const char* text) { return Value(*Decimal::parse(text)); }
// Takes its elements by value and moves them on, so calls can be nested to build arrays of arrays.
Value arr(std::vector<Value> items) {
  Array out;
  for (Value& item : items) out.push(std::move(item));
  return Value(std::move(out));
}
Value date(int32_t y, uint8_t m, uint8_t d) { return Value(Datetime::date(Date{y, m, d})); }
Value clock(uint8_t h, uint8_t m, uint8_t s) { return Value(Datetime::time(Time{h, m, s})); }
// Fixed to the first of January on the full hour, so two of these differ just in year and hour.
Value date_time(int32_t y, uint8_t h) { return Value(Datetime::datetime(Date{y, 1, 1}, Time{h, 0, 0})); }

// Turns a result into one string, an ordering word or the message of the refusal, so a table can
// keep both kinds of outcome in a single column.
std::string describe(const MessageResult<std::strong_ordering>& result) {
  if (result.is_err()) return result.error().str();
  std::strong_ordering ord = result.value();
  return ord < 0 ? "less" : ord > 0 ? "greater" : "equal";
}

TEST(CompareEqual, Table) {
  // One gradient and one tiling are each compared with themselves below and must still be unequal.
  Value gradient(Gradient(Gradient::Kind::Linear));
  Value tiling{Tiling()};
  Dict with_nan;
  // NaN differs from itself, so a dictionary holding it differs from itself too. A shortcut that
  // answered true for the same object would break this row.
  with_nan.insert("a", f(kNan));
  Value shared_nan_dict(with_nan);
  struct Case {
    const char* name;
    Value a;
    Value b;
    bool equal;
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. It rounds to 2^53 and so equals the
  // float beside it. Integers compare with floats and with decimals, yet float and decimal never
  // match, which means equality does not carry over from one pair to the next. A length or ratio
  // equals a relative length only when the part it lacks is zero.
  Case cases[] = {
      {"1 == 1.0", i(1), f(1.0), true},
      {"1 == \"1\"", i(1), str("1"), false},
      {"none == none", Value::none(), Value::none(), true},
      {"none == auto", Value::none(), Value::auto_(), false},
      {"auto == auto", Value::auto_(), Value::auto_(), true},
      {"true == 1", Value(true), i(1), false},
      {"int converted to the nearest float", i(9007199254740993), f(9007199254740992.0), true},
      {"int and decimal", i(2), dec("2.00"), true},
      {"negative int and decimal", i(-2), dec("-2.5"), false},
      {"decimals of other scales", dec("1.0"), dec("1.00"), true},
      {"float and decimal never", f(1.0), dec("1"), false},
      {"nan == nan", f(kNan), f(kNan), false},
      {"0.0 == -0.0", f(0.0), f(-0.0), true},
      {"arrays recurse", arr({i(1), arr({i(2), i(3)})}), arr({f(1.0), arr({f(2.0), f(3.0)})}), true},
      {"arrays of other lengths", arr({i(1), i(2)}), arr({i(1), i(2), i(3)}), false},
      {"10pt == 10pt + 0%", pt(10), rel(0, 10), true},
      {"50% == 50% + 0pt", pct(50), rel(50, 0), true},
      {"50% == 50% + 1pt", pct(50), rel(50, 1), false},
      {"50% == 50% + 1em", pct(50), rel(50, 0, 1), false},
      {"10pt == 1% + 10pt", pt(10), rel(1, 10), false},
      {"lengths compare both parts", pt_em(1, 1), pt_em(1, 1), true},
      {"lengths with other ems", pt_em(1, 1), pt_em(1, 2), false},
      {"relative lengths", rel(50, 1, 2), rel(50, 1, 2), true},
      {"angle and ratio", Value(Angle::deg(0)), pct(0), false},
      {"fractions", Value(Fr(1.5)), Value(Fr(1.5)), true},
      {"gradient with itself", gradient, gradient, false},
      {"tiling with itself", tiling, tiling, false},
      {"strings by bytes", str("abc"), str("abc"), true},
      {"string and type", str("integer"), Value(Type(types::int_)), false},
      {"string and symbol", str("a"), Value(Symbol::single("a")), false},
      {"symbols", Value(Symbol::single("a")), Value(Symbol::single("a")), true},
      {"versions with trailing zeros", Value(Version{1, 2}), Value(Version{1, 2, 0}), true},
      {"durations", Value(Duration{1, 5}), Value(Duration{1, 6}), false},
      {"datetimes of other kinds", date(2024, 1, 1), date_time(2024, 0), false},
      {"a shared dictionary holding NaN", shared_nan_dict, shared_nan_dict, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ops::equal(c.a, c.b), c.equal);
    // Rows list a pair one way round, and the swapped pair must give the same answer.
    EXPECT_EQ(ops::equal(c.b, c.a), c.equal);
    EXPECT_EQ(c.a == c.b, c.equal);  // Value's own equality is the same function
    EXPECT_EQ(ops::eq(c.a, c.b).as<bool>(), c.equal);
    // neq() is the exact opposite of eq(), also for NaN, where it holds between a value and
    // itself.
    EXPECT_EQ(ops::neq(c.a, c.b).as<bool>(), !c.equal);
  }
}

// Stands outside the test because it is a plain row type. The meaning of a row depends on the text
// in its last field, which the loop sorts into ordered and refused.
struct OrderCase {
  const char* name;
  Value a;
  Value b;
  const char* expected;  // "less", "equal", "greater" or the message
};

TEST(CompareOrder, Table) {
  // Points and ems order only when one unit is absent on both sides or a value is 0pt, so 0pt <
  // 1em holds while 1pt + 1em is refused even against itself. A relative length with zero ratio
  // orders as a length, and one with zero length as a ratio. In "1 < nan" the message shows 1.0,
  // since the integer is converted first. Arrays stop at the first difference: (1, "a") against
  // (2, 2) never compares "a" with 2.
  OrderCase cases[] = {
      {"1 < 2.5", i(1), f(2.5), "less"},
      {"2 < 1", i(2), i(1), "greater"},
      {"int and float of one number", i(3), f(3.0), "equal"},
      {"0.0 and -0.0", f(0.0), f(-0.0), "equal"},
      {"1 < \"a\"", i(1), str("a"), "cannot compare integer and string"},
      {"1 < nan", i(1), f(kNan), "cannot compare 1.0 with float.nan"},
      {"nan < 1", f(kNan), i(1), "cannot compare float.nan with 1.0"},
      {"nan < nan", f(kNan), f(kNan), "cannot compare float.nan with float.nan"},
      {"int and decimal", i(1), dec("1.5"), "less"},
      {"decimal and int", dec("2.0"), i(2), "equal"},
      {"decimals", dec("-1"), dec("-1.5"), "greater"},
      {"float and decimal", f(1.0), dec("1"), "cannot compare float and decimal"},
      {"true > false", Value(true), Value(false), "greater"},
      {"none < none", Value::none(), Value::none(), "cannot compare none and none"},
      {"1pt < 1em", pt(1), em(1), "cannot compare 1pt with 1em"},
      {"0pt < 1em", pt(0), em(1), "less"},
      {"1em < 2em", em(1), em(2), "less"},
      {"mixed lengths", pt_em(1, 1), pt_em(1, 1), "cannot compare 1pt + 1em with 1pt + 1em"},
      {"1pt < 50%", pt(1), pct(50), "cannot compare length and ratio"},
      {"length and relative without ratio", pt(10), rel(0, 10), "equal"},
      {"relative without ratio and length", rel(0, 5), pt(10), "less"},
      {"length and relative of ems", pt(1), rel(0, 0, 1), "cannot compare 1pt with 1em"},
      {"length and relative with ratio", pt(1), rel(50, 1), "cannot compare length and relative length"},
      {"relative with ratio and length", rel(50, 1), pt(1), "cannot compare relative length and length"},
      {"ratio and relative without length", pct(50), rel(60, 0), "less"},
      {"relative without length and ratio", rel(60, 0), pct(50), "greater"},
      {"ratio and relative with ems", pct(50), rel(50, 0, 1), "cannot compare ratio and relative length"},
      {"relatives by ratio", rel(50, 0), rel(20, 0), "greater"},
      {"relatives by length", rel(0, 1), rel(0, 2), "less"},
      {"relatives of both parts", rel(50, 1), rel(50, 1), "cannot compare 50% + 1pt with 50% + 1pt"},
      {"ratios", pct(10), pct(20), "less"},
      {"angles", Value(Angle::deg(90)), Value(Angle::deg(45)), "greater"},
      {"fractions", Value(Fr(1)), Value(Fr(1)), "equal"},
      {"\"abc\" < \"abd\"", str("abc"), str("abd"), "less"},
      {"\"ab\" < \"abc\"", str("ab"), str("abc"), "less"},
      {"\"B\" < \"a\" by bytes", str("B"), str("a"), "less"},
      {"non-ASCII bytes after ASCII", str("\xC3\xA9"), str("z"), "greater"},
      {"(1, 2) < (1, 3)", arr({i(1), i(2)}), arr({i(1), i(3)}), "less"},
      {"(1, 2) < (1, 2, 0)", arr({i(1), i(2)}), arr({i(1), i(2), i(0)}), "less"},
      {"arrays of equal elements", arr({i(1), f(2.0)}), arr({f(1.0), i(2)}), "equal"},
      {"(1, \"a\") < (1, 2)", arr({i(1), str("a")}), arr({i(1), i(2)}), "cannot compare string and integer"},
      {"the first differing element decides", arr({i(1), str("a")}), arr({i(2), i(2)}), "less"},
      {"an element that does not order", arr({Value::none()}), arr({Value::none()}), "cannot compare none and none"},
      {"version(1, 2) and version(1, 2, 0)", Value(Version{1, 2}), Value(Version{1, 2, 0}), "equal"},
      {"versions", Value(Version{1, 10}), Value(Version{1, 9, 9}), "greater"},
      {"dates", date(2024, 3, 1), date(2024, 2, 29), "greater"},
      {"times", clock(10, 0, 0), clock(10, 0, 1), "less"},
      {"times by nanoseconds", Value(Datetime::time(Time{10, 0, 0, 2})), Value(Datetime::time(Time{10, 0, 0, 1})),
       "greater"},
      {"datetimes by day first", date_time(2023, 23), date_time(2024, 0), "less"},
      {"datetimes by time", date_time(2024, 5), date_time(2024, 5), "equal"},
      {"date and time", date(2024, 1, 1), clock(1, 0, 0), "cannot compare date and time"},
      {"time and datetime", clock(1, 0, 0), date_time(2024, 0), "cannot compare time and datetime"},
      {"durations by seconds", Value(Duration{2, 0}), Value(Duration{1, 999}), "greater"},
      {"durations by nanoseconds", Value(Duration{1, 5}), Value(Duration{1, 6}), "less"},
      {"symbols do not order", Value(Symbol::single("a")), Value(Symbol::single("b")),
       "cannot compare symbol and symbol"},
      {"labels do not order", Value(Label::from_name("a")), Value(Label::from_name("b")),
       "cannot compare label and label"},
      {"dictionaries do not order", Value(Dict()), Value(Dict()), "cannot compare dictionary and dictionary"},
      {"auto and auto", Value::auto_(), Value::auto_(), "cannot compare auto and auto"},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto ord = ops::compare(c.a, c.b);
    std::string expected = c.expected;
    // Fatal, because the checks after it build on the expected outcome. The trace above names the
    // row that failed.
    ASSERT_EQ(describe(ord), expected);
    // Any other text is the message of a refusal, so a misspelt ordering word would be looked for
    // as an error.
    bool ordered = expected == "less" || expected == "equal" || expected == "greater";
    if (ordered) {
      // The reversed pair orders the other way.
      std::string reversed = expected == "less" ? "greater" : expected == "greater" ? "less" : "equal";
      // Refused pairs are not reversed here, since their messages name the operands in order and
      // would read differently.
      EXPECT_EQ(describe(ops::compare(c.b, c.a)), reversed);
    }
    // The operators take their values by value and are listed with their answer for each ordering.
    // leq and geq both hold for equal, while lt and gt do not.
    struct Wrapper {
      HintedResult<Value> (*op)(Value, Value);
      bool holds_for_less, holds_for_equal, holds_for_greater;
    };
    const Wrapper wrappers[] = {
        {ops::lt, true, false, false},
        {ops::gt, false, false, true},
        {ops::leq, true, true, false},
        {ops::geq, false, true, true},
    };
    for (const Wrapper& w : wrappers) {
      HintedResult<Value> result = w.op(c.a, c.b);
      if (!ordered) {
        ASSERT_TRUE(result.is_err());
        // The operators pass the comparison's message on as a single item, without adding hints.
        EXPECT_EQ(result.error().items().size(), 1u);
        EXPECT_EQ(result.error().message(), expected);
        continue;
      }
      // Fatal, so that value() is read only from a success.
      ASSERT_TRUE(result.is_ok());
      // Picks the column that fits the ordering: for "equal" this gives false, false, true, true
      // down the table.
      bool holds = expected == "less" ? w.holds_for_less : expected == "equal" ? w.holds_for_equal : w.holds_for_greater;
      EXPECT_EQ(result.value().as<bool>(), holds);
    }
  }
}

// A shorter version is read as if padded with zeros, 1.2 as 1.2.0. Both inclusive operators must
// therefore hold and the strict one must not, where a comparison like that of arrays would put the
// shorter one first.
TEST(CompareOrder, VersionsOrderLikeTheirPaddedComponents) {
  EXPECT_TRUE(ops::leq(Value(Version{1, 2}), Value(Version{1, 2, 0})).value().as<bool>());
  EXPECT_TRUE(ops::geq(Value(Version{1, 2}), Value(Version{1, 2, 0})).value().as<bool>());
  EXPECT_FALSE(ops::lt(Value(Version{1, 2}), Value(Version{1, 2, 0})).value().as<bool>());
}

}  // namespace compare_test
}  // namespace runel
