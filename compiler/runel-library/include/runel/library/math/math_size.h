// The values of the equation element's style-only properties: the math size, the math alphabet,
// the script scale; and the restricted alignment of equation numbers.
//
// Plain values of a few bytes; copy them freely and read them from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runel/library/layout/part_alignment.h"
#include "runel/utils/hash.h"

namespace runel {

// Larger is bigger; a chain without a math size counts as `Text`.
enum class MathSize : uint8_t { ScriptScript = 0, Script = 1, Text = 2, Display = 3 };
std::string_view debug_name(MathSize size);

// The alphabet that letters of a formula are drawn from.
enum class MathVariant : uint8_t {
  Plain = 0,
  Fraktur = 1,
  SansSerif = 2,
  Monospace = 3,
  DoubleStruck = 4,
  Chancery = 5,
  Roundhand = 6,
};
std::string_view debug_name(MathVariant variant);

// How much smaller scripts are set, in percent of the text size: a math font's own factors.
struct ScriptScale {
  int16_t script = 70;
  int16_t script_script = 50;

  void hash(StableHasher& h) const {
    h.write_i16(script);
    h.write_i16(script_script);
  }
  // "(70, 50)".
  std::string debug() const;
  friend bool operator==(const ScriptScale&, const ScriptScale&) = default;
};

// Where an equation number goes: any horizontal side but the centre, any vertical position.
using EquationNumberAlign = PartAlignment<OuterHAlignment, VAlignment>;

}  // namespace runel
