#include "runel/utils/math_class.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace runel {
namespace {

struct MathClassRange {
  char32_t first;
  char32_t last;
  MathClass cls;
};

constexpr MathClassRange kTable[] = {
#include "math_class_table.inc"
};

// The lookup is a binary search, so a regenerated table that breaks the order must not build.
constexpr bool table_is_sorted() {
  for (size_t i = 0; i < std::size(kTable); i++) {
    if (kTable[i].first > kTable[i].last) return false;
    if (i > 0 && kTable[i - 1].last >= kTable[i].first) return false;
  }
  return true;
}
static_assert(table_is_sorted());

// The first range ending at or after c is the only one that can hold it.
constexpr std::optional<MathClass> table_class(char32_t c) {
  auto it = std::lower_bound(std::begin(kTable), std::end(kTable), c,
                             [](const MathClassRange& r, char32_t cp) { return r.last < cp; });
  if (it == std::end(kTable) || c < it->first) return std::nullopt;
  return it->cls;
}

constexpr std::optional<MathClass> default_class(char32_t c) {
  switch (c) {
    case U'.':
    case U'/':
    case U'\u22A5':  // up tack
    case U'\u22EE':  // vertical ellipsis
    case U'\u22EF':  // midline horizontal ellipsis
    case U'\u22F0':  // up right diagonal ellipsis
    case U'\u22F1':  // down right diagonal ellipsis
      return MathClass::Normal;
    case U':':
      return MathClass::Relation;
    case U'\u060C':  // Arabic comma
      return MathClass::Punctuation;
    case U'\u214B':  // turned ampersand
    case U'\u27C7':  // or with dot inside
      return MathClass::Binary;
    case U'\u23B0':  // upper left or lower right curly bracket section
    case U'\u27C5':  // left s-shaped bag delimiter
      return MathClass::Opening;
    case U'\u23B1':  // upper right or lower left curly bracket section
    case U'\u27C6':  // right s-shaped bag delimiter
      return MathClass::Closing;
    default:
      return table_class(c);
  }
}

// ASCII, the commonest math text, without the search.
constexpr std::array<std::optional<MathClass>, 0x80> kAsciiDefaults = [] {
  std::array<std::optional<MathClass>, 0x80> t{};
  for (char32_t c = 0; c < 0x80; c++) t[c] = default_class(c);
  return t;
}();

}  // namespace

std::string_view math_class_name(MathClass cls) {
  switch (cls) {
    case MathClass::Normal: return "normal";
    case MathClass::Alphabetic: return "alphabetic";
    case MathClass::Binary: return "binary";
    case MathClass::Closing: return "closing";
    case MathClass::Diacritic: return "diacritic";
    case MathClass::Fence: return "fence";
    case MathClass::GlyphPart: return "glyph-part";
    case MathClass::Large: return "large";
    case MathClass::Opening: return "opening";
    case MathClass::Punctuation: return "punctuation";
    case MathClass::Relation: return "relation";
    case MathClass::Space: return "space";
    case MathClass::Unary: return "unary";
    case MathClass::Vary: return "vary";
    case MathClass::Special: return "special";
  }
  return "normal";
}

std::optional<MathClass> unicode_math_class(char32_t c) { return table_class(c); }

std::optional<MathClass> default_math_class(char32_t c) {
  if (c < 0x80) return kAsciiDefaults[c];
  return default_class(c);
}

}  // namespace runel
