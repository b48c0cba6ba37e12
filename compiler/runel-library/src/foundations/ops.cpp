/*
 * Implements the arithmetic operators on dynamically typed values. The binary operators switch on
 * the left kind and test the right kind inside each case; a pair that no case accepts breaks out
 * to a mismatch error at the end. Decimal pairs go through `decimal_op`, which returns empty when
 * the pair is not its concern. Operands arrive by value so that a case can move them out, but a
 * case that does so must return, because the mismatch message still reads both operands.
 */
#include "runel/library/foundations/ops.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "runel/library/engine/limits.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/logic.h"
#include "runel/library/foundations/str_methods.h"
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
#include "runel/library/visualize/stroke.h"

namespace runel::ops {

namespace {

using K = ValueKind;
using Relative = Rel<Length>;

HintedString message(std::string_view text) { return HintedString(SharedString(text)); }
HintedString too_large() { return message("value is too large"); }

// "cannot add integer and string", built only once an operation has failed.
HintedString mismatch(std::string_view verb, const Value& first, std::string_view joiner, const Value& second) {
  return message(fmt::format("cannot {} {} {} {}", verb, first.ty().long_name(), joiner, second.ty().long_name()));
}

bool is_number(const Value& v) { return v.kind() == K::Int || v.kind() == K::Float; }
// Call this for numbers alone, since whatever is not an int is read as a float. Integers beyond
// 2^53 may round: 9007199254740993 becomes 9007199254740992.
double to_f64(const Value& v) { return v.kind() == K::Int ? static_cast<double>(v.as<int64_t>()) : v.as<double>(); }
// An int or a ratio as the factor it scales by.
bool is_factor(const Value& v) { return is_number(v) || v.kind() == K::Ratio; }
// Needs `is_factor` to hold, because it ends in `to_f64` for everything but a ratio.
double factor(const Value& v) { return v.kind() == K::Ratio ? v.as<Ratio>().get() : to_f64(v); }

// Alignments travel boxed in the dynamic kind. The result is null for other kinds and for other
// boxed types, and it points into `v`, so it must not outlive that value.
const Alignment* as_alignment(const Value& v) {
  return v.kind() == K::Dyn ? v.as<DynValue>().downcast<Alignment>() : nullptr;
}

bool is_paint(const Value& v) { return v.kind() == K::Color || v.kind() == K::Gradient || v.kind() == K::Tiling; }

// The default case takes the value for a tiling, so callers check `is_paint` first.
Paint to_paint(const Value& v) {
  switch (v.kind()) {
    case K::Color: return v.as<Color>();
    case K::Gradient: return v.as<Gradient>();
    default: return v.as<Tiling>();
  }
}

// Both `length + paint` and `paint + length` end here, which makes the order of the operands
// irrelevant.
Value stroke_of(const Value& paint, Length thickness) {
  return Stroke{Smart<Paint>::custom(to_paint(paint)), Smart<Length>::custom(thickness)}.into_value();
}

// The decimal operation with an integer operand converted exactly; no result is too large.
using DecimalOp = std::optional<Decimal> (Decimal::*)(const Decimal&) const;
// There are three outcomes: empty when this is not decimal arithmetic, so the caller goes on with
// its own cases; an error when the operation has no result; otherwise the value. A decimal with a
// float gives empty and so ends as a type mismatch.
std::optional<HintedResult<Value>> decimal_op(const Value& lhs, const Value& rhs, DecimalOp op) {
  auto decimal_of = [](const Value& v) -> std::optional<Decimal> {
    if (v.kind() == K::Decimal) return v.as<Decimal>();
    if (v.kind() == K::Int) return Decimal::from_i64(v.as<int64_t>());
    return std::nullopt;
  };
  // Two integers are not decimal arithmetic.
  if (lhs.kind() != K::Decimal && rhs.kind() != K::Decimal) return std::nullopt;
  std::optional<Decimal> a = decimal_of(lhs), b = decimal_of(rhs);
  if (!a || !b) return std::nullopt;
  std::optional<Decimal> out = ((*a).*op)(*b);
  if (!out) return HintedResult<Value>(Err(too_large()));
  return HintedResult<Value>(Value(*out));
}

// Durations: whole nanoseconds in a wider integer, clamped to what a duration holds on the way back
// (Duration::from_nanos). Behaviour out of that range is ours to choose; clamping keeps every result a
// duration.
using i128 = __int128;

Duration duration_of_f64(double nanos) {
  // NaN would fail both range checks below, and converting it to an integer is undefined, so it
  // becomes the zero duration here.
  if (std::isnan(nanos)) return Duration{};
  constexpr i128 kMaxNanos = static_cast<i128>(std::numeric_limits<int64_t>::max()) * 1'000'000'000 + 999'999'999;
  // As a double the limit rounds up to 2^63 * 10^9, one more than `kMaxNanos`. The comparisons
  // therefore include equality, so that exactly this value is clamped as well.
  constexpr double kMax = static_cast<double>(kMaxNanos);
  if (nanos >= kMax) return Duration::from_nanos(kMaxNanos);
  if (nanos <= -kMax) return Duration::from_nanos(-kMaxNanos);
  // In the default rounding mode ties go to the even neighbour: 2.5 nanoseconds become 2 and 3.5
  // become 4.
  return Duration::from_nanos(static_cast<i128>(std::nearbyint(nanos)));
}

// A datetime operation's outcome as an operator result; its message passes on unchanged.
template <class T>
HintedResult<Value> lifted(MessageResult<T> result) {
  if (result.is_err()) return Err(HintedString(result.release_error()));
  return Value(result.value());
}

// The repetition count of an integer operand.
MessageResult<uint64_t> count_of(int64_t n) {
  // A negative count has to be refused before the cast, which would turn -1 into
  // 18446744073709551615. Zero is a valid count.
  if (n < 0) return Err(SharedString("number must be at least zero"));
  return static_cast<uint64_t>(n);
}

MessageResult<Value> repeat_str(const Value& text, int64_t n) {
  uint64_t count = RUNEL_TRY(count_of(n));
  return Value(RUNEL_TRY(str::repeat(text.as<Str>(), count)));
}

MessageResult<Value> repeat_array(const Value& array, int64_t n) {
  uint64_t count = RUNEL_TRY(count_of(n));
  // Repeating once hands back the same value without building a new array.
  if (count == 1) return array;
  return Value(RUNEL_TRY(array.as<Array>().repeat(count)));
}

MessageResult<Value> repeat_content(const Value& content, int64_t n) {
  uint64_t count = RUNEL_TRY(count_of(n));
  // The size is checked before the repetition is built, so an excessive count fails early with a
  // message.
  RUNEL_TRY(limits::check_value_size(count, sizeof(Content)));
  return Value(content.as<Content>().repeat(count));
}

HintedResult<Value> from_message(MessageResult<Value> result) {
  if (result.is_err()) return Err(HintedString(result.release_error()));
  return result.release_value();
}

// Whether `v` is a zero divisor of any kind.
bool is_zero(const Value& v) {
  switch (v.kind()) {
    case K::Int: return v.as<int64_t>() == 0;
    // Negative zero compares equal to zero and counts as a zero divisor too; NaN does not.
    case K::Float: return v.as<double>() == 0.0;
    case K::Length: return v.as<Length>().is_zero();
    case K::Angle: return v.as<Angle>().is_zero();
    case K::Ratio: return v.as<Ratio>().is_zero();
    case K::Relative: return v.as<Relative>().is_zero();
    case K::Fraction: return v.as<Fr>().is_zero();
    case K::Decimal: return v.as<Decimal>().is_zero();
    case K::Duration: return v.as<Duration>() == Duration{};
    default: return false;
  }
}

}  // namespace

HintedResult<Value> add(Value lhs, Value rhs) {
  // None is the neutral element of addition: `none + x` and `x + none` both give `x`, and two
  // nones give none. No other operator here treats it this way.
  if (rhs.is_none()) return lhs;
  if (lhs.is_none()) return rhs;
  const K a = lhs.kind(), b = rhs.kind();

  // This has to precede the switch, which has no decimal case and whose integer case would break
  // out to a mismatch for an integer plus a decimal.
  if (std::optional<HintedResult<Value>> decimal = decimal_op(lhs, rhs, &Decimal::checked_add)) {
    return std::move(*decimal);
  }
  // The limit is checked before any operand is moved from or extended.
  if (MessageResult<void> size = check_joined_size(lhs, rhs); size.is_err()) {
    return Err(HintedString(size.release_error()));
  }
  switch (a) {
    case K::Int: {
      int64_t x = lhs.as<int64_t>();
      if (b == K::Int) {
        int64_t sum;
        // The largest integer plus 1 is an error; it neither wraps nor turns into a float.
        if (__builtin_add_overflow(x, rhs.as<int64_t>(), &sum)) return Err(too_large());
        return Value(sum);
      }
      if (b == K::Float) return Value(static_cast<double>(x) + rhs.as<double>());
      break;
    }
    case K::Float:
      if (is_number(rhs)) return Value(lhs.as<double>() + to_f64(rhs));
      break;
    case K::Angle:
      if (b == K::Angle) return Value(lhs.as<Angle>() + rhs.as<Angle>());
      break;
    case K::Length: {
      const Length& x = lhs.as<Length>();
      if (b == K::Length) return Value(x + rhs.as<Length>());
      // A ratio and a length cannot be merged into one number, so the sum keeps them side by side
      // in a relative length.
      if (b == K::Ratio) return Value(Relative(rhs.as<Ratio>(), x));
      // The parts add up separately: 1cm + (50% + 2cm) gives 50% + 3cm.
      if (b == K::Relative) return Value(Relative(rhs.as<Relative>().rel, x + rhs.as<Relative>().abs));
      if (is_paint(rhs)) return stroke_of(rhs, x);
      break;
    }
    case K::Ratio: {
      Ratio x = lhs.as<Ratio>();
      if (b == K::Length) return Value(Relative(x, rhs.as<Length>()));
      if (b == K::Ratio) return Value(x + rhs.as<Ratio>());
      if (b == K::Relative) return Value(Relative(x + rhs.as<Relative>().rel, rhs.as<Relative>().abs));
      break;
    }
    case K::Relative: {
      const Relative& x = lhs.as<Relative>();
      if (b == K::Length) return Value(Relative(x.rel, x.abs + rhs.as<Length>()));
      if (b == K::Ratio) return Value(Relative(x.rel + rhs.as<Ratio>(), x.abs));
      if (b == K::Relative) return Value(x + rhs.as<Relative>());
      break;
    }
    case K::Fraction:
      if (b == K::Fraction) return Value(lhs.as<Fr>() + rhs.as<Fr>());
      break;
    case K::Color:
    case K::Gradient:
    case K::Tiling:
      if (b == K::Length) return stroke_of(lhs, rhs.as<Length>());
      break;
    case K::Symbol:
      if (b == K::Symbol || b == K::Str) {
        // Two symbols, or a symbol and a string, join into a string and not into a symbol.
        Str out = lhs.as<Symbol>().get();
        out.push_str(b == K::Symbol ? rhs.as<Symbol>().text() : rhs.as<Str>().view());
        return Value(std::move(out));
      }
      if (b == K::Content) return Value(SymbolElem::packed(lhs.as<Symbol>().get()) + rhs.as<Content>());
      break;
    case K::Str:
      if (b == K::Str || b == K::Symbol) {
        // The left string is moved out and extended with the right text. Neither operand is needed
        // afterwards because the case returns.
        Str out = std::move(lhs).take<Str>();
        out.push_str(b == K::Str ? rhs.as<Str>().view() : rhs.as<Symbol>().text());
        return Value(std::move(out));
      }
      // Text is wrapped in an element first, so that both sides are content and keep their order
      // when joined.
      if (b == K::Content) return Value(TextElem::packed(std::move(lhs).take<Str>()) + rhs.as<Content>());
      break;
    case K::Bytes:
      if (b == K::Bytes) return Value(Bytes::add(std::move(lhs).take<Bytes>(), std::move(rhs).take<Bytes>()));
      break;
    case K::Array:
      if (b == K::Array) {
        // With an empty left side the right array is already the result, so nothing is copied.
        if (lhs.as<Array>().empty()) return rhs;
        SharedVec<Value> items = std::move(lhs).take<Array>().into_items();
        items.extend(rhs.as<Array>().as_slice());
        return Value(Array(std::move(items)));
      }
      break;
    case K::Dict:
      if (b == K::Dict) {
        Dict out = std::move(lhs).take<Dict>();
        out.add_assign(std::move(rhs).take<Dict>());
        return Value(std::move(out));
      }
      break;
    case K::Args:
      if (b == K::Args) return Value(std::move(lhs).take<Args>() + std::move(rhs).take<Args>());
      break;
    case K::Duration:
      if (b == K::Duration) {
        return Value(Duration::from_nanos(lhs.as<Duration>().total_nanos() + rhs.as<Duration>().total_nanos()));
      }
      // The operands swap places so that `duration + datetime` goes through the same datetime
      // addition as the reverse order.
      if (b == K::Datetime) return lifted(rhs.as<Datetime>().add(lhs.as<Duration>()));
      break;
    case K::Datetime:
      if (b == K::Duration) return lifted(lhs.as<Datetime>().add(rhs.as<Duration>()));
      break;
    case K::Dyn: {
      const Alignment* x = as_alignment(lhs);
      const Alignment* y = as_alignment(rhs);
      // Both sides have to be alignments; other boxed values fall through to the mismatch. Two
      // alignments can still fail to combine, and that message is passed on.
      if (x && y) {
        MessageResult<Alignment> sum = Alignment::add(*x, *y);
        if (sum.is_err()) return Err(HintedString(sum.release_error()));
        return IntoValue<Alignment>::into_value(*sum);
      }
      break;
    }
    case K::Content:
      if (b == K::Content) return Value(std::move(lhs).take<Content>() + rhs.as<Content>());
      if (b == K::Str) return Value(std::move(lhs).take<Content>() + TextElem::packed(std::move(rhs).take<Str>()));
      if (b == K::Symbol) return Value(std::move(lhs).take<Content>() + SymbolElem::packed(rhs.as<Symbol>().get()));
      break;
    default: break;
  }
  return Err(mismatch("add", lhs, "and", rhs));
}

// Unlike `add`, this gives none no special role, so `x - none` is a type mismatch.
HintedResult<Value> sub(Value lhs, Value rhs) {
  const K a = lhs.kind(), b = rhs.kind();

  if (std::optional<HintedResult<Value>> decimal = decimal_op(lhs, rhs, &Decimal::checked_sub)) {
    return std::move(*decimal);
  }
  switch (a) {
    case K::Int: {
      int64_t x = lhs.as<int64_t>();
      if (b == K::Int) {
        int64_t difference;
        // The smallest integer minus 1 is reported as too large instead of wrapping.
        if (__builtin_sub_overflow(x, rhs.as<int64_t>(), &difference)) return Err(too_large());
        return Value(difference);
      }
      if (b == K::Float) return Value(static_cast<double>(x) - rhs.as<double>());
      break;
    }
    case K::Float:
      if (is_number(rhs)) return Value(lhs.as<double>() - to_f64(rhs));
      break;
    case K::Angle:
      if (b == K::Angle) return Value(lhs.as<Angle>() - rhs.as<Angle>());
      break;
    case K::Length: {
      const Length& x = lhs.as<Length>();
      if (b == K::Length) return Value(x - rhs.as<Length>());
      // The subtrahend is negated and the two parts stay apart: 1cm - 20% gives -20% + 1cm.
      if (b == K::Ratio) return Value(Relative(-rhs.as<Ratio>(), x));
      // Both parts of the right side change sign: 5cm - (20% + 2cm) gives -20% + 3cm.
      if (b == K::Relative) return Value(Relative(-rhs.as<Relative>().rel, x - rhs.as<Relative>().abs));
      break;
    }
    case K::Ratio: {
      Ratio x = lhs.as<Ratio>();
      if (b == K::Length) return Value(Relative(x, -rhs.as<Length>()));
      if (b == K::Ratio) return Value(x - rhs.as<Ratio>());
      if (b == K::Relative) return Value(Relative(x - rhs.as<Relative>().rel, -rhs.as<Relative>().abs));
      break;
    }
    case K::Relative: {
      const Relative& x = lhs.as<Relative>();
      // Lifting the right side to a relative length lets one subtraction serve all three cases.
      if (b == K::Length) return Value(x - Relative(rhs.as<Length>()));
      if (b == K::Ratio) return Value(x - Relative(rhs.as<Ratio>()));
      if (b == K::Relative) return Value(x - rhs.as<Relative>());
      break;
    }
    case K::Fraction:
      if (b == K::Fraction) return Value(lhs.as<Fr>() - rhs.as<Fr>());
      break;
    case K::Duration:
      if (b == K::Duration) {
        return Value(Duration::from_nanos(lhs.as<Duration>().total_nanos() - rhs.as<Duration>().total_nanos()));
      }
      break;
    case K::Datetime:
      // Order matters here: a datetime minus a duration is handled, but a duration minus a
      // datetime is a mismatch.
      if (b == K::Duration) return lifted(lhs.as<Datetime>().sub(rhs.as<Duration>()));
      if (b == K::Datetime) return lifted(lhs.as<Datetime>().sub(rhs.as<Datetime>()));
      break;
    default: break;
  }
  // The operands are passed in reverse to suit the wording: `1 - "a"` reads "cannot subtract
  // string from integer".
  return Err(mismatch("subtract", rhs, "from", lhs));
}

HintedResult<Value> mul(Value lhs, Value rhs) {
  const K a = lhs.kind(), b = rhs.kind();
  switch (a) {
    case K::Int:
    case K::Float: {
      // Two integers are multiplied before anything is converted to a double, which keeps the
      // product exact beyond 2^53 and lets overflow be detected.
      if (a == K::Int && b == K::Int) {
        int64_t product;
        if (__builtin_mul_overflow(lhs.as<int64_t>(), rhs.as<int64_t>(), &product)) return Err(too_large());
        return Value(product);
      }
      double f = to_f64(lhs);
      switch (b) {
        case K::Int:
        case K::Float: return Value(f * to_f64(rhs));
        case K::Length: return Value(rhs.as<Length>() * f);
        case K::Angle: return Value(rhs.as<Angle>() * f);
        case K::Ratio: return Value(rhs.as<Ratio>() * f);
        case K::Fraction: return Value(rhs.as<Fr>() * f);
        case K::Relative: return Value(rhs.as<Relative>() * f);
        // The scaling runs in floating point: 3 seconds times 1.5 is 4.5 * 10^9 nanoseconds. A
        // double holds whole nanoseconds exactly up to 2^53, about 104 days; longer durations may
        // be rounded.
        case K::Duration: return Value(duration_of_f64(static_cast<double>(rhs.as<Duration>().total_nanos()) * f));
        default: break;
      }
      // Repetition needs an integer count, so a float times a string, an array or content falls
      // through to the mismatch, even for 2.0.
      if (a == K::Int && b == K::Str) return from_message(repeat_str(rhs, lhs.as<int64_t>()));
      if (a == K::Int && b == K::Array) return from_message(repeat_array(rhs, lhs.as<int64_t>()));
      if (a == K::Int && b == K::Content) return from_message(repeat_content(rhs, lhs.as<int64_t>()));
      break;
    }
    case K::Length:
      if (is_factor(rhs)) return Value(lhs.as<Length>() * factor(rhs));
      break;
    case K::Angle:
      if (is_factor(rhs)) return Value(lhs.as<Angle>() * factor(rhs));
      break;
    case K::Ratio: {
      double r = lhs.as<Ratio>().get();
      switch (b) {
        case K::Int:
        case K::Float:
        // The raw factors are multiplied, so ratios of 0.5 and 0.5 give a ratio of 0.25.
        case K::Ratio: return Value(Ratio(r * factor(rhs)));
        case K::Length: return Value(rhs.as<Length>() * r);
        case K::Angle: return Value(rhs.as<Angle>() * r);
        case K::Relative: return Value(rhs.as<Relative>() * r);
        case K::Fraction: return Value(rhs.as<Fr>() * r);
        default: break;
      }
      break;
    }
    case K::Relative:
      if (is_factor(rhs)) return Value(lhs.as<Relative>() * factor(rhs));
      break;
    case K::Fraction:
      if (is_factor(rhs)) return Value(lhs.as<Fr>() * factor(rhs));
      break;
    case K::Duration:
      // Only plain numbers scale a duration. A ratio is refused in both orders, as the ratio case
      // above has no duration either.
      if (is_number(rhs)) return Value(duration_of_f64(static_cast<double>(lhs.as<Duration>().total_nanos()) * to_f64(rhs)));
      break;
    case K::Str:
      if (b == K::Int) return from_message(repeat_str(lhs, rhs.as<int64_t>()));
      break;
    case K::Array:
      if (b == K::Int) return from_message(repeat_array(lhs, rhs.as<int64_t>()));
      break;
    case K::Content:
      if (b == K::Int) return from_message(repeat_content(lhs, rhs.as<int64_t>()));
      break;
    default: break;
  }
  // Decimals can wait until after the switch because no case in it accepts a decimal operand. A
  // decimal with a ratio or a float comes back empty and reaches the mismatch.
  if (std::optional<HintedResult<Value>> decimal = decimal_op(lhs, rhs, &Decimal::checked_mul)) {
    return std::move(*decimal);
  }
  return Err(mismatch("multiply", lhs, "with", rhs));
}

HintedResult<Value> div(Value lhs, Value rhs) {
  // This check comes before all others, so the cases below can divide without testing for zero. It
  // also takes precedence over the type mismatch: a string divided by 0 reports the zero division.
  if (is_zero(rhs)) return Err(message("cannot divide by zero"));
  const K a = lhs.kind(), b = rhs.kind();

  // Two lengths need not have a single quotient, in which case `try_div` returns empty and the
  // user gets this error. Plain and relative lengths share the helper.
  auto lengths = [](const Length& x, const Length& y) -> HintedResult<Value> {
    std::optional<double> quotient = x.try_div(y);
    if (!quotient) return Err(message("cannot divide these two lengths"));
    return Value(*quotient);
  };

  if (std::optional<HintedResult<Value>> decimal = decimal_op(lhs, rhs, &Decimal::checked_div)) {
    return std::move(*decimal);
  }
  switch (a) {
    case K::Int:
    case K::Float:
      // Division yields a float even for two integers: 7 / 2 is 3.5 and 6 / 2 is 3.0.
      if (is_number(rhs)) return Value(to_f64(lhs) / to_f64(rhs));
      break;
    case K::Length: {
      const Length& x = lhs.as<Length>();
      if (is_number(rhs)) return Value(x / to_f64(rhs));
      if (b == K::Length) return lengths(x, rhs.as<Length>());
      // A relative length without a ratio part acts as a plain length: 5cm / (0% + 2cm) is 2.5.
      // With a nonzero ratio part the pair is a mismatch.
      if (b == K::Relative && rhs.as<Relative>().rel.is_zero()) return lengths(x, rhs.as<Relative>().abs);
      break;
    }
    case K::Angle:
      if (is_number(rhs)) return Value(lhs.as<Angle>() / to_f64(rhs));
      if (b == K::Angle) return Value(lhs.as<Angle>() / rhs.as<Angle>());
      break;
    case K::Ratio: {
      Ratio x = lhs.as<Ratio>();
      if (is_number(rhs)) return Value(x / to_f64(rhs));
      if (b == K::Ratio) return Value(x / rhs.as<Ratio>());
      // The mirror case: a relative length whose absolute part is zero divides like a plain ratio.
      if (b == K::Relative && rhs.as<Relative>().abs.is_zero()) return Value(x / rhs.as<Relative>().rel);
      break;
    }
    case K::Relative: {
      const Relative& x = lhs.as<Relative>();
      if (is_number(rhs)) return Value(x / to_f64(rhs));
      // The dividend may be reduced in the same way. If its ratio part is not zero, no single
      // number can express the quotient by a length.
      if (b == K::Length && x.rel.is_zero()) return lengths(x.abs, rhs.as<Length>());
      if (b == K::Ratio && x.abs.is_zero()) return Value(x.rel / rhs.as<Ratio>());
      if (b == K::Relative) {
        std::optional<double> quotient = x.try_div(rhs.as<Relative>());
        if (!quotient) return Err(message("cannot divide these two relative lengths"));
        return Value(*quotient);
      }
      break;
    }
    case K::Fraction:
      if (is_number(rhs)) return Value(lhs.as<Fr>() / to_f64(rhs));
      if (b == K::Fraction) return Value(lhs.as<Fr>() / rhs.as<Fr>());
      break;
    case K::Duration:
      if (is_number(rhs)) return Value(duration_of_f64(static_cast<double>(lhs.as<Duration>().total_nanos()) / to_f64(rhs)));
      // Dividing two durations gives a plain number: 90 seconds by 60 seconds is 1.5.
      if (b == K::Duration) return Value(lhs.as<Duration>().as_seconds() / rhs.as<Duration>().as_seconds());
      break;
    default: break;
  }
  return Err(mismatch("divide", lhs, "by", rhs));
}

HintedResult<Value> neg(Value value) {
  switch (value.kind()) {
    case K::Int: {
      int64_t x = value.as<int64_t>();
      // The smallest 64-bit integer has no positive counterpart, and negating it would overflow,
      // which is undefined for signed integers.
      if (x == std::numeric_limits<int64_t>::min()) return Err(too_large());
      return Value(-x);
    }
    case K::Float: return Value(-value.as<double>());
    case K::Decimal: return Value(value.as<Decimal>().neg());
    case K::Length: return Value(-value.as<Length>());
    case K::Angle: return Value(-value.as<Angle>());
    case K::Ratio: return Value(-value.as<Ratio>());
    case K::Fraction: return Value(-value.as<Fr>());
    case K::Relative: return Value(-value.as<Relative>());
    case K::Duration: return Value(Duration::from_nanos(-value.as<Duration>().total_nanos()));
    // Datetimes do support the infix minus, so the message says that just the unary form is
    // unavailable.
    case K::Datetime: return Err(message(fmt::format("cannot apply unary '-' to {}", value.ty().long_name())));
    default: return Err(message(fmt::format("cannot apply '-' to {}", value.ty().long_name())));
  }
}

HintedResult<Value> pos(Value value) {
  switch (value.kind()) {
    case K::Int:
    case K::Float:
    case K::Length:
    case K::Angle:
    case K::Ratio:
    case K::Relative:
    case K::Fraction:
    // For these kinds the plus sign changes nothing and the operand is returned as it came.
    case K::Decimal: return value;
    case K::Symbol:
    case K::Str:
    case K::Bytes:
    case K::Datetime:
    case K::Content:
    case K::Array:
    case K::Dict: break;
    case K::Dyn:
      // Alignments can be added with an infix `+`, so they break out to the "unary" wording; other
      // boxed values fall through to the general one.
      if (as_alignment(value)) break;
      [[fallthrough]];
    default: return Err(message(fmt::format("cannot apply '+' to {}", value.ty().long_name())));
  }
  // The kinds that have an infix `+` get the other wording.
  return Err(message(fmt::format("cannot apply unary '+' to {}", value.ty().long_name())));
}

}  // namespace runel::ops
