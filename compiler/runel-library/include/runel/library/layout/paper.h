// Paper: a named standard sheet size, such as "a4" or "us-letter".
//
// Papers are constants in one static table; nothing creates a paper at run time, so a Paper is
// handed around by value (a name view and two floats) and read from any thread. Width and height
// are millimetres exactly as the standard gives them; a few sizes (cards, "uk-brief",
// presentations) are wider than high, and no orientation is imposed.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/abs.h"
#include "runel/utils/scalar.h"

namespace runel {

class Paper {
 public:
  constexpr Paper(std::string_view name, Scalar width, Scalar height)
      : m_name(name), m_width(width), m_height(height) {}

  // Every known paper, in the order in which listings and messages name them.
  static std::span<const Paper> all();
  // The paper of exactly this name: no case folding, no trimming, no aliases.
  static std::optional<Paper> lookup(std::string_view name);

  constexpr std::string_view name() const { return m_name; }
  // In millimetres.
  constexpr Scalar width() const { return m_width; }
  constexpr Scalar height() const { return m_height; }

  // The dimensions as page lengths.
  Abs width_abs() const { return Abs::mm(m_width.get()); }
  Abs height_abs() const { return Abs::mm(m_height.get()); }

  friend bool operator==(const Paper& a, const Paper& b) { return a.m_name == b.m_name; }

 private:
  std::string_view m_name;
  Scalar m_width;
  Scalar m_height;
};

// A string value naming a known paper. Anything else, including an unknown or differently cased
// name, fails with the mismatch that lists every paper name.
template <>
struct Reflect<Paper> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Paper> {
  static HintedResult<Paper> from_value(Value v);
};
// The paper's name.
template <>
struct IntoValue<Paper> {
  static Value into_value(Paper v) { return Value::str(v.name()); }
};

}  // namespace runel
