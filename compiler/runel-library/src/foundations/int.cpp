/*
 * Converts values to 64-bit integers and provides their bit and byte operations. Construction runs
 * in two stages: the ToInt cast turns numbers into an int64_t at once but keeps text as a string,
 * and construct then parses that text in the requested base. Parsing reports a ParseError, which
 * parse_error_text turns into a message with hints. Bit and byte work goes through uint64_t, so
 * that left shifts and masks act on the plain 64-bit pattern. The last function registers the
 * limits and methods in the type's scope.
 */
#include "runel/library/foundations/int.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/engine/limits.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/native.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/foundations/int.gen.h"

namespace runel {

// ---- Casts --------------------------------------------------------------------------------------

namespace {

constexpr std::string_view kBigDocs =
    "Big-endian byte order: The highest-value byte is at the beginning of the\nbytes.";
constexpr std::string_view kLittleDocs =
    "Little-endian byte order: The lowest-value byte is at the beginning of\nthe bytes.";

}  // namespace

CastInfo Reflect<Endianness>::input() {
  return CastInfo::value(Value::str("big"), kBigDocs) + CastInfo::value(Value::str("little"), kLittleDocs);
}

// Must accept the same strings as from_value below, since it answers whether that conversion would
// succeed.
bool Reflect<Endianness>::castable(const Value& v) {
  if (v.kind() != ValueKind::Str) return false;
  std::string_view text = v.as<Str>();
  return text == "big" || text == "little";
}

HintedResult<Endianness> FromValue<Endianness>::from_value(Value v) {
  if (v.kind() == ValueKind::Str) {
    std::string_view text = v.as<Str>();
    if (text == "big") return Endianness::Big;
    if (text == "little") return Endianness::Little;
  }
  return Err(Reflect<Endianness>::input().error(v));
}

Value IntoValue<Endianness>::into_value(Endianness v) {
  return Value::str(v == Endianness::Big ? "big" : "little");
}

CastInfo Reflect<ToInt>::input() {
  return CastInfo::type(types::int_) + CastInfo::type(types::bool_) + CastInfo::type(types::float_) +
         CastInfo::type(types::decimal) + CastInfo::type(types::str);
}

bool Reflect<ToInt>::castable(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Int:
    case ValueKind::Bool:
    case ValueKind::Float:
    case ValueKind::Decimal:
    case ValueKind::Str:
    case ValueKind::Symbol: return true;
    default: return false;
  }
}

// Text is not parsed here because the base is not known yet; it travels on inside ToInt as a Str,
// and a symbol is first converted to one.
HintedResult<ToInt> FromValue<ToInt>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Int: return ToInt{v.as<int64_t>()};
    case ValueKind::Bool: return ToInt{int64_t{v.as<bool>() ? 1 : 0}};
    case ValueKind::Float: {
      double f = v.as<double>();
      // NaN has to be caught first: it fails every comparison, so the range test below would
      // refuse it instead of giving 0.
      if (std::isnan(f)) return ToInt{int64_t{0}};
      // -2^63 itself is refused too: the bound is on the magnitude.
      if (!(std::fabs(f) < 9223372036854775808.0)) return Err(HintedString(SharedString("number too large")));
      // The cast drops the fraction toward zero, so 3.9 gives 3 and -3.9 gives -3. The range test
      // above is what keeps it defined.
      return ToInt{static_cast<int64_t>(f)};
    }
    case ValueKind::Decimal: {
      std::optional<int64_t> n = v.as<Decimal>().to_i64();
      if (!n) return Err(HintedString(SharedString("number too large")));
      return ToInt{*n};
    }
    case ValueKind::Str:
    case ValueKind::Symbol: {
      HintedResult<Str> text = runel::from_value<Str>(std::move(v));
      if (text.is_err()) return Err(text.release_error());
      return ToInt{text.release_value()};
    }
    default: return Err(Reflect<ToInt>::input().error(v));
  }
}

