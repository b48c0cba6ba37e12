/*
 * Builds CSS text by appending to a string the caller owns. The `ToCss::emit` overloads choose the
 * notation, `CalcWriter` joins the terms of a length sum, `CallWriter` separates the arguments of
 * a colour function, and numbers from both end in `write_css_number`. `push_css` stores the
 * finished text as a property. A `CalcWriter` completes its text only in its destructor, so
 * nothing else may be appended to the same string while one is alive.
 */
#include <charconv>
#include <cmath>
#include <initializer_list>

#include "runel/html/css.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/color.h"
#include "runel/utils/round.h"

namespace runel::html {

namespace {

// How close a component must come to a byte (or alpha to 1) to count as exact.
constexpr double kExactness = 1.0 / 8192.0;
// One degree in radians, pi / 180.
constexpr double kDegree = 0.017453292519943295;

// Into (-180, 180], as single-precision arithmetic gives it.
float wrap_hue(float degrees) { return degrees - 360.0f * std::ceil((degrees + 180.0f) / 360.0f - 1.0f); }

enum class Arg : uint8_t { Percent, Number, Hue };

// A colour's functional notation: the name, an optional leading word, three components as the
// form writes them, then the alpha when it is not 1.
void emit_call(std::string& out, std::string_view name, std::string_view lead, const std::array<float, 4>& c,
               std::initializer_list<Arg> args) {
  out += name;
  out += '(';
  CallWriter w(out);
  if (!lead.empty()) w.word(lead);
  size_t i = 0;
  for (Arg arg : args) {
    double value = c[i++];
    switch (arg) {
      case Arg::Percent: w.percent(value); break;
      case Arg::Number: w.number(value); break;
      // The hue arrives in degrees and `angle` takes radians, so it is converted here and back
      // there. Wrapping comes first: 270 becomes 270 - 360 * ceil(0.25) = -90.
      case Arg::Hue: w.angle(static_cast<double>(wrap_hue(static_cast<float>(value))) * kDegree); break;
    }
  }
  w.maybe_alpha_arg(c[3]);
  out += ')';
}

// Hex is used only if all four components lie close to a byte step. 0.2 is exactly 51 / 255 and
// gives "33"; 0.5 rounds to 128 / 255 = 0.502, too far off, so the whole colour is written in
// percents.
void emit_srgb(const ProcessColor& rgb, std::string& out) {
  const std::array<float, 4>& c = rgb.raw();
  bool exact = true;
  uint8_t bytes[4];
  for (int i = 0; i < 4; i++) {
    double scaled = std::nearbyint(static_cast<double>(c[i]) * 255.0);  // ties to even
    // NaN is replaced before the clamp, which would pass it through to a cast with no defined
    // result.
    double byte = std::isnan(scaled) ? 0 : std::clamp(scaled, 0.0, 255.0);
    bytes[i] = static_cast<uint8_t>(byte);
    // The negated comparison is also true for NaN, which therefore counts as inexact.
    if (!(std::abs(static_cast<double>(c[i]) - byte / 255.0) < kExactness)) exact = false;
  }
  if (exact) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '#';
    for (int i = 0; i < (bytes[3] == 255 ? 3 : 4); i++) {
      out += kHex[bytes[i] >> 4];
      out += kHex[bytes[i] & 15];
    }
    return;
  }
  emit_call(out, "rgb", {}, c, {Arg::Percent, Arg::Percent, Arg::Percent});
}

}  // namespace

void write_css_number(std::string& out, double value, int places) {
  double rounded = std::isnan(value) ? 0 : round::round_with_precision(value, static_cast<int16_t>(places));
  if (rounded == 0) rounded = 0;  // no "-0"
  // Fixed notation writes the largest double with 309 digits, so the buffer has room for it.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
  out.append(buffer, result.ptr);
}

CalcWriter::~CalcWriter() {
  if (m_count == 0) {
    m_out += '0';
  } else if (m_count > 1) {
    // Whether `calc(` is needed is known only after the last term, so it is inserted at the
    // position where this sum began, leaving earlier text in `out` alone.
    m_out.insert(m_start, "calc(");
    m_out += ')';
  }
}

