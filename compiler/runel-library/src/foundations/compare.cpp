/*
 * Implements the language's comparison operators on dynamic values. Two functions do the work:
 * equal() answers for any pair of kinds and never fails, while compare() returns an ordering or an
 * error message. Both switch on the left kind and then test the right one, so each pair of
 * different kinds that may mix is written out twice, once per direction. Arrays recurse through
 * compare() item by item. The operators at the end are thin wrappers that turn the answers into
 * boolean values.
 */
#include "runel/library/foundations/compare.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/bytes.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/datetime.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/duration.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/symbol.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/version.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/color.h"

namespace runel::ops {

namespace {

using Ordering = MessageResult<std::strong_ordering>;

// Same variant on the right and equal payloads.
template <class T>
bool same(const T& lhs, const Value& rhs) {
  // The kind test must come first, since the payload is read as a T only after it.
  return rhs.is<T>() && lhs == rhs.as<T>();
}

// A relative length equals a plain length only if its ratio part is zero: 0% + 2pt equals 2pt, but
// 10% + 2pt does not.
bool rel_equals_length(const Rel<Length>& rel, const Length& length) { return rel.rel.is_zero() && rel.abs == length; }
bool rel_equals_ratio(const Rel<Length>& rel, Ratio ratio) { return rel.abs.is_zero() && rel.rel == ratio; }

std::strong_ordering strong(std::weak_ordering ord) {
  if (ord < 0) return std::strong_ordering::less;
  if (ord > 0) return std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

// Names the two types, for pairs of kinds without an order. When the kinds do match but the values
// have no order, decide() shows the values themselves.
SharedString mismatch(const Value& lhs, const Value& rhs) {
  std::string message = "cannot compare ";
  message += lhs.ty().long_name();
  message += " and ";
  message += rhs.ty().long_name();
  return SharedString(message);
}

// The partial order of one kind, refused with both representations where it has no answer. The
// texts are built only on that path.
template <class T>
Ordering decide(std::partial_ordering ord, const T& lhs, const T& rhs) {
  if (ord < 0) return std::strong_ordering::less;
  if (ord > 0) return std::strong_ordering::greater;
  if (ord == 0) return std::strong_ordering::equal;
  // Reached when all three tests are false, which means unordered, as when one side is a float
  // NaN.
  std::string message = "cannot compare ";
  message += Value(lhs).repr().view();
  message += " with ";
  message += Value(rhs).repr().view();
  return Err(SharedString(message));
}

Ordering try_compare(double lhs, double rhs) { return decide(lhs <=> rhs, lhs, rhs); }
Ordering try_compare(const Length& lhs, const Length& rhs) { return decide(lhs.partial_cmp(rhs), lhs, rhs); }
Ordering try_compare(const Rel<Length>& lhs, const Rel<Length>& rhs) {
  return decide(lhs.partial_cmp(rhs), lhs, rhs);
}

// Same kinds order chronologically, nanoseconds included; different kinds do not order.
Ordering compare_datetimes(const Datetime& lhs, const Datetime& rhs) {
  if (lhs.kind() != rhs.kind()) {
    return Err(SharedString(fmt::format("cannot compare {} and {}", lhs.kind_name(), rhs.kind_name())));
  }
  // Testing only the left side relies on equal kinds having the same parts. The date decides
  // first, and the time counts only if the dates are equal or absent.
  if (lhs.date_part()) {
    if (auto ord = *lhs.date_part() <=> *rhs.date_part(); ord != 0) return ord;
  }
  if (lhs.time_part()) return *lhs.time_part() <=> *rhs.time_part();
  // Two values without a time part get here once their dates have compared equal.
  return std::strong_ordering::equal;
}

Ordering compare_arrays(const Array& lhs, const Array& rhs) {
  size_t common = std::min(lhs.size(), rhs.size());
  for (size_t i = 0; i < common; i++) {
    // The first unequal pair decides, and later items are not looked at: (1, "a") is less than (2,
    // 3), although "a" and 3 cannot be compared. With (1, "a") and (1, 3) that second pair is
    // reached, and its error becomes the error of the whole comparison.
    std::strong_ordering ord = RUNEL_TRY(compare(lhs.begin()[i], rhs.begin()[i]));
    if (ord != 0) return ord;
  }
  // With all common items equal, the shorter array is less: (1, 2) comes before (1, 2, 0).
  return lhs.size() <=> rhs.size();
}

}  // namespace

// Different kinds are unequal, not an error, except for the pairs handled explicitly: integers
// with floats or decimals, and relative lengths with lengths or ratios. A float and a decimal are
// not such a pair and are always unequal.
bool equal(const Value& lhs, const Value& rhs) {
  ValueKind r = rhs.kind();
  switch (lhs.kind()) {
    case ValueKind::None:
    case ValueKind::Auto: return r == lhs.kind();
    case ValueKind::Bool: return same(lhs.as<bool>(), rhs);
    case ValueKind::Int: {
      int64_t n = lhs.as<int64_t>();
      // The integer is converted to double, so large values may round: 9007199254740993 equals the
      // float 9007199254740992.0.
      if (r == ValueKind::Float) return static_cast<double>(n) == rhs.as<double>();
      if (r == ValueKind::Decimal) return Decimal::from_i64(n) == rhs.as<Decimal>();
      return same(n, rhs);
    }
    case ValueKind::Float:
      if (r == ValueKind::Int) return lhs.as<double>() == static_cast<double>(rhs.as<int64_t>());
      return same(lhs.as<double>(), rhs);
    case ValueKind::Decimal:
      if (r == ValueKind::Int) return lhs.as<Decimal>() == Decimal::from_i64(rhs.as<int64_t>());
      return same(lhs.as<Decimal>(), rhs);
    case ValueKind::Length:
      if (r == ValueKind::Relative) return rel_equals_length(rhs.as<Rel<Length>>(), lhs.as<Length>());
      return same(lhs.as<Length>(), rhs);
    case ValueKind::Angle: return same(lhs.as<Angle>(), rhs);
    case ValueKind::Ratio:
      if (r == ValueKind::Relative) return rel_equals_ratio(rhs.as<Rel<Length>>(), lhs.as<Ratio>());
      return same(lhs.as<Ratio>(), rhs);
    case ValueKind::Relative: {
      const Rel<Length>& rel = lhs.as<Rel<Length>>();
      if (r == ValueKind::Length) return rel_equals_length(rel, rhs.as<Length>());
      if (r == ValueKind::Ratio) return rel_equals_ratio(rel, rhs.as<Ratio>());
      return same(rel, rhs);
    }
    case ValueKind::Fraction: return same(lhs.as<Fr>(), rhs);
    case ValueKind::Color: return same(lhs.as<Color>(), rhs);
    // Not equal to anything, not even to themselves.
    case ValueKind::Gradient:
    case ValueKind::Tiling:
    case ValueKind::Styles: return false;
    case ValueKind::Symbol: return same(lhs.as<Symbol>(), rhs);
    case ValueKind::Version: return same(lhs.as<Version>(), rhs);
    case ValueKind::Str: return same(lhs.as<Str>(), rhs);
    case ValueKind::Bytes: return same(lhs.as<Bytes>(), rhs);
    case ValueKind::Label: return same(lhs.as<Label>(), rhs);
    case ValueKind::Datetime: return same(lhs.as<Datetime>(), rhs);
    case ValueKind::Duration: return same(lhs.as<Duration>(), rhs);
    case ValueKind::Content: return same(lhs.as<Content>(), rhs);
    // Arrays, dictionaries and argument records compare their items with this function.
    case ValueKind::Array: return same(lhs.as<Array>(), rhs);
    case ValueKind::Dict: return same(lhs.as<Dict>(), rhs);
    case ValueKind::Func: return same(lhs.as<Func>(), rhs);
    case ValueKind::Args: return same(lhs.as<Args>(), rhs);
    case ValueKind::Type: return same(lhs.as<Type>(), rhs);
    case ValueKind::Module: return same(lhs.as<Module>(), rhs);
    case ValueKind::Dyn: return same(lhs.as<DynValue>(), rhs);
  }
  return false;
}

// Follows the same mixed pairs as equal(), but has no order for many kinds, such as none,
// dictionaries and content. A break in any case means that the right kind does not fit and leads
// to the mismatch error at the end.
MessageResult<std::strong_ordering> compare(const Value& lhs, const Value& rhs) {
  ValueKind r = rhs.kind();
  switch (lhs.kind()) {
    case ValueKind::Bool:
      // False orders before true.
      if (r == ValueKind::Bool) return lhs.as<bool>() <=> rhs.as<bool>();
      break;
    case ValueKind::Int: {
      int64_t n = lhs.as<int64_t>();
      if (r == ValueKind::Int) return n <=> rhs.as<int64_t>();
      // Goes through try_compare because a NaN on the right has no order and must become an error.
      if (r == ValueKind::Float) return try_compare(static_cast<double>(n), rhs.as<double>());
      if (r == ValueKind::Decimal) return Decimal::from_i64(n) <=> rhs.as<Decimal>();
      break;
    }
    case ValueKind::Float:
      if (r == ValueKind::Float) return try_compare(lhs.as<double>(), rhs.as<double>());
      if (r == ValueKind::Int) return try_compare(lhs.as<double>(), static_cast<double>(rhs.as<int64_t>()));
      break;
    case ValueKind::Decimal:
      if (r == ValueKind::Decimal) return lhs.as<Decimal>() <=> rhs.as<Decimal>();
      if (r == ValueKind::Int) return lhs.as<Decimal>() <=> Decimal::from_i64(rhs.as<int64_t>());
      break;
    case ValueKind::Length:
      if (r == ValueKind::Length) return try_compare(lhs.as<Length>(), rhs.as<Length>());
      // Only a relative length with a zero ratio part can be ordered against a plain length. For
      // 10% + 2pt against 5pt, the condition fails and the error names the two types.
      if (r == ValueKind::Relative && rhs.as<Rel<Length>>().rel.is_zero()) {
        return try_compare(lhs.as<Length>(), rhs.as<Rel<Length>>().abs);
      }
      break;
    case ValueKind::Relative: {
      const Rel<Length>& rel = lhs.as<Rel<Length>>();
      // Two relative lengths may have no order even though their kinds match; partial_cmp then
      // reports unordered and decide() turns that into an error.
      if (r == ValueKind::Relative) return try_compare(rel, rhs.as<Rel<Length>>());
      if (r == ValueKind::Length && rel.rel.is_zero()) return try_compare(rel.abs, rhs.as<Length>());
      if (r == ValueKind::Ratio && rel.abs.is_zero()) return strong(rel.rel <=> rhs.as<Ratio>());
      break;
    }
    case ValueKind::Ratio:
      if (r == ValueKind::Ratio) return strong(lhs.as<Ratio>() <=> rhs.as<Ratio>());
      if (r == ValueKind::Relative && rhs.as<Rel<Length>>().abs.is_zero()) {
        return strong(lhs.as<Ratio>() <=> rhs.as<Rel<Length>>().rel);
      }
      break;
    case ValueKind::Angle:
      if (r == ValueKind::Angle) return strong(lhs.as<Angle>() <=> rhs.as<Angle>());
      break;
    case ValueKind::Fraction:
      if (r == ValueKind::Fraction) return strong(lhs.as<Fr>() <=> rhs.as<Fr>());
      break;
    case ValueKind::Version:
      if (r == ValueKind::Version) return lhs.as<Version>() <=> rhs.as<Version>();
      break;
    case ValueKind::Str:
      // Byte order: string_view compares as unsigned chars.
      if (r == ValueKind::Str) return lhs.as<Str>().view() <=> rhs.as<Str>().view();
      break;
    case ValueKind::Datetime:
      if (r == ValueKind::Datetime) return compare_datetimes(lhs.as<Datetime>(), rhs.as<Datetime>());
      break;
    case ValueKind::Duration:
      if (r == ValueKind::Duration) return lhs.as<Duration>() <=> rhs.as<Duration>();
      break;
    case ValueKind::Array:
      if (r == ValueKind::Array) return compare_arrays(lhs.as<Array>(), rhs.as<Array>());
      break;
    default: break;
  }
  // Both the default case and every pair that broke out of the switch end here.
  return Err(mismatch(lhs, rhs));
}

Value eq(Value lhs, Value rhs) { return Value(equal(lhs, rhs)); }
// The exact negation of equal(), so a gradient or a float NaN is "not equal" even to itself.
Value neq(Value lhs, Value rhs) { return Value(!equal(lhs, rhs)); }

namespace {

template <class Pred>
HintedResult<Value> ordered(const Value& lhs, const Value& rhs, Pred pred) {
  auto ord = compare(lhs, rhs);
  // The message from compare() is wrapped unchanged, and no hint is added.
  if (ord.is_err()) return Err(HintedString(ord.release_error()));
  return Value(pred(ord.value()));
}

}  // namespace

HintedResult<Value> lt(Value lhs, Value rhs) {
  return ordered(lhs, rhs, [](std::strong_ordering o) { return o < 0; });
}
HintedResult<Value> gt(Value lhs, Value rhs) {
  return ordered(lhs, rhs, [](std::strong_ordering o) { return o > 0; });
}
// Uses compare() alone and never equal(), so a pair can be equal and still fail here: none == none
// is true, but none <= none is an error. The same holds for geq.
HintedResult<Value> leq(Value lhs, Value rhs) {
  return ordered(lhs, rhs, [](std::strong_ordering o) { return o <= 0; });
}
HintedResult<Value> geq(Value lhs, Value rhs) {
  return ordered(lhs, rhs, [](std::strong_ordering o) { return o >= 0; });
}

}  // namespace runel::ops