namespace i64 {

// ---- The constructor ----------------------------------------------------------------------------

namespace {

enum class ParseError : uint8_t { Empty, InvalidDigit, PosOverflow, NegOverflow };

// An optional "+", then digits below `base`, accumulated left to right; the first digit that is
// invalid or overflows decides the error.
Result<uint64_t, ParseError> parse_magnitude(std::string_view text, uint32_t base, uint64_t limit) {
  if (text.empty()) return Err(ParseError::Empty);
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty()) return Err(ParseError::InvalidDigit);
  }
  uint64_t value = 0;
  for (char c : text) {
    // 36 marks a character that is no digit in any base: bases go up to 36, so the test against
    // base rejects it.
    uint32_t digit = 36;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'z') digit = static_cast<uint32_t>(c - 'a') + 10;
    else if (c >= 'A' && c <= 'Z') digit = static_cast<uint32_t>(c - 'A') + 10;
    if (digit >= base) return Err(ParseError::InvalidDigit);
    // Tests before multiplying, so value * base + digit can never pass limit or wrap. With limit
    // 9223372036854775807, base 10 and value 922337203685477580, digit 7 gives a quotient of
    // 922337203685477580 and passes, while digit 8 gives 922337203685477579 and overflows.
    if (value > (limit - digit) / base) return Err(ParseError::PosOverflow);
    value = value * base + digit;
  }
  return value;
}

// Accepts an ASCII hyphen or the Unicode minus sign in front of the digits. The latter is several
// bytes long in UTF-8, hence the removal by size.
Result<int64_t, ParseError> parse_i64(std::string_view text, uint32_t base) {
  constexpr std::string_view kMinus = "\u2212";
  constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  } else if (text.starts_with(kMinus)) {
    negative = true;
    text.remove_prefix(kMinus.size());
  }
  if (!negative) {
    auto magnitude = parse_magnitude(text, base, kMax);
    if (magnitude.is_err()) return Err(magnitude.error());
    return static_cast<int64_t>(magnitude.value());
  }
  // The magnitude is read unsigned first, so 2^64 and beyond count as too large, not too small.
  auto magnitude = parse_magnitude(text, base, std::numeric_limits<uint64_t>::max());
  if (magnitude.is_err()) return Err(magnitude.error());
  // A negative number may reach 2^63, one more than the positive maximum.
  if (magnitude.value() > kMax + 1) return Err(ParseError::NegOverflow);
  // Negating in unsigned arithmetic avoids signed overflow for the smallest value: 0 - 2^63 wraps
  // to the bit pattern of 2^63, which converts to -2^63.
  return static_cast<int64_t>(0 - magnitude.value());
}

HintedString parse_error_text(ParseError error, std::optional<int64_t> base) {
  constexpr std::string_view kFit = "value does not fit into a signed 64-bit integer";
  constexpr std::string_view kFloat = "try using a floating point number";
  switch (error) {
    case ParseError::Empty: return HintedString(SharedString("string must not be empty"));
    case ParseError::InvalidDigit:
      // The base is mentioned only if the caller gave one other than 10.
      if (base && *base != 10) {
        return HintedString(SharedString("string contains invalid digits for a base " + std::to_string(*base) +
                                         " integer"));
      }
      return HintedString(SharedString("string contains invalid digits"));
    case ParseError::PosOverflow:
      return HintedString(SharedString("integer value is too large")).and_hint_str(kFit).and_hint_str(kFloat);
    case ParseError::NegOverflow:
      return HintedString(SharedString("integer value is too small")).and_hint_str(kFit).and_hint_str(kFloat);
  }
  return HintedString(SharedString("string contains invalid digits"));
}

}  // namespace

// An already converted number is returned as is, and giving a base with it is an error even when
// that base is 10. Errors about the base point at the base argument, parse errors at the value.
SourceResult<int64_t> construct(Spanned<ToInt> value, std::optional<Spanned<int64_t>> base) {
  const Str* text = std::get_if<Str>(&value.v.v);
  if (!text) {
    if (base) return Err(HintedString(SharedString("base is only supported for strings")).into_diagnostics(base->span));
    return std::get<int64_t>(value.v.v);
  }
  std::optional<int64_t> radix;
  if (base) {
    // The range is checked on the signed 64-bit value, before the cast to uint32_t below could cut
    // a huge base down to a plausible one.
    if (base->v < 2 || base->v > 36) {
      return Err(HintedString(SharedString("base must be between 2 and 36")).into_diagnostics(base->span));
    }
    radix = base->v;
  }
  auto parsed = parse_i64(text->view(), static_cast<uint32_t>(radix.value_or(10)));
  if (parsed.is_err()) return Err(parse_error_text(parsed.error(), radix).into_diagnostics(value.span));
  return parsed.value();
}

SourceResult<int64_t> construct(Args& args) {
  Spanned<ToInt> value = RUNEL_TRY(args.expect_positional<Spanned<ToInt>>("value"));
  std::optional<Spanned<int64_t>> base = RUNEL_TRY(args.take_named<Spanned<int64_t>>("base"));
  // Runs after both parameters are taken, so whatever is still in args is unexpected.
  RUNEL_TRY(finish_native_args(args));
  return construct(std::move(value), base);
}

