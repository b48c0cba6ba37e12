// The calculation module as a whole: its bindings, the records of its functions, the shared
// argument kinds and what the call wrappers do before and after a body runs.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/angle_like.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"

#include "calc_cases.h"

namespace runel {
namespace calc_test {

using namespace calc_test;
using test_support::named;
using test_support::pos;

// Compares the scope with a full list, so adding, dropping or reordering a binding in the module
// changes the outcome here. The list holds 45 names: 41 functions first, then the four constants.
TEST(CalcModule, BindsTheFunctionsThenTheConstantsInOrder) {
  Module module = calc::module();
  EXPECT_EQ(module.name(), "calc");
  EXPECT_FALSE(module.file().has_value());
  EXPECT_FALSE(module.scope().is_deduplicating());
  EXPECT_FALSE(module.scope().category().has_value());

  std::vector<std::string> names;
  // The scope is walked in its own iteration order and nothing is sorted, which makes the
  // comparison below a check of order as well as of content.
  for (const auto& [name, binding] : module.scope()) names.push_back(name.str());
  std::vector<std::string> expected = {
      "abs",   "pow",  "exp",   "sqrt",  "root", "sin",   "cos",   "tan",   "asin",       "acos",       "atan",
      "atan2", "sinh", "cosh",  "tanh",  "asinh", "acosh", "atanh", "log",  "ln",         "erf",        "fact",
      "perm",  "binom", "gcd",  "lcm",   "floor", "ceil",  "trunc", "fract", "round",     "clamp",      "min",
      "max",   "even", "odd",   "rem",   "div-euclid", "rem-euclid", "quo", "norm",       "inf",        "pi",
      "tau",   "e"};
  EXPECT_EQ(names, expected);

  auto entries = module.scope().entries();
  // Indices 0 to 40 must be functions, from abs to norm, and 41 to 44 must not be, from inf to e.
  // The bound 41 is the number of functions in the list above, so a new function has to raise it.
  for (size_t i = 0; i < entries.size(); i++) EXPECT_EQ(entries[i].second.value().is<Func>(), i < 41) << i;
  struct Constant {
    const char* name;
    double value;
  };
  for (Constant c : {Constant{"inf", std::numeric_limits<double>::infinity()}, Constant{"pi", 3.141592653589793},
                     Constant{"tau", 6.283185307179586}, Constant{"e", 2.718281828459045}}) {
    SCOPED_TRACE(c.name);
    const Binding* binding = module.scope().get(c.name);
    // A fatal check, because the next lines dereference the pointer and a missing constant would
    // otherwise end the whole test program.
    ASSERT_NE(binding, nullptr);
    ASSERT_TRUE(binding->value().is<double>());
    // Plain equality fits here: infinity equals itself, and the literals for pi, tau and e carry
    // enough digits to name one exact double.
    EXPECT_EQ(binding->value().as<double>(), c.value);
  }
}

// A record keeps two spellings: the name uses a hyphen, as in div-euclid, while the ident uses an
// underscore. The ident spelling also begins the parameter keys, such as div_euclid::divisor in
// the next test.
TEST(CalcModule, RecordsCarryNamesIdentsAndKeywords) {
  EXPECT_EQ(kCalcDivEuclid.name, "div-euclid");
  EXPECT_EQ(kCalcDivEuclid.ident, "div_euclid");
  EXPECT_EQ(kCalcDivEuclid.title, "Euclidean Division");
  EXPECT_EQ(kCalcNorm.title, "𝑝-Norm");
  EXPECT_EQ(kCalcAtan2.title, "Four-quadrant Arctangent");
  EXPECT_EQ(kCalcLn.file, "foundations/calc");
  // The size must hold before the two elements are read, so a shorter list stops the test instead
  // of being indexed past its end.
  ASSERT_EQ(kCalcRemEuclid.keywords.size(), 2u);
  EXPECT_EQ(kCalcRemEuclid.keywords[0], "modulo");
  EXPECT_EQ(kCalcRemEuclid.keywords[1], "modulus");
  EXPECT_TRUE(kCalcRem.keywords.empty());
  // Just the opening sentence of the docs is compared, which leaves the rest of the text free to
  // change without touching this test.
  EXPECT_TRUE(kCalcRemEuclid.docs.starts_with("This calculates the least nonnegative remainder of a division."));
  EXPECT_TRUE(kCalcRoot.docs.starts_with("Calculates the real $n$#super[th] root of a number."));
  EXPECT_TRUE(kCalcExp.docs.starts_with("Raises a value to some exponent of $e$."));
  EXPECT_FALSE(kCalcMin.contextual);
  EXPECT_TRUE(kCalcAbs.scope->empty());
}

// Looks up each parameter by its position in the function's list. For norm, index 0 is the named p
// and index 1 the variadic values, so moving a parameter breaks its row even when nothing else
// about it changes.
TEST(CalcModule, ParametersHaveTheirKindsKeysAndDefaults) {
  struct Case {
    const NativeFuncData& func;
    size_t index;
    const char* key;
    CastInfo input;
    bool positional, named, variadic, required;
  };
  // Joined with + in the rows, these build the expected input descriptions, for example integer,
  // float and angle for the argument of sin.
  CastInfo int_ = CastInfo::type(types::int_), float_ = CastInfo::type(types::float_);
  CastInfo decimal = CastInfo::type(types::decimal), angle = CastInfo::type(types::angle);
  Case cases[] = {
      {kCalcLn, 0, "ln::value", int_ + float_, true, false, false, true},
      {kCalcDivEuclid, 1, "div_euclid::divisor", int_ + float_ + decimal, true, false, false, true},
      {kCalcRound, 1, "round::digits", int_, false, true, false, false},
      {kCalcLog, 1, "log::base", float_, false, true, false, false},
      {kCalcNorm, 0, "norm::p", float_, false, true, false, false},
      {kCalcNorm, 1, "norm::values", float_, true, false, true, true},
      {kCalcMax, 0, "max::values", CastInfo::any(), true, false, true, true},
      {kCalcSin, 0, "sin::angle", int_ + float_ + angle, true, false, false, true},
      {kCalcFact, 0, "fact::number", int_, true, false, false, true},
      {kCalcAbs, 0, "abs::value",
       int_ + float_ + CastInfo::type(types::length) + angle + CastInfo::type(types::ratio) +
           CastInfo::type(types::fraction) + decimal,
       true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const NativeParamInfo& param = (*c.func.params)[c.index];
    EXPECT_EQ(param.key, c.key);
    EXPECT_EQ(param.input, c.input);
    EXPECT_EQ(param.positional, c.positional);
    EXPECT_EQ(param.named, c.named);
    EXPECT_EQ(param.variadic, c.variadic);
    EXPECT_EQ(param.required, c.required);
    EXPECT_FALSE(param.settable);
  }
  // A default is obtained by calling default_(), which yields a Value. The kind is checked on its
  // own in the next line, since an equality test alone would not tell 10.0 from 10.
  EXPECT_EQ((*kCalcLog.params)[1].default_(), Value(10.0));
  EXPECT_TRUE((*kCalcLog.params)[1].default_().is<double>());
  EXPECT_TRUE((*kCalcRound.params)[1].default_().is<int64_t>());
  EXPECT_EQ((*kCalcRound.params)[1].default_(), Value(0));
  EXPECT_EQ((*kCalcNorm.params)[0].default_(), Value(2.0));
}

// Functions that can hand back one of several argument kinds describe their result as anything, as
// abs and min do. Others name the exact kinds: quo and floor give an integer, sqrt a float and
// asin an angle, not a bare number.
TEST(CalcModule, ReturnDescriptions) {
  CastInfo int_ = CastInfo::type(types::int_), float_ = CastInfo::type(types::float_);
  CastInfo dec_num = int_ + float_ + CastInfo::type(types::decimal);
  EXPECT_EQ(*kCalcAbs.returns, CastInfo::any());
  EXPECT_EQ(*kCalcMin.returns, CastInfo::any());
  EXPECT_EQ(*kCalcPow.returns, dec_num);
  EXPECT_EQ(*kCalcFract.returns, dec_num);
  EXPECT_EQ(*kCalcQuo.returns, int_);
  EXPECT_EQ(*kCalcFloor.returns, int_);
  EXPECT_EQ(*kCalcSqrt.returns, float_);
  EXPECT_EQ(*kCalcAsin.returns, CastInfo::type(types::angle));
  EXPECT_EQ(*kCalcEven.returns, CastInfo::type(types::bool_));
}

// Spans count the items from zero, so a bad second argument is reported at item_span(1). A missing
// argument has no item to point at, so gcd with one argument and the empty min and max expect the
// default span of fails, the call itself. The erf row is the one success: it shows that an integer
// 0 is accepted for a float parameter and comes back as the float 0.0.
TEST(CalcModule, ArgumentStageErrors) {
  run({
      {"sqrt of a string", kCalcSqrt, {pos(Value::str("a"))},
       fails("expected integer or float, found string", item_span(0))},
      {"pow with a string base", kCalcPow, {pos(Value::str("a")), pos(Value(2))},
       fails("expected integer, float, or decimal, found string", item_span(0))},
      {"abs of auto", kCalcAbs, {pos(Value::auto_())},
       fails("expected integer, float, length, angle, ratio, fraction, or decimal, found auto", item_span(0))},
      {"abs of a relative length", kCalcAbs, {pos(Value(Rel<Length>(Ratio(0.5), Length(Abs::pt(1)))))},
       fails("expected integer, float, length, angle, ratio, fraction, or decimal, found relative length",
             item_span(0))},
      {"sin of a string", kCalcSin, {pos(Value::str("a"))},
       fails("expected integer, float, or angle, found string", item_span(0))},
      {"fact of -1", kCalcFact, {pos(Value(-1))}, fails("number must be at least zero", item_span(0))},
      {"binom of a negative k", kCalcBinom, {pos(Value(3)), pos(Value(-2))},
       fails("number must be at least zero", item_span(1))},
      {"gcd with three arguments", kCalcGcd, {pos(Value(4)), pos(Value(6)), pos(Value(8))},
       fails("unexpected argument", item_span(2))},
      {"gcd with one argument", kCalcGcd, {pos(Value(4))}, fails("missing argument: b")},
      {"a float where only an integer goes", kCalcEven, {pos(Value(2.0))},
       fails("expected integer, found float", item_span(0))},
      {"a plain float parameter takes an integer", kCalcErf, {pos(Value(0))}, ok(Value(0.0))},
      {"log's base given as a string", kCalcLog, {pos(Value(8)), named("base", Value::str("2"))},
       fails("expected float, found string", item_span(1))},
      {"min without arguments reaches the body", kCalcMin, {}, fails("expected at least one value")},
      {"max without arguments reaches the body", kCalcMax, {}, fails("expected at least one value")},
  });
}

// Worked results: the base 10 logarithm of 100 is 2.0, 2.5 rounded to 0 digits is 3.0 and still a
// float, and the 2-norm of 3 and 4 is the root of 9 + 16, which is 5.0.
TEST(CalcModule, DefaultsApplyWhenLeftOut) {
  run({
      {"log defaults to base 10", kCalcLog, {pos(Value(100))}, ok(Value(2.0))},
      {"round defaults to 0 digits", kCalcRound, {pos(Value(2.5))}, ok(Value(3.0))},
      {"norm defaults to p = 2", kCalcNorm, {pos(Value(3)), pos(Value(4))}, ok(Value(5.0))},
  });
}

TEST(CalcArgumentKinds, ReadAsFloats) {
  // The input is 2^53 + 1, halfway between the doubles 9007199254740992 and 9007199254740994, so
  // the conversion has to round.
  EXPECT_EQ(Num{int64_t{9007199254740993}}.to_f64(), 9007199254740992.0);  // ties to even
  EXPECT_EQ(Num{2.5}.to_f64(), 2.5);
  EXPECT_EQ(DecNum{int64_t{-3}}.to_f64(), -3.0);
  // A decimal yields no float at all here, so callers of to_f64 on a DecNum must handle the empty
  // result before they compute with it.
  EXPECT_FALSE(DecNum{Decimal::from_i64(1)}.to_f64().has_value());
  EXPECT_EQ(AngleLike{Angle::rad(1.5)}.to_rad(), 1.5);
  // A bare number counts as radians: the integer 2 becomes 2.0 without any scaling by degrees.
  EXPECT_EQ(AngleLike{int64_t{2}}.to_rad(), 2.0);
}

// Sends an integer, a float and a decimal through the cast and back. A cast that turned the
// integer 3 into 3.0 would still pass an equality test, which is why the kind is compared
// separately.
TEST(CalcArgumentKinds, DecNumKeepsItsKindBothWays) {
  for (Value v : {Value(3), Value(2.5), dec("1.50")}) {
    SCOPED_TRACE(v.debug());
    auto cast = from_value<DecNum>(v);
    // The cast must have succeeded before release_value takes the number out of it.
    ASSERT_TRUE(cast.is_ok());
    Value back = into_value<DecNum>(cast.release_value());
    EXPECT_EQ(back.kind(), v.kind());
    EXPECT_TRUE(back.eq(v));
  }
}

}  // namespace calc_test
}  // namespace runel
