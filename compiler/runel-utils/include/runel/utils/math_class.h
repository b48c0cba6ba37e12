// MathClass: the Unicode math class of a character, which decides its spacing in formulas.
//
// A one-byte enumeration. The lookups read a constant table compiled into the program: nothing is
// allocated or owned, and any thread may call them at any time.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace runel {

enum class MathClass : uint8_t {
  Normal,
  Alphabetic,
  Binary,
  Closing,
  Diacritic,
  Fence,
  GlyphPart,
  Large,
  Opening,
  Punctuation,
  Relation,
  Space,
  Unary,
  Vary,
  Special,
};

// The class's name in the library: "normal", "glyph-part" and so on.
std::string_view math_class_name(MathClass cls);

// The character's Unicode math-class property, or none when it has no class.
std::optional<MathClass> unicode_math_class(char32_t c);

// The class formulas use: the property, except for twelve characters whose class is fixed so that
// common notation spaces well (the colon as a relation, the full stop and solidus as ordinary).
std::optional<MathClass> default_math_class(char32_t c);

}  // namespace runel
