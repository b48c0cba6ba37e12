// NamedNumeralSystem: the thirty numeral systems a numbering pattern counts in, and
// RepresentedNumber, a number that one of them has agreed to write.
//
// A system is one byte; its name, counting symbol and symbol table are static data in
// numeral_system.cpp. `represent` refuses the numbers a system cannot write (zero where it has no
// zero symbol, the numbers past the fixed tables) and those whose text would grow past a bound:
// additive and symbol systems repeat their largest symbol, so a 64-bit number could ask for 10^18
// symbols. A number that needs more than `kMaxRepeats` copies of one symbol counts as too large
// (roman up to about 10^10, hebrew up to about 4 million, symbol up to 60,000). All of it is pure
// and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runel/library/diag.h"

namespace runel {

enum class NamedNumeralSystem : uint8_t {
  Arabic = 0,
  CircledArabic = 1,
  DoubleCircledArabic = 2,
  LowerLatin = 3,
  UpperLatin = 4,
  LowerRoman = 5,
  UpperRoman = 6,
  LowerGreek = 7,
  UpperGreek = 8,
  LowerArmenian = 9,
  UpperArmenian = 10,
  Hebrew = 11,
  LowerSimplifiedChinese = 12,
  UpperSimplifiedChinese = 13,
  LowerTraditionalChinese = 14,
  UpperTraditionalChinese = 15,
  HiraganaAiueo = 16,
  HiraganaIroha = 17,
  KatakanaAiueo = 18,
  KatakanaIroha = 19,
  KoreanJamo = 20,
  KoreanSyllable = 21,
  EasternArabic = 22,
  ArabicAbjad = 23,
  Persian = 24,
  Devanagari = 25,
  Tibetan = 26,
  Bengali = 27,
  BengaliLetter = 28,
  Symbol = 29,
};

inline constexpr size_t kNumeralSystemCount = 30;
// The most copies of one symbol a representation may hold.
inline constexpr uint64_t kMaxRepeats = 10000;

// "arabic", "arabic.o", ..., "symbol".
std::string_view numeral_system_name(NamedNumeralSystem system);
// The one character that selects the system in a pattern; empty for the traditional Chinese ones.
std::string_view numeral_system_symbol(NamedNumeralSystem system);
// The system whose counting symbol is exactly `text` (one UTF-8 character), or none.
std::optional<NamedNumeralSystem> numeral_system_from_shorthand(std::string_view text);

// A number together with a system that can write it. Holds no text; `write` renders it.
class RepresentedNumber {
 public:
  NamedNumeralSystem system() const { return m_system; }
  uint64_t number() const { return m_number; }
  // Appends the number's text in the system to `out`.
  void write(std::string& out) const;
  std::string text() const;

 private:
  friend MessageResult<RepresentedNumber> represent(NamedNumeralSystem system, uint64_t n);
  RepresentedNumber(NamedNumeralSystem system, uint64_t n) : m_system(system), m_number(n) {}

  NamedNumeralSystem m_system;
  uint64_t m_number;
};

// The number in the system, or "the numeral system `latin` cannot represent zero" or "the number
// 51 is too large to be represented with the `arabic.o` numeral system".
MessageResult<RepresentedNumber> represent(NamedNumeralSystem system, uint64_t n);

struct Engine;
// As `represent`, but a refusal becomes a warning at `span` (with the hint that it will become an
// error) and the number is written in arabic digits.
RepresentedNumber represent_or_warn(Engine& engine, Span span, NamedNumeralSystem system, uint64_t n);

}  // namespace runel
