#include "runel/library/foundations/repr_float.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "runel/utils/round.h"

namespace runel::repr {

namespace {

// The longest positional form of a double (the smallest subnormal) has about 330 characters.
constexpr size_t kBufferSize = 400;

constexpr std::string_view kMinusSign = "\xE2\x88\x92";  // U+2212
constexpr std::string_view kInfinity = "\xE2\x88\x9E";   // U+221E

// A value of one to four decimals (2.5, 0.25, 1.125) written from its scaled integer. Below the
// bound the value's spacing is under a quarter of the last decimal, so that decimal is the only one
// of as few digits that reads back as the value: what the shortest conversion gives, at a fraction
// of its cost. False where it does not apply.
bool append_short_decimal(std::string& out, double value, char* buffer) {
  constexpr double kBound = 1125899906842624.0;  // 2^50
  double scale = 1.0;
  uint64_t divisor = 1;
  for (int decimals = 1; decimals <= 4; decimals++) {
    scale *= 10.0;
    divisor *= 10;
    const double scaled = value * scale;
    if (!(scaled > -kBound && scaled < kBound)) return false;
    if (scaled != std::trunc(scaled)) continue;
    const auto digits = static_cast<int64_t>(scaled);
    // A last decimal of zero means a shorter form was passed over in rounding: left to the
    // general conversion, as is a scaled value that does not read back exactly.
    if (digits % 10 == 0 || static_cast<double>(digits) / scale != value) return false;
    const uint64_t magnitude = digits < 0 ? static_cast<uint64_t>(-digits) : static_cast<uint64_t>(digits);
    if (digits < 0) out.push_back('-');
    auto whole = std::to_chars(buffer, buffer + kBufferSize, magnitude / divisor);
    out.append(buffer, whole.ptr);
    out.push_back('.');
    uint64_t fraction = magnitude % divisor;
    char* end = buffer + decimals;
    for (char* at = end; at != buffer; fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
    out.append(buffer, end);
    return true;
  }
  return false;
}

// The shortest digits that read back as `value`, written positionally.
void append_fixed(std::string& out, double value) {
  char buffer[kBufferSize];
  // Whole numbers below 2^53 are exact, so their shortest form is their integer digits, which the
  // integer conversion writes several times faster. Negative zero keeps its sign on the slow path.
  constexpr double kExactBound = 9007199254740992.0;
  if (value > -kExactBound && value < kExactBound && value != 0.0 && value == std::trunc(value)) {
    auto result = std::to_chars(buffer, buffer + kBufferSize, static_cast<int64_t>(value));
    out.append(buffer, result.ptr);
    return;
  }
  if (append_short_decimal(out, value, buffer)) return;
  auto result = std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::fixed);
  out.append(buffer, result.ptr);
}

// The shortest digits in exponent form, with the exponent as plain digits: "1e16", "1.5e-7"
// rather than the "1e+16" and "1.5e-07" of the standard library.
void append_scientific(std::string& out, double value) {
  char buffer[kBufferSize];
  auto result = std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  size_t e = text.find('e');
  out.append(text.substr(0, e + 1));
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '-') out.push_back('-');
  if (exponent.front() == '-' || exponent.front() == '+') exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out.append(exponent);
}

void append_float_form(std::string& out, double value) {
  double magnitude = std::fabs(value);
  if (magnitude != 0.0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
    append_scientific(out, value);
    return;
  }
  size_t start = out.size();
  append_fixed(out, value);
  if (out.find('.', start) == std::string::npos) out.append(".0");
}

}  // namespace

SharedString format_float(double value, std::optional<uint8_t> precision, bool float_form,
                          std::string_view suffix) {
  if (precision) value = round::round_with_precision(value, static_cast<int16_t>(*precision));
  std::string_view unit_marker = suffix.empty() ? "" : " * 1";

  std::string out;
  if (std::isnan(value)) {
    out.append("float.nan").append(unit_marker);
  } else if (std::isinf(value)) {
    if (value < 0) out.push_back('-');
    out.append("float.inf").append(unit_marker);
  } else if (float_form) {
    append_float_form(out, value);
  } else {
    append_fixed(out, value);
  }
  out.append(suffix);
  return SharedString(out);
}

SharedString display_float(double value) {
  if (std::isnan(value)) return SharedString("NaN");
  std::string out;
  if (value < 0) out.append(kMinusSign);
  if (std::isinf(value)) {
    out.append(kInfinity);
  } else {
    append_fixed(out, std::fabs(value));
  }
  return SharedString(out);
}

}  // namespace runel::repr
