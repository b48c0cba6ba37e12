/*
 * Pins down the behaviour of `Value`, the tagged union that carries the library's types: its size,
 * kind numbers, types, copying, equality, spans, docs, casts, hashes and printed form.
 * `one_of_each` supplies a value per variant, and its positions double as the expected kind
 * numbers, so the tests that loop over it depend on its order. `Probe` and `OtherProbe` stand in
 * as payloads of the dynamic variant. The larger tests are tables of rows run through one loop,
 * with a trace that names the row on failure. No state is shared between tests, so they can run in
 * any order.
 */
#include "runel/library/foundations/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/version.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/path.h"

namespace runel {
namespace value_test {

Decimal dec(bool negative, uint32_t scale, uint64_t mantissa) { return *Decimal::from_parts(negative, scale, mantissa); }

// Takes the ratio as a fraction, not a percentage, and the length in points: `rel(0.5, 1)` is 50%
// + 1pt.
Value rel(double ratio, double pt) { return Value(Rel<Length>(Ratio(ratio), Length(Abs::pt(pt)))); }

// A library type carried by the dynamic variant, as alignments and strokes will be.
struct Probe {
  // The whole state of the payload: equality, hash and both texts depend on nothing else, so two
  // probes made separately with the same number must compare equal.
  int n;
  std::string debug() const { return "Probe(" + std::to_string(n) + ")"; }
  SharedString repr() const { return SharedString("probe(" + std::to_string(n) + ")"); }
  void hash(StableHasher& h) const { h.write_i64(n); }
  // A dynamic value reports its payload's native type as its own. This is why the last row of the
  // type table reads "alignment" and why cast errors name that type.
  static Type native_type() { return types::alignment; }
  friend bool operator==(const Probe&, const Probe&) = default;
};
// Has the same field as `Probe` and feeds the same number to the hasher, but names another native
// type. Any difference seen between `Probe{1}` and `OtherProbe{1}` must therefore come from the
// payload's type and not from its contents.
struct OtherProbe {
  int n;
  std::string debug() const { return "OtherProbe"; }
  SharedString repr() const { return "other"; }
  void hash(StableHasher& h) const { h.write_i64(n); }
  static Type native_type() { return types::stroke; }
  friend bool operator==(const OtherProbe&, const OtherProbe&) = default;
};

// One value of every variant, in variant order.
std::vector<Value> one_of_each() {
  Span span = Span::detached();
  // A new variant has to be inserted here at the position of its kind number, and in the name
  // table of `EveryVariantHasItsNumberAndType` at the same position. Appending it at the end would
  // shift the comparison for the variants after its real place.
  return {
      Value::none(),
      Value::auto_(),
      Value(true),
      Value(int64_t{1}),
      Value(1.5),
      Value(Length(Abs::pt(1))),
      Value(Angle::deg(90)),
      Value(Ratio(0.5)),
      rel(0.5, 1),
      Value(Fr(1)),
      Value(Color(ColorSpace::Srgb, {1, 0, 0, 1})),
      Value(Gradient(Gradient::Kind::Linear)),
      Value(Tiling()),
      Value(Symbol::single("a")),
      Value(Version{1, 2}),
      Value::str("a string well beyond the inline capacity"),
      Value(Bytes::from_string("xyz")),
      Value(Label::from_name("intro")),
      Value(Datetime::date(Date{2024, 5, 1})),
      Value(dec(false, 1, 15)),
      Value(Duration{90, 0}),
      Value(Content::empty()),
      Value(Styles()),
      Value(Array{Value(int64_t{1})}),
      Value([] {
        // Built inside a lambda because the initializer list needs an expression, while filling a
        // dictionary takes statements.
        Dict d;
        d.insert("a", Value(int64_t{1}));
        return d;
      }()),
      Value(Func::native(kTypeConstructor)),
      Value(Args(span)),
      Value(Type(types::int_)),
      Value(Module(Str("m"))),
      Value(DynValue::make(Probe{1})),
  };
}

TEST(Value, IsSmall) {
  // An exact size, so growing a payload that is stored inline shows up here and not as a silent
  // cost wherever values are held.
  EXPECT_EQ(sizeof(Value), 32u);
  // Catches a variant that was added to the enum but not to `one_of_each`, which the looping tests
  // would otherwise skip unnoticed.
  EXPECT_EQ(one_of_each().size(), kValueKindCount);
}

TEST(Value, EveryVariantHasItsNumberAndType) {
  struct Case {
    const char* long_name;
  };
  // Indexed by kind number, in step with `one_of_each`. The loop is bounded by the values alone,
  // so this table needs a row for each of them.
  static constexpr Case kCases[] = {
      {"none"},    {"auto"},      {"boolean"}, {"integer"},  {"float"},      {"length"},  {"angle"},  {"ratio"},
      {"relative length"}, {"fraction"}, {"color"}, {"gradient"}, {"tiling"}, {"symbol"}, {"version"}, {"string"},
      {"bytes"},   {"label"},     {"datetime"}, {"decimal"}, {"duration"},  {"content"}, {"styles"}, {"array"},
      {"dictionary"}, {"function"}, {"arguments"}, {"type"}, {"module"},  {"alignment"},
  };
  std::vector<Value> values = one_of_each();
  for (size_t i = 0; i < values.size(); i++) {
    SCOPED_TRACE(kCases[i].long_name);
    EXPECT_EQ(static_cast<size_t>(values[i].kind()), i);
    EXPECT_EQ(values[i].ty().long_name(), kCases[i].long_name);
    // Constructing a type from a value answers the type of that value, even when the value is a
    // type itself: at index 27 the argument is `int`, and the result is the type named "type", not
    // `int`.
    EXPECT_EQ(Type::construct(values[i]), values[i].ty());
  }
}

TEST(Value, CopiesShareAndMovesLeaveNone) {
  // The text must be too long for inline storage. A short string would keep its bytes inside each
  // copy, and the comparison of data pointers below would fail although copying works.
  Value big = Value::str("a string well beyond the inline capacity");
  Value copy = big;
  EXPECT_EQ(copy.as<Str>().data(), big.as<Str>().data());  // one shared buffer

  Array items{Value(int64_t{1}), Value(int64_t{2})};
  Value array(items);
  Value moved = std::move(array);
  EXPECT_TRUE(array.is_none());  // NOLINT: the moved-from state is part of the contract
  // The elements are still the buffer that `items` holds, so neither wrapping the array in a value
  // nor moving that value copied them.
  EXPECT_TRUE(moved.as<Array>().items().ptr_eq(items.items()));

  // Every variant survives copying, assignment over another variant and moving.
  std::vector<Value> values = one_of_each();
  for (const Value& v : values) {
    Value c = v;
    // The target starts out holding a heap buffer of a different variant, so the assignment has to
    // release the old payload before or while taking on the new one. Memory checkers see a leak or
    // a double release here.
    Value other = Value::str("another string well beyond the inline capacity");
    other = c;
    Value m = std::move(c);
    EXPECT_EQ(m.kind(), v.kind());
    EXPECT_EQ(other.kind(), v.kind());
  }
}

// Equality is not simply "same variant, same payload": some variants compare across kinds, and
// some never compare equal at all.
TEST(Value, EqualityWithinAndAcrossVariants) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Gradients and styles compare unequal even to themselves. One named value is used on both sides
  // of its row, so the result cannot be put down to two separately built payloads.
  Value gradient(Gradient(Gradient::Kind::Linear));
  Value styles{Styles()};
  struct Case {
    const char* name;
    Value a;
    Value b;
    bool equal;
  };
  // The same two pairs inserted in opposite orders, for the row that shows insertion order does
  // not affect equality.
  Dict ab, ba;
  ab.insert("a", Value(int64_t{1}));
  ab.insert("b", Value(int64_t{2}));
  ba.insert("b", Value(int64_t{2}));
  ba.insert("a", Value(int64_t{1}));
  // Numeric equality is not transitive: integer 1 equals both float 1.0 and decimal 1, yet float
  // 1.0 and decimal 1 differ. A length or ratio equals a relative length only when the other part
  // is zero, so 10pt equals 0% + 10pt but 1pt does not equal 50% + 1pt. The last row gives one
  // function a span and still expects equality, so spans take no part.
  Case cases[] = {
      {"none", Value::none(), Value::none(), true},
      {"auto", Value::auto_(), Value::auto_(), true},
      {"none and auto", Value::none(), Value::auto_(), false},
      {"int and float", Value(int64_t{1}), Value(1.0), true},
      {"float and int", Value(1.0), Value(int64_t{1}), true},
      {"int and decimal", Value(int64_t{1}), Value(dec(false, 0, 1)), true},
      {"int and scaled decimal", Value(int64_t{1}), Value(dec(false, 2, 100)), true},
      {"negative int and decimal", Value(int64_t{-3}), Value(dec(true, 1, 30)), true},
      {"float and decimal", Value(1.0), Value(dec(false, 0, 1)), false},
      {"decimals of different scale", Value(dec(false, 1, 10)), Value(dec(false, 2, 100)), true},
      {"zero decimals of both signs", Value(dec(true, 0, 0)), Value(dec(false, 3, 0)), true},
      {"nan", Value(nan), Value(nan), false},
      {"signed zeros", Value(0.0), Value(-0.0), true},
      {"int and bool", Value(int64_t{1}), Value(true), false},
      {"length and relative", Value(Length(Abs::pt(10))), rel(0, 10), true},
      {"ratio and relative", Value(Ratio(0.5)), rel(0.5, 0), true},
      {"relative with both parts and length", rel(0.5, 1), Value(Length(Abs::pt(1))), false},
      {"relative with both parts and ratio", rel(0.5, 1), Value(Ratio(0.5)), false},
      {"length with em and relative", Value(Length(Abs::zero(), Em(1))), rel(0.5, 0), false},
      {"gradient with itself", gradient, gradient, false},
      {"styles with itself", styles, styles, false},
      {"strings", Value::str("abc"), Value::str("abc"), true},
      {"string and symbol", Value::str("a"), Value(Symbol::single("a")), false},
      {"versions with trailing zeros", Value(Version{1}), Value(Version{1, 0}), true},
      {"labels", Value(Label::from_name("a")), Value(Label::from_name("a")), true},
      {"arrays", Value(Array{Value(int64_t{1})}), Value(Array{Value(1.0)}), true},
      {"arrays of other lengths", Value(Array{}), Value(Array{Value::none()}), false},
      {"empty arrays", Value(Array{}), Value(Array{}), true},
      {"dictionaries in any order", Value(ab), Value(ba), true},
      {"types", Value(Type(types::int_)), Value(Value(int64_t{5}).ty()), true},
      {"dynamic values", Value(DynValue::make(Probe{1})), Value(DynValue::make(Probe{1})), true},
      {"dynamic values of one type", Value(DynValue::make(Probe{1})), Value(DynValue::make(Probe{2})), false},
      {"dynamic values of two types", Value(DynValue::make(Probe{1})), Value(DynValue::make(OtherProbe{1})), false},
      {"functions", Value(Func::native(kTypeConstructor)), Value(Func::native(kTypeConstructor, Span::from_raw(7))), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.eq(c.b), c.equal);
    // Checked in both directions because the cross-variant cases could easily be handled for one
    // operand order only.
    EXPECT_EQ(c.b.eq(c.a), c.equal);
  }
}

TEST(Value, SpannedFillsOnlyDetachedSpans) {
  FileId file = RootedPath{PathRoot::project(), VirtualPath::new_("/value_test.rnl").release_value()}.intern();
  Span first = Span::from_number(file, 5);
  Span second = Span::from_number(file, 9);

  Value func = Value(Func::native(kTypeConstructor)).spanned(first);
  EXPECT_EQ(func.as<Func>().span(), first);
  // The function already carries `first`, so a later call from an outer place must not overwrite
  // it.
  func = std::move(func).spanned(second);
  EXPECT_EQ(func.as<Func>().span(), first);

  Value content = Value(Content::empty()).spanned(first);
  EXPECT_EQ(content.as<Content>().span(), first);
  EXPECT_EQ(std::move(content).spanned(second).as<Content>().span(), first);

  // An integer has no place to keep a span, so the call must hand the value back unchanged.
  Value number = Value(int64_t{3}).spanned(first);
  EXPECT_EQ(number.as<int64_t>(), 3);
}

TEST(Value, DocsOfTypesAndFunctions) {
  // Compares just the first sentence, which is 26 characters long, so the rest of the
  // documentation can change freely.
  EXPECT_EQ(Value(Func::native(kTypeConstructor)).docs()->substr(0, 26), "Determines a value's type.");
  EXPECT_TRUE(Value(Type(types::int_)).docs().has_value());
  EXPECT_FALSE(Value(int64_t{1}).docs().has_value());
}

TEST(Value, DynamicPayloadsKeepTheirIdentity) {
  Value v(DynValue::make(Probe{7}));
  EXPECT_EQ(v.ty(), Type(types::alignment));
  EXPECT_EQ(v.repr(), "probe(7)");
  ASSERT_NE(v.as<DynValue>().downcast<Probe>(), nullptr);
  EXPECT_EQ(v.as<DynValue>().downcast<Probe>()->n, 7);
  // Asking for the wrong payload type answers null instead of reinterpreting the bytes, even
  // though both structs hold a single `int`.
  EXPECT_EQ(v.as<DynValue>().downcast<OtherProbe>(), nullptr);
  EXPECT_NE(hash128(Value(DynValue::make(Probe{1}))), hash128(Value(DynValue::make(OtherProbe{1}))));
}

TEST(Value, PrimitiveCasts) {
  // Integers widen to float, but the reverse is refused below even for 3.0, which has no
  // fractional part.
  EXPECT_EQ(*from_value<double>(Value(int64_t{3})), 3.0);
  EXPECT_EQ(*from_value<int64_t>(Value(int64_t{-4})), -4);
  EXPECT_EQ(*from_value<bool>(Value(true)), true);
  EXPECT_EQ(*from_value<Str>(Value(Symbol::single("→"))), "→");
  EXPECT_EQ(*from_value<Type>(Value(Type(types::str))), Type(types::str));
  EXPECT_EQ(*from_value<Decimal>(Value(dec(false, 0, 2))), dec(false, 0, 2));
  EXPECT_EQ(*from_value<Datetime>(Value(Datetime::time(Time{1, 2, 3}))), Datetime::time(Time{1, 2, 3}));

  // Turns any cast result into text. A cast that succeeds by mistake gives "(ok)", which fails the
  // comparison with a readable message, and `error()` is read only from results that hold one.
  auto msg = [](auto result) -> std::string {
    return result.is_err() ? result.error().message().str() : std::string("(ok)");
  };
  EXPECT_EQ(msg(from_value<int64_t>(Value(3.0))), "expected integer, found float");
  EXPECT_EQ(msg(from_value<double>(Value::str("3"))), "expected float, found string");
  // Casting is stricter than equality: integer 1 equals decimal 1, yet it is not accepted where a
  // decimal is expected.
  EXPECT_EQ(msg(from_value<Decimal>(Value(int64_t{1}))), "expected decimal, found integer");
  EXPECT_EQ(msg(from_value<Str>(Value(int64_t{1}))), "expected string, found integer");
  EXPECT_EQ(msg(from_value<bool>(Value::none())), "expected boolean, found none");
  EXPECT_EQ(msg(from_value<Type>(Value(DynValue::make(Probe{1})))), "expected type, found alignment");
  EXPECT_EQ(msg(from_value<Datetime>(Value::auto_())), "expected datetime, found auto");
}

TEST(Value, HashesFollowVariantAndPayload) {
  EXPECT_EQ(hash128(Value(int64_t{1})), hash128(Value(int64_t{1})));
  // These two values compare equal but hash differently, and so do the two versions below. Hashes
  // therefore tell apart more than `eq` does, and a differing hash does not prove that two values
  // are unequal.
  EXPECT_NE(hash128(Value(int64_t{1})), hash128(Value(1.0)));
  // Neither variant has a payload, so the hash can only differ if the kind itself goes into it.
  EXPECT_NE(hash128(Value::none()), hash128(Value::auto_()));
  EXPECT_NE(hash128(Value(Version{1})), hash128(Value(Version{1, 0})));
  EXPECT_EQ(hash128(Value::str("abc")), hash128(Value::str("abc")));
}

TEST(Value, ReprOfTheSimpleVariants) {
  struct Case {
    Value value;
    const char* repr;
  };
  Dict dict;
  dict.insert("a", Value(int64_t{1}));
  // A key with a space cannot be printed bare, so it comes out quoted next to the plain key `a`.
  dict.insert("two words", Value::none());
  // Several rows fix forms that avoid ambiguity: a one-element array keeps its comma, `(1,)`, an
  // empty dictionary is `(:)` against `()` for an empty array, and a label with a space falls back
  // to the call form. A relative length prints both parts even when the ratio is zero. The
  // duration of 90 seconds is split into 1 minute and 30 seconds, and the decimal keeps its
  // trailing zero.
  Case cases[] = {
      {Value::none(), "none"},
      {Value::auto_(), "auto"},
      {Value(false), "false"},
      {Value(int64_t{-12}), "-12"},
      {Value(1.0), "1.0"},
      {Value(Length(Abs::pt(12))), "12pt"},
      {Value(Angle::deg(90)), "90deg"},
      {Value(Ratio(0.5)), "50%"},
      {rel(0, 2), "0% + 2pt"},
      {Value(Fr(2.5)), "2.5fr"},
      {Value::str("a\"b"), "\"a\\\"b\""},
      {Value(Label::from_name("intro")), "<intro>"},
      {Value(Label::from_name("hello world")), "label(\"hello world\")"},
      {Value(Version{1, 2, 3}), "version(1, 2, 3)"},
      {Value(Duration{90, 0}), "duration(minutes: 1, seconds: 30)"},
      {Value(Datetime::date(Date{-44, 3, 15})), "datetime(year: -44, month: 3, day: 15)"},
      {Value(Datetime::time(Time{14, 5, 0})), "datetime(hour: 14, minute: 5, second: 0)"},
      {Value(Datetime::datetime(Date{2024, 3, 9}, Time{1, 2, 3})),
       "datetime(\n  year: 2024,\n  month: 3,\n  day: 9,\n  hour: 1,\n  minute: 2,\n  second: 3,\n)"},
      {Value(Array{Value(int64_t{1})}), "(1,)"},
      {Value(Array{}), "()"},
      {Value(Dict()), "(:)"},
      {Value(dict), "(a: 1, \"two words\": none)"},
      {Value(Type(types::int_)), "int"},
      {Value(Type(types::none)), "type(none)"},
      {Value(Type(types::auto_)), "type(auto)"},
      {Value(Styles()), "styles(..)"},
      {Value(Symbol::single(SharedString("\u2192"))), "symbol(\"\u2192\")"},
      {Value(Bytes(std::vector<uint8_t>{1, 2, 3})), "bytes(3)"},
      {Value(*Decimal::parse("-1.50")), "decimal(\"-1.50\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repr);
    EXPECT_EQ(c.value.repr(), c.repr);
  }
}

}  // namespace value_test
}  // namespace runel
