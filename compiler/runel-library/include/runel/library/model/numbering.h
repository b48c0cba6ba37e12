// Numbering: how numbers of pages, headings, figures and the like are written, either a pattern
// text ("1.a", "i") or a function that receives the numbers.
//
// The pattern is kept as the text it was given; parsing it into numeral pieces and applying it to
// numbers come with the numbering of the document model. Copying costs one atomic increment (the
// shared text or the function); share it across threads freely.
//
// TODO: parse the pattern when cast, so that a text that is no pattern fails where it is written
// ("invalid numbering pattern"); until then every string is accepted and kept.
#pragma once

#include <string>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/hash.h"

namespace runel {

class Numbering {
 public:
  static Numbering pattern(Str text) { return Numbering(std::move(text)); }
  static Numbering func(Func func) { return Numbering(std::move(func)); }

  // The pattern's text, or null for a function.
  const Str* pattern_text() const { return std::get_if<Str>(&m_repr); }
  // The function, or null for a pattern.
  const Func* as_func() const { return std::get_if<Func>(&m_repr); }

  // The variant's index (pattern 0, function 1), then the text or the function.
  void hash(StableHasher& h) const;
  // "Pattern(\"1.\")" or "Func(name)".
  std::string debug() const;

  friend bool operator==(const Numbering&, const Numbering&) = default;

 private:
  explicit Numbering(Str text) : m_repr(std::move(text)) {}
  explicit Numbering(Func func) : m_repr(std::move(func)) {}

  std::variant<Str, Func> m_repr;
};

// A string (a pattern) or a function; a symbol counts as its text. Anything else fails with the
// mismatch naming string and function.
template <>
struct Reflect<Numbering> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Str>::castable(v) || Reflect<Func>::castable(v); }
};
template <>
struct FromValue<Numbering> {
  static HintedResult<Numbering> from_value(Value v);
};
// A pattern becomes the string of its text, a function its function value.
template <>
struct IntoValue<Numbering> {
  static Value into_value(Numbering v);
};

}  // namespace runel
