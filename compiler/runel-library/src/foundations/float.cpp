#include "runel/library/foundations/float.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runel/library/foundations/decimal.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/foundations/float.gen.h"
#include "runel/library/layout/ratio.h"

namespace runel {

// ---- The constructor's cast ---------------------------------------------------------------------

namespace {

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a number that from_chars found out of range has a magnitude of at least 1 (then it
// overflowed) rather than below (then it underflowed): the place of its first nonzero digit plus
// its exponent. `text` has passed from_chars, so it is digits, a point and an exponent.
bool at_least_one(std::string_view text) {
  size_t e = text.find_first_of("eE");
  std::string_view mantissa = text.substr(0, e);
  int64_t order = 0;
  if (e != std::string_view::npos) {
    std::string_view exp = text.substr(e + 1);
    bool negative = !exp.empty() && exp.front() == '-';
    if (!exp.empty() && (exp.front() == '-' || exp.front() == '+')) exp.remove_prefix(1);
    // Saturates well beyond any digit count a text could have.
    for (char c : exp) order = std::min<int64_t>(order * 10 + (c - '0'), int64_t{1} << 40);
    if (negative) order = -order;
  }
  size_t point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
  size_t first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) return order + static_cast<int64_t>(whole.size() - first) >= 1;
  first = fraction.find_first_not_of('0');
  if (first == std::string_view::npos) return false;
  return order - static_cast<int64_t>(first) >= 1;
}

// The decimal form of a number, as the standard conversions read it: an optional sign, then the
// words inf, infinity or nan in any case, or digits with an optional point and exponent. No white
// space, no hexadecimal, no payload after nan.
std::optional<double> parse_float(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  double sign = negative ? -1.0 : 1.0;
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (equals_ignoring_case(text, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  if (text.empty() || !(is_digit(text.front()) || text.front() == '.')) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    value = at_least_one(text) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc()) {
    return std::nullopt;
  }
  return sign * value;
}

HintedString invalid_float(std::string_view text) {
  return HintedString(SharedString("invalid float: " + std::string(text)));
}

}  // namespace

CastInfo Reflect<ToFloat>::input() {
  return CastInfo::type(types::float_) + CastInfo::type(types::bool_) + CastInfo::type(types::int_) +
         CastInfo::type(types::decimal) + CastInfo::type(types::ratio) + CastInfo::type(types::str);
}

bool Reflect<ToFloat>::castable(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Float:
    case ValueKind::Bool:
    case ValueKind::Int:
    case ValueKind::Decimal:
    case ValueKind::Ratio:
    case ValueKind::Str:
    case ValueKind::Symbol: return true;
    default: return false;
  }
}

HintedResult<ToFloat> FromValue<ToFloat>::from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Float:
    case ValueKind::Int: {
      HintedResult<double> number = runel::from_value<double>(std::move(v));
      if (number.is_err()) return Err(number.release_error());
      return ToFloat{number.value()};
    }
    case ValueKind::Bool: return ToFloat{v.as<bool>() ? 1.0 : 0.0};
    case ValueKind::Ratio: return ToFloat{v.as<Ratio>().get()};
    // Every decimal has a nearest float, so this cannot fail.
    case ValueKind::Decimal: return ToFloat{v.as<Decimal>().to_f64()};
    case ValueKind::Str:
    case ValueKind::Symbol: {
      HintedResult<Str> text = runel::from_value<Str>(std::move(v));
      if (text.is_err()) return Err(text.release_error());
      std::string_view written = text.value().view();
      std::string ascii(written);
      for (size_t at = ascii.find("\u2212"); at != std::string::npos; at = ascii.find("\u2212", at + 1)) {
        ascii.replace(at, 3, "-");
      }
      std::optional<double> parsed = parse_float(ascii);
      if (!parsed) return Err(invalid_float(written));
      return ToFloat{*parsed};
    }
    default: return Err(Reflect<ToFloat>::input().error(v));
  }
}

CastInfo Reflect<PositiveF64>::input() { return CastInfo::type(types::float_); }

HintedResult<PositiveF64> FromValue<PositiveF64>::from_value(Value v) {
  if (!Reflect<PositiveF64>::castable(v)) return Err(Reflect<PositiveF64>::input().error(v));
  double number = RUNEL_TRY(runel::from_value<double>(std::move(v)));
  // Written so that NaN fails too.
  if (!(number > 0)) return Err(HintedString::new_("number must be positive"));
  return PositiveF64{number};
}

namespace f64 {

// ---- The constructor and the tests --------------------------------------------------------------

namespace {

constexpr uint64_t kQuietNan = 0x7FF8'0000'0000'0000;
constexpr uint64_t kInfinity = 0x7FF0'0000'0000'0000;
constexpr uint64_t kSignBit = 0x8000'0000'0000'0000;

}  // namespace

double construct(ToFloat value) { return value.v; }

bool is_nan(double self_) { return std::isnan(self_); }

bool is_infinite(double self_) { return (std::bit_cast<uint64_t>(self_) & ~kSignBit) == kInfinity; }

double signum(double self_) {
  // One NaN for all, whatever the input's sign and payload.
  if (std::isnan(self_)) return std::bit_cast<double>(kQuietNan);
  return std::copysign(1.0, self_);
}

// ---- Bytes --------------------------------------------------------------------------------------

namespace {

uint64_t read_bits(std::span<const uint8_t> data, Endianness endian) {
  uint64_t bits = 0;
  for (size_t i = 0; i < data.size(); i++) {
    size_t place = endian == Endianness::Big ? data.size() - 1 - i : i;
    bits |= uint64_t{data[i]} << (8 * place);
  }
  return bits;
}

Bytes write_bits(uint64_t bits, size_t size, Endianness endian) {
  std::vector<uint8_t> out(size);
  for (size_t place = 0; place < size; place++) {
    size_t at = endian == Endianness::Big ? size - 1 - place : place;
    out[at] = static_cast<uint8_t>(bits >> (8 * place));
  }
  return Bytes(std::move(out));
}

}  // namespace

MessageResult<double> from_bytes(Bytes bytes, Endianness endian) {
  std::span<const uint8_t> data = bytes.as_slice();
  if (data.size() == 8) return std::bit_cast<double>(read_bits(data, endian));
  if (data.size() == 4) {
    // Widening is exact for every binary32 number and keeps a NaN a NaN.
    return static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(read_bits(data, endian))));
  }
  return Err(SharedString("bytes must have a length of 4 or 8"));
}

MessageResult<Bytes> to_bytes(double self_, Endianness endian, uint32_t size) {
  if (size == 8) return write_bits(std::bit_cast<uint64_t>(self_), 8, endian);
  if (size == 4) return write_bits(std::bit_cast<uint32_t>(static_cast<float>(self_)), 4, endian);
  return Err(SharedString("size must be either 4 or 8"));
}

}  // namespace f64

// ---- The type's scope ---------------------------------------------------------------------------

void extend_type_scope_float_(Scope& scope) {
  scope.define_value("inf", Value(std::numeric_limits<double>::infinity()));
  scope.define_value("nan", Value(std::bit_cast<double>(uint64_t{0x7FF8'0000'0000'0000})));
  for (const NativeFuncData* func : {&kF64IsNan, &kF64IsInfinite, &kF64Signum, &kF64FromBytes, &kF64ToBytes}) {
    scope.define_func_with_data(*func);
  }
}

}  // namespace runel
