// The arithmetic operators: which kinds combine into what, and the exact refusals.
#include "runel/library/foundations/ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/symbol_elem.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling.h"
#include "runel/library/visualize/stroke.h"

namespace runel {
namespace ops_test {

// The ends of the signed range, where one more step must be refused instead of wrapping.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

Value pt(double v) { return Value(Length(Abs::pt(v))); }
Value em(double v) { return Value(Length(Em(v))); }
Value pt_em(double p, double e) { return Value(Length(Abs::pt(p), Em(e))); }
// Takes a percentage and stores a fraction: 50 becomes a ratio of 0.5.
Value pct(double v) { return Value(Ratio(v / 100.0)); }
// Takes the percentage first, then points, then em: rel(50, 1, 1) stands for 50% + 1pt + 1em. The
// em part defaults to zero, as most rows do not need it.
Value rel(double percent, double p, double e = 0.0) {
  return Value(Rel<Length>(Ratio(percent / 100.0), Length(Abs::pt(p), Em(e))));
}
Value deg(double v) { return Value(Angle::deg(v)); }
Value fr(double v) { return Value(Fr(v)); }
// Dereferences the parse result unchecked, so the text must be a valid decimal.
Value dec(const char* text) { return Value(*Decimal::parse(text)); }
Value str(const char* text) { return Value::str(text); }
Value sym(const char* text) { return Value(Symbol::plain(text)); }
// For a negative duration both parts are negative: 1s minus 2.5s is expected as secs(-1,
// -500'000'000). Nanoseconds carry into seconds, so 1.6s plus 2.6s is secs(4, 200'000'000).
Value secs(int64_t s, int32_t ns = 0) { return Value(Duration{s, ns}); }
// A date without a time. Adding whole days keeps it one: 28 February 2024 plus two days is 1
// March, as 2024 is a leap year. Adding an hour turns it into a full datetime instead.
Value day(int32_t y, uint8_t m, uint8_t d) { return Value(Datetime::date(Date{y, m, d})); }
// A time without a date wraps at midnight: 23:00:00 plus 7200 seconds is 01:00:00, with no day to
// carry into.
Value clock(uint8_t h, uint8_t m, uint8_t s) { return Value(Datetime::time(Time{h, m, s})); }
// The parameter type lets a lone horizontal or vertical alignment be passed as well, which the
// refusal of left + right needs.
Value align(Alignment a) { return IntoValue<Alignment>::into_value(a); }
Value red() { return Value(Color(ColorSpace::Srgb, {1.0f, 0.0f, 0.0f, 1.0f})); }
Value ints(std::vector<int64_t> items) {
  Array out;
  for (int64_t item : items) out.push(Value(item));
  return Value(std::move(out));
}

Content text_elem(const char* text) { return TextElem::packed(Str(text)); }
Content symbol_elem(const char* text) { return SymbolElem::packed(SharedString(text)); }
Content strong(const char* text) { return text_elem(text).strong(); }
// Packs the children exactly as given, without merging or flattening. Expected values built with
// it therefore state the precise structure an addition must produce: "a" plus the sequence of "b"
// and "c" is one flat sequence of three, not a nested one.
Content sequence(std::vector<Content> children) { return pack(SequenceElem{std::move(children)}); }
Value content(Content c) { return Value(std::move(c)); }
Value text(const char* text) { return content(text_elem(text)); }

using Binary = HintedResult<Value> (*)(Value, Value);

// Accepts failures too, so the helpers below can print whatever came back, whichever outcome they
// wanted. The type name stands beside the text because two kinds can read alike.
std::string describe(const HintedResult<Value>& result) {
  if (result.is_err()) return "error: " + result.error().message().str();
  return std::string(result->ty().long_name()) + " " + result->repr().str();
}

// Same kind and equal, so that the float 2.0 is not taken for the integer 2.
void expect_value(const HintedResult<Value>& result, const Value& expected) {
  // Guards the dereferences below. It returns from this helper alone, so the loops in the tests
  // carry on with their next row.
  ASSERT_TRUE(result.is_ok()) << describe(result);
  EXPECT_EQ(result->kind(), expected.kind()) << describe(result);
  EXPECT_TRUE(*result == expected) << describe(result) << ", expected " << expected.repr().str();
}

void expect_error(const HintedResult<Value>& result, const char* message) {
  ASSERT_TRUE(result.is_err()) << describe(result);
  EXPECT_EQ(result.error().message().str(), message);
  // Refusals come as a bare message, so one that gained a hint would fail here even with the right
  // wording.
  EXPECT_TRUE(result.error().hints().empty());
}

// One successful operation. The operator is a plain function pointer, so rows for different
// operators can share one table and one loop.
struct Case {
  const char* name;
  Binary op;
  Value lhs, rhs;
  Value expected;
};

// The counterpart for refusals, holding the exact message in place of a result.
struct Failure {
  const char* name;
  Binary op;
  Value lhs, rhs;
  const char* message;
};

// Every row of the addition table, in its order, then the refusals.
TEST(Ops, AdditionTable) {
  // Joins both outcomes in one record because the table mixes them. When a message is set the
  // expected value is ignored, and those rows fill it with none.
  struct Row {
    const char* name;
    Value lhs, rhs;
    Value expected;
    const char* message;  // null when the addition succeeds
  };
  // Sets paint and thickness and leaves every other stroke field at its default, so an addition
  // that also filled in something else would not compare equal.
  auto stroke = [](Paint paint, double thickness) {
    return Stroke{Smart<Paint>::custom(std::move(paint)), Smart<Length>::custom(Length(Abs::pt(thickness)))}
        .into_value();
  };
  // A null name makes a positional argument. Spans are detached throughout, as these rows are
  // about values and names.
  auto args = [](std::vector<std::pair<const char*, int64_t>> items) {
    SharedVec<Arg> out;
    for (auto [name, v] : items) {
      out.push(Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, Spanned<Value>(Value(v), Span::detached()),
                   Span::detached()});
    }
    return Value(Args(Span::detached(), std::move(out)));
  };
  // Insertion order matters when dictionaries merge: a key present on both sides keeps its place
  // on the left and takes the value from the right. Adding (c: 3, a: 9) to (a: 1, b: 2) is
  // expected to give (a: 9, b: 2, c: 3).
  auto dict = [](std::vector<std::pair<const char*, int64_t>> items) {
    Dict out;
    for (auto [key, v] : items) out.insert(Str(key), Value(v));
    return Value(std::move(out));
  };
  const Gradient gradient(Gradient::Kind::Linear);
  const Tiling tiling;
  const Value bold_b = content(strong("b"));
  // A default-constructed value is none. In the rows where the addition succeeds it acts as the
  // neutral operand, returning the other side unchanged.
  const Value none;