// ---- Sign and bits ------------------------------------------------------------------------------

int64_t signum(int64_t self_) { return (self_ > 0) - (self_ < 0); }
int64_t bit_not(int64_t self_) { return ~self_; }
int64_t bit_and(int64_t self_, int64_t rhs) { return self_ & rhs; }
int64_t bit_or(int64_t self_, int64_t rhs) { return self_ | rhs; }
int64_t bit_xor(int64_t self_, int64_t rhs) { return self_ ^ rhs; }

// Shifting a 64-bit word by 64 or more is undefined in C++, hence the bound. The shift is done
// unsigned, so 1 shifted by 63 gives the minimum integer.
MessageResult<int64_t> bit_lshift(int64_t self_, uint32_t shift) {
  if (shift > 63) return Err(SharedString("the result is too large"));
  // Bits shifted out of the word are dropped; only the amount is checked.
  return static_cast<int64_t>(static_cast<uint64_t>(self_) << shift);
}

// The arithmetic form copies the sign bit in from the left, the logical form brings in zeros: -8
// shifted by 1 gives -4 or 9223372036854775804.
int64_t bit_rshift(int64_t self_, uint32_t shift, bool logical) {
  if (logical) return shift < 64 ? static_cast<int64_t>(static_cast<uint64_t>(self_) >> shift) : 0;
  // Shifting by 63 already leaves only copies of the sign bit.
  return self_ >> std::min<uint32_t>(shift, 63);
}

// ---- Bytes --------------------------------------------------------------------------------------

MessageResult<int64_t> from_bytes(Bytes bytes, Endianness endian, bool signed_) {
  std::span<const uint8_t> data = bytes.as_slice();
  size_t n = data.size();
  if (n > 8) return Err(SharedString("too many bytes to convert to a 64 bit number"));
  // Returning here also guarantees that front() and back() below have a byte to read.
  if (n == 0) return int64_t{0};
  bool big = endian == Endianness::Big;
  uint8_t top = big ? data.front() : data.back();
  // Starts from all ones when the highest-order byte has its sign bit set, so the places no byte
  // fills carry the sign. The big-endian bytes FF FE give -2 when signed and 65534 when not.
  uint64_t bits = (signed_ && (top & 0x80) != 0) ? ~uint64_t{0} : 0;
  for (size_t i = 0; i < n; i++) {
    // The byte's place counted from the lowest-order one.
    size_t place = big ? n - 1 - i : i;
    // The place is cleared first, because the fill may have set it to ones and the OR could not
    // remove them.
    bits &= ~(uint64_t{0xFF} << (8 * place));
    bits |= uint64_t{data[i]} << (8 * place);
  }
  return static_cast<int64_t>(bits);
}

// A size below 8 silently keeps only the low-order bytes: 258 in one byte is 02. With size 10, big
// endian stores 258 as 01 at index 8 and 02 at index 9, little endian as 02 at index 0 and 01 at
// index 1.
MessageResult<Bytes> to_bytes(int64_t self_, Endianness endian, size_t size) {
  // The size comes from the caller, so it is checked before the buffer is allocated.
  RUNEL_TRY(limits::check_value_size(size));
  std::vector<uint8_t> out(size, 0);
  uint64_t bits = static_cast<uint64_t>(self_);
  size_t kept = std::min<size_t>(size, 8);
  for (size_t i = 0; i < kept; i++) {
    uint8_t byte = static_cast<uint8_t>(bits >> (8 * i));
    // Big endian puts the lowest-order byte last, and right-aligns the eight bytes when there is
    // room for more: padding is always zeros, never a sign extension.
    size_t at = endian == Endianness::Big ? (size >= 8 ? size - 1 - i : kept - 1 - i) : i;
    out[at] = byte;
  }
  return Bytes(std::move(out));
}

}  // namespace i64

// ---- The type's scope ---------------------------------------------------------------------------

void extend_type_scope_int_(Scope& scope) {
  scope.define_value("max", Value(std::numeric_limits<int64_t>::max()));
  scope.define_value("min", Value(std::numeric_limits<int64_t>::min()));
  for (const NativeFuncData* func : {&kI64Signum, &kI64BitNot, &kI64BitAnd, &kI64BitOr, &kI64BitXor, &kI64BitLshift,
                                     &kI64BitRshift, &kI64FromBytes, &kI64ToBytes}) {
    scope.define_func_with_data(*func);
  }
}

}  // namespace runel
