// The one place where lengths, ratios and colours get their CSS text, for inline styles, MathML
// attributes and attribute values alike. Numbers are rounded to a fixed number of places and then
// written in the shortest form that reads back, never with an exponent or a trailing ".0".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runel/library/html/css_properties.h"

namespace runel {

class Abs;
class Color;
class Em;
class Ratio;
class ProcessColor;
struct Length;
template <class T>
struct Rel;

}  // namespace runel

namespace runel::html {

struct ToCss {
  // Each appends the value's CSS text to `out`.
  static void emit(const Rel<Length>& value, std::string& out);
  static void emit(const Length& value, std::string& out);
  static void emit(Em value, std::string& out);
  static void emit(const Color& value, std::string& out);
};

// A sum of lengths: nothing for no term, the term for one, calc(...) around two or more. The
// text is finished when the writer goes out of scope.
class CalcWriter {
 public:
  explicit CalcWriter(std::string& out) : m_out(out), m_start(out.size()) {}
  ~CalcWriter();
  CalcWriter(const CalcWriter&) = delete;
  CalcWriter& operator=(const CalcWriter&) = delete;

  // Each writes at most one term; a zero writes none.
  void abs(Abs value);
  void ratio(Ratio value);
  void em(Em value);

 private:
  void term(double value, std::string_view unit);

  std::string& m_out;
  size_t m_start;
  size_t m_count = 0;
};

// The arguments of a functional notation such as oklch(): one space between them.
class CallWriter {
 public:
  explicit CallWriter(std::string& out) : m_out(out) {}

  void percent(double value);
  // In radians; written in degrees.
  void angle(double radians);
  void number(double value);
  // Literal text as an argument ("srgb-linear").
  void word(std::string_view text);
  // " / 25%", or nothing for an alpha within 2^-13 of 1 or NaN.
  void maybe_alpha_arg(float alpha);

 private:
  void separate();

  std::string& m_out;
  size_t m_count = 0;
};

// A number rounded to `places` decimal places in its shortest text; NaN as 0.
void write_css_number(std::string& out, double value, int places);

// Properties whose values have a CSS form.
void push_css(Properties& props, std::string_view name, const Rel<Length>& value);
void push_css(Properties& props, std::string_view name, const Color& value);

}  // namespace runel::html