void CalcWriter::term(double value, std::string_view unit) {
  if (m_count > 0) {
    // From the second term on the sign becomes the operator: 50% and -2pt give "calc(50% - 2pt)".
    // A first term keeps its own minus.
    m_out += value < 0 ? " - " : " + ";
    value = std::abs(value);
  }
  m_count++;
  // The unit's places: points and ems to 4, percents to 2.
  write_css_number(m_out, value, unit == "%" ? 2 : 4);
  m_out += unit;
}

void CalcWriter::abs(Abs value) {
  if (value.to_raw() == 0) return;
  term(value.to_pt(), "pt");
}

void CalcWriter::ratio(Ratio value) {
  if (value.get() == 0) return;
  term(value.get() * 100, "%");
}

void CalcWriter::em(Em value) {
  // Only an exact zero is skipped. A tiny value that rounds to zero still counts as a term and is
  // written as "0em".
  if (value.get() == 0) return;
  term(value.get(), "em");
}

void CallWriter::separate() {
  if (m_count++ > 0) m_out += ' ';
}

void CallWriter::percent(double value) {
  separate();
  write_css_number(m_out, value * 100, 2);
  m_out += '%';
}

void CallWriter::angle(double radians) {
  separate();
  write_css_number(m_out, radians / kDegree, 4);
  m_out += "deg";
}

void CallWriter::number(double value) {
  separate();
  write_css_number(m_out, value, 4);
}

void CallWriter::word(std::string_view text) {
  separate();
  m_out += text;
}

void CallWriter::maybe_alpha_arg(float alpha) {
  // The slash takes the place of the separating space, so `separate` is not called.
  if (std::isnan(alpha) || std::abs(static_cast<double>(alpha) - 1.0) < kExactness) return;
  m_out += " / ";
  write_css_number(m_out, static_cast<double>(alpha) * 100, 2);
  m_out += '%';
}

// The order of these calls is the order of the terms, as in "calc(50% + 1em + 2pt)".
void ToCss::emit(const Rel<Length>& value, std::string& out) {
  CalcWriter w(out);
  w.ratio(value.rel);
  w.em(value.abs.em);
  w.abs(value.abs.abs);
}

void ToCss::emit(const Length& value, std::string& out) {
  CalcWriter w(out);
  w.em(value.em);
  w.abs(value.abs);
}

void ToCss::emit(Em value, std::string& out) {
  write_css_number(out, value.get(), 4);
  out += "em";
}

void ToCss::emit(const Color& value, std::string& out) {
  ProcessColor color = value.to_process();
  using Kind = ProcessColor::Kind;
  switch (color.kind()) {
    case Kind::Luma:
    case Kind::Rgb:
    case Kind::Cmyk:
      // Grey and CMYK have no notation of their own here and are converted to RGB first.
      emit_srgb(color.to_rgb(), out);
      return;
    case Kind::Oklab:
      emit_call(out, "oklab", {}, color.raw(), {Arg::Percent, Arg::Number, Arg::Number});
      return;
    case Kind::Oklch:
      emit_call(out, "oklch", {}, color.raw(), {Arg::Percent, Arg::Number, Arg::Hue});
      return;
    case Kind::LinearRgb:
      emit_call(out, "color", "srgb-linear", color.raw(), {Arg::Percent, Arg::Percent, Arg::Percent});
      return;
    case Kind::Hsl:
    case Kind::Hsv:
      // HSV is rewritten as HSL. The converted colour is a temporary, which lives until
      // `emit_call` returns, so the reference from `raw()` stays valid.
      emit_call(out, "hsl", {}, (color.kind() == Kind::Hsv ? color.to_hsl() : color).raw(),
                {Arg::Hue, Arg::Percent, Arg::Percent});
      return;
  }
}

void push_css(Properties& props, std::string_view name, const Rel<Length>& value) {
  std::string text;
  ToCss::emit(value, text);
  props.push(name, SharedString(text));
}

void push_css(Properties& props, std::string_view name, const Color& value) {
  std::string text;
  ToCss::emit(value, text);
  props.push(name, SharedString(text));
}

}  // namespace runel::html
