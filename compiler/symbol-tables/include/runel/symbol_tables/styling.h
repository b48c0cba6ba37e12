// The mathematical letter styles: which alphabet a character of an equation is drawn from
// (`MathStyle::select`) and its styled form in that alphabet (`to_style`), one character or a
// letter followed by the variation selector of its script form.
//
// Pure functions over constant code; plain values of a few bytes. Any thread may call them.
#pragma once

#include <cstdint>
#include <optional>

namespace runel::symbol_tables {

// The family that an equation's styles ask for; none and `Serif` behave alike.
enum class LetterFamily : uint8_t { Serif, Fraktur, SansSerif, Monospace, DoubleStruck, Chancery, Roundhand };

class MathStyle {
 public:
  enum Kind : uint8_t {
    Plain,
    Bold,
    Italic,
    BoldItalic,
    Fraktur,
    BoldFraktur,
    SansSerif,
    SansSerifBold,
    SansSerifItalic,
    SansSerifBoldItalic,
    Monospace,
    DoubleStruck,
    DoubleStruckItalic,
    Chancery,
    BoldChancery,
    Roundhand,
    BoldRoundhand,
    Hebrew,
  };

  constexpr MathStyle(Kind kind) : m_kind(kind) {}  // NOLINT: implicit by design, a kind is a style

  // The family's own rule where it covers `c`, else the usual convention: Latin and small Greek
  // italic, digits and capital Greek upright unless `italic` says otherwise. Total.
  static MathStyle select(char32_t c, std::optional<LetterFamily> family, bool bold, std::optional<bool> italic);

  constexpr Kind kind() const { return m_kind; }
  friend constexpr bool operator==(MathStyle a, MathStyle b) { return a.m_kind == b.m_kind; }

 private:
  Kind m_kind;
};

// One or two characters: the styled character, then a variation selector for the chancery and
// roundhand forms of Latin letters.
class ToStyle {
 public:
  constexpr explicit ToStyle(char32_t c) : m_chars{c, 0}, m_count(1) {}
  constexpr ToStyle(char32_t c, char32_t selector) : m_chars{c, selector}, m_count(2) {}

  // The next character; none after the last.
  std::optional<char32_t> next() {
    if (m_pos >= m_count) return std::nullopt;
    return m_chars[m_pos++];
  }
  constexpr uint8_t size() const { return m_count; }
  constexpr char32_t operator[](uint8_t i) const { return m_chars[i]; }

 private:
  char32_t m_chars[2];
  uint8_t m_count;
  uint8_t m_pos = 0;
};

// `c` in `style`; a character the style does not map comes back unchanged. Total over every code
// point.
ToStyle to_style(char32_t c, MathStyle style);

}  // namespace runel::symbol_tables