  // Mixed numeric kinds widen, so integer plus float is a float and integer plus decimal a
  // decimal, but float plus decimal is refused. Lengths, ratios and relative lengths combine part
  // by part: 50% + (10% + 1pt) is 60% + 1pt. Overflow is an error for integers and decimals. Many
  // pairs appear in both orders, because each order has to be supported separately and a refusal
  // names the left kind first.
  const Row rows[] = {
      {"none + none", none, none, none, nullptr},
      {"none + 5", none, Value(5), Value(5), nullptr},
      {"5 + none", Value(5), none, Value(5), nullptr},
      {"none + string", none, str("a"), str("a"), nullptr},
      {"content + none", text("a"), none, text("a"), nullptr},
      {"1 + 2", Value(1), Value(2), Value(3), nullptr},
      {"max + 1", Value(kMax), Value(1), none, "value is too large"},
      {"min + -1", Value(kMin), Value(-1), none, "value is too large"},
      {"1 + 2.5", Value(1), Value(2.5), Value(3.5), nullptr},
      {"2.5 + 1", Value(2.5), Value(1), Value(3.5), nullptr},
      {"0.5 + 0.25", Value(0.5), Value(0.25), Value(0.75), nullptr},
      {"1 + decimal", Value(1), dec("0.5"), dec("1.5"), nullptr},
      {"decimal + 1", dec("0.5"), Value(1), dec("1.5"), nullptr},
      {"decimal + decimal", dec("0.1"), dec("0.2"), dec("0.3"), nullptr},
      {"decimal max + 1", Value(Decimal::max()), Value(1), none, "value is too large"},
      {"1 + decimal max", Value(1), Value(Decimal::max()), none, "value is too large"},
      {"decimal max + decimal max", Value(Decimal::max()), Value(Decimal::max()), none, "value is too large"},
      {"angles", deg(90), deg(90), deg(180), nullptr},
      {"1pt + 1em", pt(1), em(1), pt_em(1, 1), nullptr},
      {"1pt + 50%", pt(1), pct(50), rel(50, 1), nullptr},
      {"1pt + (50% + 1em)", pt(1), rel(50, 0, 1), rel(50, 1, 1), nullptr},
      {"50% + 1pt", pct(50), pt(1), rel(50, 1), nullptr},
      {"50% + 50%", pct(50), pct(50), pct(100), nullptr},
      {"50% + (10% + 1pt)", pct(50), rel(10, 1), rel(60, 1), nullptr},
      {"(10% + 1pt) + 1pt", rel(10, 1), pt(1), rel(10, 2), nullptr},
      {"(10% + 1pt) + 50%", rel(10, 1), pct(50), rel(60, 1), nullptr},
      {"relative + relative", rel(25, 1, 1), rel(25, 2, 2), rel(50, 3, 3), nullptr},
      {"fractions", fr(1), fr(2), fr(3), nullptr},
      {"color + length", red(), pt(2), stroke(Paint(red().as<Color>()), 2), nullptr},
      {"gradient + length", Value(gradient), pt(2), stroke(Paint(gradient), 2), nullptr},
      {"tiling + length", Value(tiling), pt(2), stroke(Paint(tiling), 2), nullptr},
      {"length + color", pt(2), red(), stroke(Paint(red().as<Color>()), 2), nullptr},
      {"length + gradient", pt(2), Value(gradient), stroke(Paint(gradient), 2), nullptr},
      {"length + tiling", pt(2), Value(tiling), stroke(Paint(tiling), 2), nullptr},
      {"symbols", sym("a"), sym("b"), str("ab"), nullptr},
      {"symbol + string", sym("a"), str("bc"), str("abc"), nullptr},
      {"string + symbol", str("ab"), sym("c"), str("abc"), nullptr},
      {"strings", str("ab"), str("cd"), str("abcd"), nullptr},
      {"symbol + content", sym("a"), bold_b, content(sequence({symbol_elem("a"), strong("b")})), nullptr},
      {"string + content", str("a"), bold_b, content(sequence({text_elem("a"), strong("b")})), nullptr},
      {"string + sequence", str("a"), content(sequence({text_elem("b"), text_elem("c")})),
       content(sequence({text_elem("a"), text_elem("b"), text_elem("c")})), nullptr},
      {"content + symbol", bold_b, sym("a"), content(sequence({strong("b"), symbol_elem("a")})), nullptr},
      {"content + string", bold_b, str("a"), content(sequence({strong("b"), text_elem("a")})), nullptr},
      {"content + content", text("a"), bold_b, content(sequence({text_elem("a"), strong("b")})), nullptr},
      {"bytes", Value(Bytes::from_string("ab")), Value(Bytes::from_string("c")), Value(Bytes::from_string("abc")),
       nullptr},
      {"arrays", ints({1, 2}), ints({3}), ints({1, 2, 3}), nullptr},
      {"empty array + array", ints({}), ints({3}), ints({3}), nullptr},
      {"dictionaries", dict({{"a", 1}, {"b", 2}}), dict({{"c", 3}, {"a", 9}}), dict({{"a", 9}, {"b", 2}, {"c", 3}}),
       nullptr},
      {"arguments", args({{nullptr, 1}, {"x", 2}}), args({{"x", 3}}), args({{nullptr, 1}, {"x", 3}}), nullptr},
      {"date + duration", day(2024, 2, 28), secs(2 * 86400), day(2024, 3, 1), nullptr},
      {"time + duration", clock(23, 0, 0), secs(7200), clock(1, 0, 0), nullptr},
      {"date + hours", day(2024, 2, 28), secs(3600), Value(Datetime::datetime(Date{2024, 2, 28}, Time{1, 0, 0})), nullptr},
      {"duration + date", secs(86400), day(2024, 12, 31), day(2025, 1, 1), nullptr},
      {"date + duration past 9999", day(9999, 12, 31), secs(86400), none, "the result is outside the years -9999 to 9999"},
      {"durations", secs(1, 600'000'000), secs(2, 600'000'000), secs(4, 200'000'000), nullptr},
      {"left + top", align(HAlignment::Left), align(VAlignment::Top),
       align(Alignment::both(HAlignment::Left, VAlignment::Top)), nullptr},
      {"left + right", align(HAlignment::Left), align(HAlignment::Right), none,
       "cannot add two horizontal alignments"},

      {"string + integer", str("a"), Value(1), none, "cannot add string and integer"},
      {"integer + string", Value(1), str("a"), none, "cannot add integer and string"},
      {"float + decimal", Value(1.5), dec("1"), none, "cannot add float and decimal"},
      {"length + angle", pt(1), deg(1), none, "cannot add length and angle"},
      {"left + 1", align(HAlignment::Left), Value(1), none, "cannot add alignment and integer"},
      {"red + red", red(), red(), none, "cannot add color and color"},
      {"content + integer", bold_b, Value(1), none, "cannot add content and integer"},
      {"integer + content", Value(1), bold_b, none, "cannot add integer and content"},
      {"bytes + string", Value(Bytes::from_string("a")), str("a"), none, "cannot add bytes and string"},
      {"array + dictionary", ints({}), dict({}), none, "cannot add array and dictionary"},
      {"true + true", Value(true), Value(true), none, "cannot add boolean and boolean"},
      {"date + date", day(2024, 1, 1), day(2024, 1, 1), none, "cannot add datetime and datetime"},
      {"date + integer", day(2024, 1, 1), Value(1), none, "cannot add datetime and integer"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The message, not the expected value, decides which outcome a row demands.
    if (row.message) {
      expect_error(ops::add(row.lhs, row.rhs), row.message);
    } else {
      expect_value(ops::add(row.lhs, row.rhs), row.expected);
    }
  }
}

TEST(Ops, BinaryResults) {
  // Subtracting a relative length negates each of its parts: 1pt - (50% + 1em) is -50% + 1pt -
  // 1em. Float overflow is not refused, so 1e308 * 10.0 is infinity. Dividing integers gives a
  // float even when it comes out even, as 6 / 3 is 2.0. A relative length divides like a plain one
  // when its ratio part is zero, (0% + 2pt) / 1pt being 2.0, and like a ratio when its length part
  // is zero.
  const Case cases[] = {
      {"3 - 5", ops::sub, Value(3), Value(5), Value(-2)},
      {"3 - 0.5", ops::sub, Value(3), Value(0.5), Value(2.5)},
      {"0.5 - 3", ops::sub, Value(0.5), Value(3), Value(-2.5)},
      {"1 - decimal", ops::sub, Value(1), dec("0.25"), dec("0.75")},
      {"decimal - 1", ops::sub, dec("0.25"), Value(1), dec("-0.75")},
      {"10pt - 10pt", ops::sub, pt(10), pt(10), pt(0)},
      {"angles", ops::sub, Value(Angle::rad(3)), Value(Angle::rad(1)), Value(Angle::rad(2))},
      {"1pt - 50%", ops::sub, pt(1), pct(50), rel(-50, 1)},
      {"1pt - (50% + 1em)", ops::sub, pt(1), rel(50, 0, 1), rel(-50, 1, -1)},
      {"50% - 1pt", ops::sub, pct(50), pt(1), rel(50, -1)},
      {"50% - 20%", ops::sub, pct(50), pct(20), pct(30)},
      {"50% - (20% + 1pt)", ops::sub, pct(50), rel(20, 1), rel(30, -1)},
      {"relative - length", ops::sub, rel(10, 3), pt(1), rel(10, 2)},
      {"relative - ratio", ops::sub, rel(10, 3), pct(5), rel(5, 3)},
      {"relative - relative", ops::sub, rel(10, 3, 1), rel(5, 1, 1), rel(5, 2)},
      {"fractions", ops::sub, fr(3), fr(1), fr(2)},
      {"durations", ops::sub, secs(1), secs(2, 500'000'000), secs(-1, -500'000'000)},

      {"ints", ops::mul, Value(6), Value(-7), Value(-42)},
      {"int * float", ops::mul, Value(2), Value(1.5), Value(3.0)},
      {"1e308 * 10.0", ops::mul, Value(1e308), Value(10.0), Value(std::numeric_limits<double>::infinity())},
      {"2 * 1pt", ops::mul, Value(2), pt_em(1, 1), pt_em(2, 2)},
      {"0.5 * angle", ops::mul, Value(0.5), deg(90), deg(45)},
      {"2 * 50%", ops::mul, Value(2), pct(50), pct(100)},
      {"2 * 1fr", ops::mul, Value(2), fr(1), fr(2)},
      {"2 * relative", ops::mul, Value(2), rel(10, 1, 1), rel(20, 2, 2)},
      {"length * 2", ops::mul, pt(3), Value(2), pt(6)},
      {"length * 50%", ops::mul, pt(3), pct(50), pt(1.5)},
      {"angle * 50%", ops::mul, deg(90), pct(50), deg(45)},
      {"50% * 2", ops::mul, pct(50), Value(2), pct(100)},
      {"50% * 50%", ops::mul, pct(50), pct(50), pct(25)},
      {"50% * length", ops::mul, pct(50), pt(3), pt(1.5)},
      {"50% * angle", ops::mul, pct(50), deg(90), deg(45)},
      {"50% * relative", ops::mul, pct(50), rel(10, 2), rel(5, 1)},
      {"50% * fraction", ops::mul, pct(50), fr(2), fr(1)},
      {"relative * 50%", ops::mul, rel(10, 2), pct(50), rel(5, 1)},
      {"fraction * 2.5", ops::mul, fr(2), Value(2.5), fr(5)},
      {"2 * decimal", ops::mul, Value(2), dec("0.25"), dec("0.50")},
      {"decimal * decimal", ops::mul, dec("1.5"), dec("1.5"), dec("2.25")},
      {"2 * duration", ops::mul, Value(2), secs(1, 500'000'000), secs(3)},
      {"duration * 0.5", ops::mul, secs(3), Value(0.5), secs(1, 500'000'000)},
      {"2 * \"ab\"", ops::mul, Value(2), str("ab"), str("abab")},
      {"\"ab\" * 2", ops::mul, str("ab"), Value(2), str("abab")},
      {"\"ab\" * 0", ops::mul, str("ab"), Value(0), str("")},
      {"2 * array", ops::mul, Value(2), ints({1, 2}), ints({1, 2, 1, 2})},
      {"array * 0", ops::mul, ints({1, 2}), Value(0), ints({})},

      {"7 / 2", ops::div, Value(7), Value(2), Value(3.5)},
      {"6 / 3", ops::div, Value(6), Value(3), Value(2.0)},
      {"1 / 4.0", ops::div, Value(1), Value(4.0), Value(0.25)},
      {"decimal / 4", ops::div, dec("1"), Value(4), dec("0.25")},
      {"3 / decimal", ops::div, Value(3), dec("1.5"), dec("2")},
      {"length / 2", ops::div, pt_em(2, 4), Value(2), pt_em(1, 2)},
      {"1pt / 2pt", ops::div, pt(1), pt(2), Value(0.5)},
      {"1em / 2em", ops::div, em(1), em(2), Value(0.5)},
      {"1pt / (0% + 2pt)", ops::div, pt(1), rel(0, 2), Value(0.5)},
      {"angle / 2", ops::div, deg(90), Value(2), deg(45)},
      {"angle / angle", ops::div, deg(90), deg(45), Value(2.0)},
      {"ratio / 2", ops::div, pct(50), Value(2), pct(25)},
      {"ratio / ratio", ops::div, pct(50), pct(25), Value(2.0)},
      {"ratio / (50% + 0pt)", ops::div, pct(50), rel(25, 0), Value(2.0)},
      {"relative / 2", ops::div, rel(10, 2), Value(2), rel(5, 1)},
      {"(0% + 2pt) / 1pt", ops::div, rel(0, 2), pt(1), Value(2.0)},
      {"(50% + 0pt) / 25%", ops::div, rel(50, 0), pct(25), Value(2.0)},
      {"(0% + 2pt) / (0% + 1pt)", ops::div, rel(0, 2), rel(0, 1), Value(2.0)},
      {"(50% + 0pt) / (25% + 0pt)", ops::div, rel(50, 0), rel(25, 0), Value(2.0)},
      {"fraction / 2", ops::div, fr(3), Value(2), fr(1.5)},
      {"fraction / fraction", ops::div, fr(3), fr(2), Value(1.5)},
      {"duration / 2", ops::div, secs(3), Value(2), secs(1, 500'000'000)},
      {"duration / duration", ops::div, secs(3), secs(1, 500'000'000), Value(2.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The kind is compared along with the value, which is what separates the 2.0 expected from 6 /
    // 3 from an integer 2.
    expect_value(c.op(c.lhs, c.rhs), c.expected);
  }
}

TEST(Ops, BinaryFailures) {
  // The zero check comes before the check on kinds, so "a" / 0 complains about zero while "a" / 2
  // complains about the string. Negative zero and the decimal 0.00 count as zero too. The huge
  // array row must fail before anything is built, since two items repeated that often exceed any
  // possible size. Subtraction names its right operand first: none - 5 reads "integer from none".
  const Failure cases[] = {
      {"min - 1", ops::sub, Value(kMin), Value(1), "value is too large"},
      {"max * 2", ops::mul, Value(kMax), Value(2), "value is too large"},
      {"decimal min - decimal max", ops::sub, Value(Decimal::min()), Value(Decimal::max()), "value is too large"},
      {"decimal max * 2", ops::mul, Value(Decimal::max()), Value(2), "value is too large"},
      {"decimal max / 0.1", ops::div, Value(Decimal::max()), dec("0.1"), "value is too large"},

      {"none - 5", ops::sub, Value(), Value(5), "cannot subtract integer from none"},
      {"\"a\" - 1", ops::sub, str("a"), Value(1), "cannot subtract integer from string"},
      {"strings", ops::sub, str("a"), str("b"), "cannot subtract string from string"},
      {"length - angle", ops::sub, pt(1), deg(1), "cannot subtract angle from length"},

      {"\"ab\" * -1", ops::mul, str("ab"), Value(-1), "number must be at least zero"},
      {"-1 * array", ops::mul, Value(-1), ints({1}), "number must be at least zero"},
      {"huge array", ops::mul, ints({1, 2}), Value(kMax), "cannot repeat this array 9223372036854775807 times"},
      {"\"ab\" * 1.5", ops::mul, str("ab"), Value(1.5), "cannot multiply string with float"},
      {"length * length", ops::mul, pt(1), pt(1), "cannot multiply length with length"},
      {"float * decimal", ops::mul, Value(1.5), dec("2"), "cannot multiply float with decimal"},

      {"\"a\" / 0", ops::div, str("a"), Value(0), "cannot divide by zero"},
      {"1 / 0", ops::div, Value(1), Value(0), "cannot divide by zero"},
      {"1.0 / 0.0", ops::div, Value(1.0), Value(0.0), "cannot divide by zero"},
      {"1.0 / -0.0", ops::div, Value(1.0), Value(-0.0), "cannot divide by zero"},
      {"1pt / 0pt", ops::div, pt(1), pt(0), "cannot divide by zero"},
      {"angle / 0deg", ops::div, deg(1), deg(0), "cannot divide by zero"},
      {"ratio / 0%", ops::div, pct(1), pct(0), "cannot divide by zero"},
      {"relative / zero relative", ops::div, rel(1, 1), rel(0, 0), "cannot divide by zero"},
      {"fraction / 0fr", ops::div, fr(1), fr(0), "cannot divide by zero"},
      {"decimal / decimal 0", ops::div, dec("1"), dec("0.00"), "cannot divide by zero"},
      {"duration / zero duration", ops::div, secs(1), secs(0), "cannot divide by zero"},
      {"(1pt + 1em) / 1pt", ops::div, pt_em(1, 1), pt(1), "cannot divide these two lengths"},
      {"1pt / (50% + 0pt)", ops::div, pt(1), rel(50, 0), "cannot divide length by relative length"},
      {"50% / (50% + 1pt)", ops::div, pct(50), rel(50, 1), "cannot divide ratio by relative length"},
      {"(50% + 1pt) / 1pt", ops::div, rel(50, 1), pt(1), "cannot divide relative length by length"},
      {"(50% + 1pt) / 50%", ops::div, rel(50, 1), pct(50), "cannot divide relative length by ratio"},
      {"relative / relative", ops::div, rel(50, 1), rel(50, 0), "cannot divide these two relative lengths"},
      {"\"a\" / 2", ops::div, str("a"), Value(2), "cannot divide string by integer"},
      {"float / decimal", ops::div, Value(1.5), dec("2"), "cannot divide float by decimal"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the full text, so swapping the operand kinds in a message or choosing another
    // refusal fails the row.
    expect_error(c.op(c.lhs, c.rhs), c.message);
  }
}

TEST(Ops, UnaryOperators) {
  // The same shape as a row of the addition table with a single operand. The expected value is
  // ignored when a message is set.
  struct Unary {
    const char* name;
    HintedResult<Value> (*op)(Value);
    Value value;
    Value expected;
    const char* message;  // null when the operation succeeds
  };
  // Negating the smallest integer overflows, because its magnitude is one more than the largest.
  // Negation reaches every part of a compound value, both the points and the em of a length and
  // both the seconds and the nanoseconds of a duration. Refusals come in two wordings, with and
  // without the word "unary", and which one applies depends on the kind: a string gets it for plus
  // but not for minus. Keep each text exactly as listed.
  const Unary cases[] = {
      {"-5", ops::neg, Value(5), Value(-5), nullptr},
      {"-(min)", ops::neg, Value(kMin), Value(), "value is too large"},
      {"-1.5", ops::neg, Value(1.5), Value(-1.5), nullptr},
      {"-decimal", ops::neg, dec("1.5"), dec("-1.5"), nullptr},
      {"-length", ops::neg, pt_em(1, -2), pt_em(-1, 2), nullptr},
      {"-angle", ops::neg, deg(90), deg(-90), nullptr},
      {"-ratio", ops::neg, pct(50), pct(-50), nullptr},
      {"-fraction", ops::neg, fr(2), fr(-2), nullptr},
      {"-relative", ops::neg, rel(10, 1, 1), rel(-10, -1, -1), nullptr},
      {"-duration", ops::neg, secs(1, 500'000'000), secs(-1, -500'000'000), nullptr},
      {"-datetime", ops::neg, Value(Datetime::date(Date{2024, 1, 1})), Value(),
       "cannot apply unary '-' to datetime"},
      {"-\"a\"", ops::neg, str("a"), Value(), "cannot apply '-' to string"},
      {"-none", ops::neg, Value(), Value(), "cannot apply '-' to none"},

      {"+5", ops::pos, Value(5), Value(5), nullptr},
      {"+1.5", ops::pos, Value(1.5), Value(1.5), nullptr},
      {"+relative", ops::pos, rel(10, 1), rel(10, 1), nullptr},
      {"+decimal", ops::pos, dec("1.50"), dec("1.50"), nullptr},
      {"+\"a\"", ops::pos, str("a"), Value(), "cannot apply unary '+' to string"},
      {"+symbol", ops::pos, sym("a"), Value(), "cannot apply unary '+' to symbol"},
      {"+content", ops::pos, Value(Content::empty()), Value(), "cannot apply unary '+' to content"},
      {"+array", ops::pos, ints({}), Value(), "cannot apply unary '+' to array"},
      {"+left", ops::pos, align(HAlignment::Left), Value(), "cannot apply unary '+' to alignment"},
      {"+none", ops::pos, Value(), Value(), "cannot apply '+' to none"},
      {"+duration", ops::pos, secs(1), Value(), "cannot apply '+' to duration"},
      {"+color", ops::pos, red(), Value(), "cannot apply '+' to color"},
  };
  for (const Unary& c : cases) {
    SCOPED_TRACE(c.name);
    // A set message means the row expects a refusal; otherwise the result must match in kind and
    // value.
    if (c.message) {
      expect_error(c.op(c.value), c.message);
    } else {
      expect_value(c.op(c.value), c.expected);
    }
  }
}

TEST(Ops, PaintPlusLengthIsAStroke) {
  HintedResult<Value> left = ops::add(red(), pt(2));
  HintedResult<Value> right = ops::add(pt(2), red());
  // Both results are dereferenced from here on, so a failed addition has to end the test now.
  ASSERT_TRUE(left.is_ok()) << describe(left);
  ASSERT_TRUE(right.is_ok()) << describe(right);
  EXPECT_EQ(left->ty(), Type(types::stroke));
  // The order of the operands leaves no trace in the stroke.
  EXPECT_TRUE(*left == *right);
  // The stroke is held inside a dynamic value, so its fields can be reached only through a
  // downcast, which yields null for another type.
  const Stroke* stroke = left->as<DynValue>().downcast<Stroke>();
  ASSERT_NE(stroke, nullptr);
  // Reading the custom value is meaningful only once the field is known to be set, so each field
  // is checked before its value.
  ASSERT_TRUE(stroke->thickness.is_custom());
  EXPECT_EQ(stroke->thickness.custom_value(), Length(Abs::pt(2)));
  ASSERT_TRUE(stroke->paint.is_custom());
  EXPECT_TRUE(stroke->paint.custom_value().to_value() == red());
  // Thickness takes part in equality, so the earlier match was not merely two strokes with the
  // same paint.
  EXPECT_FALSE(*left == *ops::add(red(), pt(3)));
  // Equal values must have equal hashes, or anything keyed by hash would treat the two orders as
  // different strokes.
  EXPECT_EQ(hash128(*left), hash128(*right));
}

TEST(Ops, SharedOperandsAreLeftUnchanged) {
  // Long enough, in its own words, not to be stored inline, so the test covers text that copies
  // may share. A short text might be copied outright and would prove nothing about sharing.
  Value text = str("a longer text than fits inline");
  Value array = ints({1});
  Dict entries;
  entries.insert(Str("a"), Value(1));
  entries.insert(Str("b"), Value(2));
  Value dict(entries);
  Dict more;
  more.insert(Str("c"), Value(3));
  // Inserted after "c" on purpose: the merge must leave "a" in its first place from the left
  // operand and not adopt the order used here.
  more.insert(Str("a"), Value(9));

  // The named value is copied into the call, so the operand has a second holder. Appending in
  // place without separating the two first would alter the variable, which the checks at the end
  // of this test would reveal.
  expect_value(ops::add(text, str("!")), str("a longer text than fits inline!"));
  expect_value(ops::add(array, ints({2})), ints({1, 2}));
  HintedResult<Value> merged = ops::add(dict, Value(more));
  ASSERT_TRUE(merged.is_ok());
  // Compares the printed form because it shows the order of the keys along with their values.
  EXPECT_EQ(merged->repr().str(), "(a: 9, b: 2, c: 3)");

  // The variables still hold their first contents after being used as left operands, which is the
  // point of the test.
  EXPECT_TRUE(text == str("a longer text than fits inline"));
  EXPECT_TRUE(array == ints({1}));
  EXPECT_EQ(dict.repr().str(), "(a: 1, b: 2)");
}

TEST(Ops, ContentJoinsAndRepeatsIntoSequences) {
  // Counts direct children without descending into nested sequences, which is how the checks below
  // tell joining from nesting. The value must hold a sequence element, as the unpacking does not
  // test for it.
  auto children = [](const Value& v) { return unpack<SequenceElem>(v.as<Content>()).children.size(); };
  // The children are empty content on purpose: they still count, so joining must not drop them.
  Content one = pack(SequenceElem{{Content::empty()}});
  Content two = pack(SequenceElem{{Content::empty(), Content::empty()}});
  Value joined = *ops::add(Value(one), Value(two));
  // One child plus two gives three in one flat sequence; nesting the operands would give two.
  EXPECT_EQ(children(joined), 3u);
  // The left operand's other holder keeps its one child.
  EXPECT_EQ(children(Value(one)), 1u);

  // Repeating does not flatten as joining does: three repetitions give three children, each the
  // whole two-child sequence, rather than six.
  EXPECT_EQ(children(*ops::mul(Value(int64_t{3}), Value(two))), 3u);
  // Zero repetitions return the shared empty content itself, not a sequence without children.
  EXPECT_TRUE(ops::mul(Value(two), Value(int64_t{0}))->as<Content>().ptr_eq(Content::empty()));
  HintedResult<Value> negative = ops::mul(Value(two), Value(int64_t{-1}));
  ASSERT_TRUE(negative.is_err());
  EXPECT_EQ(negative.error().message(), "number must be at least zero");
}

TEST(Ops, ArgumentsMerge) {
  // Builds one argument with detached spans; a null name makes it positional.
  auto arg = [](const char* name, int64_t v) {
    return Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, Spanned<Value>(Value(v), Span::detached()),
               Span::detached()};
  };
  SharedVec<Arg> left_items, right_items;
  left_items.push(arg(nullptr, 1));
  left_items.push(arg("x", 2));
  left_items.push(arg("y", 3));
  // The right side puts its named argument before its positional one, so the result shows that the
  // given order is kept and not sorted by sort of argument.
  right_items.push(arg("x", 4));
  right_items.push(arg(nullptr, 5));
  // Both operands get the same real span. If the sum took over either one, the last check of this
  // test would notice.
  const Span span = Span::from_raw(0x0001'0000'0000'0007);
  HintedResult<Value> sum = ops::add(Value(Args(span, left_items)), Value(Args(span, right_items)));
  ASSERT_TRUE(sum.is_ok()) << describe(sum);
  const Args& args = sum->as<Args>();
  // A name on the right removes the same name from the left, so x: 2 disappears and x: 4 appears
  // in the right operand's position. Positional arguments are never replaced: 1 and 5 both remain,
  // and the unmatched y: 3 keeps its place.
  EXPECT_EQ(sum->repr().str(), "arguments(1, y: 3, x: 4, 5)");
  // The merged arguments belong to neither source, so their span is detached even though both
  // operands agreed on one.
  EXPECT_TRUE(args.span().is_detached());
}

}  // namespace ops_test
}  // namespace runel
