/*
 * Answers spacing and character-class queries about MathML operators from constant tables. A text
 * is decoded to code points and folded with its form into one integer key; the range holding that
 * key gives a category, and the category a row of properties. Row 0 means "not found" as well as
 * the default, which is what drives the fallback between forms.
 */
#include "runel/assets/mathml.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

namespace runel {

namespace mathml_tables {

// Covers the keys from `start` to `start` plus the extra length, both included. A packed 0x43 is
// category 4, hence row 3, over four keys. Keys end at 0x2FFF, so 16 bits hold them.
struct RangeEntry {
  uint16_t start;
  // The category code in the high four bits, the extra length in the low four.
  uint8_t packed;
};

// Must be sorted by `start` without overlaps, since the lookup tests a single candidate.
constexpr RangeEntry kRanges[] = {
#define RUNEL_MATHML_RANGE(start, packed) {start, packed},
#include "operators.def"
};

// Must be ascending for the binary search.
constexpr uint16_t kInlineStretch[] = {
#define RUNEL_MATHML_INLINE_STRETCH(c) c,
#include "operators.def"
};

constexpr double k5 = 5.0 / 18.0;
constexpr double k4 = 4.0 / 18.0;
constexpr double k3 = 3.0 / 18.0;
using F = OperatorInfo::Form;
constexpr uint8_t S = OperatorInfo::Stretchy, Y = OperatorInfo::Symmetric, L = OperatorInfo::Largeop,
                  M = OperatorInfo::Movablelimits;

// Row 1 has the values of row 0 but counts as found, so infix "|" keeps the default spacing
// instead of falling back to its prefix or postfix entry.
constexpr OperatorInfo kRows[15] = {
    {k5, k5, 0, F::None},      {k5, k5, 0, F::None},      {k5, k5, S, F::Infix},
    {k4, k4, 0, F::Infix},     {k3, k3, 0, F::Infix},     {0, 0, 0, F::Prefix},
    {0, 0, 0, F::Postfix},     {0, 0, S | Y, F::Prefix},  {0, 0, S | Y, F::Postfix},
    {k3, k3, Y | L, F::Prefix}, {0, 0, S, F::Postfix},    {k3, k3, Y | L | M, F::Prefix},
    {0, 0, 0, F::Infix},       {k3, 0, 0, F::Prefix},     {0, k3, 0, F::Infix},
};

// Category code -> property row; 0 for codes that never occur.
constexpr uint8_t kRowOfCategory[16] = {2, 5, 6, 0, 3, 7, 8, 0, 4, 9, 10, 0, 12, 11, 0, 0};

// The position is part of the key: "!!" becomes 0x320 and "||", at index 17, 0x331, the value the
// fence table lists. Reordering breaks both tables.
constexpr std::string_view kPairs[] = {"!!", "!=", "&&", "**", "*=", "++", "+=", "--", "-=",
                                       "->", "//", "/=", ":=", "<=", "<>", "==", ">=", "||"};

struct Fence {
  char32_t first, last;
};
constexpr Fence kFences[] = {{0x28, 0x29},     {0x5B, 0x5B},     {0x5D, 0x5D},     {0x7B, 0x7D},
                             {0x331, 0x331},   {0x2016, 0x2016}, {0x2018, 0x2019}, {0x201C, 0x201D},
                             {0x2308, 0x230B}, {0x2329, 0x232A}, {0x2772, 0x2773}, {0x27E6, 0x27EF},
                             {0x2980, 0x2980}, {0x2983, 0x2999}, {0x29D8, 0x29DB}, {0x29FC, 0x29FD}};

// The code points of `text`, at most three; nothing for invalid UTF-8 or a longer text.
struct Chars {
  char32_t c[3] = {};
  size_t count = 0;
  // Length in UTF-16 units, by which the lookup tells its cases apart.
  size_t utf16 = 0;
};

std::optional<Chars> decode(std::string_view text) {
  Chars out;
  size_t i = 0;
  while (i < text.size()) {
    if (out.count == 3) return std::nullopt;
    unsigned char b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length; 0 marks a stray continuation byte or an impossible lead. For
    // E2 88 91 the length is 3 and the bits add up to 2, 0x88, then 0x2211.
    size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return std::nullopt;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k) {
      unsigned char cont = static_cast<unsigned char>(text[i + k]);
      if ((cont >> 6) != 2) return std::nullopt;
      c = (c << 6) | (cont & 0x3F);
    }
    out.c[out.count++] = c;
    out.utf16 += c > 0xFFFF ? 2 : 1;
    i += len;
  }
  return out;
}

std::optional<char32_t> pair_code(std::string_view text) {
  for (size_t i = 0; i < std::size(kPairs); ++i) {
    if (kPairs[i] == text) return static_cast<char32_t>(0x320 + i);
  }
  return std::nullopt;
}

uint8_t lookup(std::string_view text, F form) {
  std::optional<Chars> chars = decode(text);
  if (!chars) return 0;
  char32_t key_char = 0;
  // One character above U+FFFF also takes two units and must not be treated as a pair; just two of
  // them have an entry, and only as postfix.
  if (chars->utf16 == 2 && chars->count == 1) {
    return form == F::Postfix && (chars->c[0] == 0x1EEF0 || chars->c[0] == 0x1EEF1) ? 10 : 0;
  }
  if (chars->utf16 == 2) {
    // A combining overlay negates the operator, which keeps the entry of its base character: "<"
    // with U+0338 is looked up as "<".
    if (chars->c[1] == 0x338 || chars->c[1] == 0x20D2) {
      key_char = chars->c[0];
    } else if (std::optional<char32_t> code = pair_code(text)) {
      key_char = *code;
    } else {
      return 0;
    }
  } else if (chars->utf16 == 1) {
    key_char = chars->c[0];
    // These values are reserved for the keys of pairs, so a real character here must not match
    // one.
    if (key_char >= 0x320 && key_char <= 0x3FF) return 0;
  } else {
    return 0;
  }
  if (form == F::Prefix) {
    switch (key_char) {
      case 0x2145: case 0x2146: case 0x2202: case 0x221A: case 0x221B: case 0x221C: return 13;
      default: break;
    }
  }
  if (form == F::Infix) {
    if (key_char == ',' || key_char == ':' || key_char == ';') return 14;
    if (key_char == '|' || key_char == 0x223C) return 1;
  }
  // Both accepted blocks are packed into 4096 keys per form: U+2211 as prefix gives 0x2211 -
  // 0x1C00 + 0x1000 = 0x1611.
  uint32_t key = 0;
  if (key_char < 0x400) {
    key = key_char;
  } else if (key_char >= 0x2000 && key_char <= 0x2BFF) {
    key = key_char - 0x1C00;
  } else {
    return 0;
  }
  key += static_cast<uint32_t>(form) * 4096;
  const RangeEntry* end = std::end(kRanges);
  // Finds the first range starting beyond the key; the one before it is the only range that can
  // contain the key.
  const RangeEntry* after = std::upper_bound(std::begin(kRanges), end, key,
                                             [](uint32_t k, const RangeEntry& e) { return k < e.start; });
  if (after == std::begin(kRanges)) return 0;
  const RangeEntry& entry = *(after - 1);
  if (key > static_cast<uint32_t>(entry.start) + (entry.packed & 0x0F)) return 0;
  return kRowOfCategory[entry.packed >> 4];
}

std::optional<char32_t> single(std::string_view text) {
  std::optional<Chars> chars = decode(text);
  if (!chars || chars->count != 1) return std::nullopt;
  return chars->c[0];
}

}  // namespace mathml_tables

uint8_t OperatorInfo::row_of(std::string_view text, Form form, bool strict) {
  using namespace mathml_tables;
  // None has no keys in the table, so it is read as infix, under `strict` too.
  if (form == Form::None) form = Form::Infix;
  uint8_t row = lookup(text, form);
  if (row != 0 || strict) return row;
  for (Form fallback : {Form::Infix, Form::Postfix, Form::Prefix}) {
    row = lookup(text, fallback);
    if (row != 0) return row;
  }
  return 0;
}

OperatorInfo OperatorInfo::of(std::string_view text, Form form, bool strict) {
  return mathml_tables::kRows[row_of(text, form, strict)];
}

namespace mathml {

bool is_fence(std::string_view text) {
  using namespace mathml_tables;
  // Pairs go first, as `single` refuses two characters; "||" is the only pair that is a fence.
  std::optional<char32_t> c = pair_code(text);
  if (!c) c = single(text);
  if (!c) return false;
  return std::any_of(std::begin(kFences), std::end(kFences), [&](const Fence& f) { return f.first <= *c && *c <= f.last; });
}

bool is_separator(std::string_view text) {
  std::optional<char32_t> c = mathml_tables::single(text);
  return c && (*c == ',' || *c == ';' || *c == 0x2063);
}

bool is_stretch_axis_inline(char32_t c) {
  using namespace mathml_tables;
  // Must precede the narrowing to 16 bits, which would turn 0x1003D into "=".
  if (c > 0xFFFF) return c == 0x1EEF0 || c == 0x1EEF1;
  return std::binary_search(std::begin(kInlineStretch), std::end(kInlineStretch), static_cast<uint16_t>(c));
}

bool will_auto_transform(std::string_view text) {
  std::optional<char32_t> c = mathml_tables::single(text);
  if (!c) return false;
  char32_t x = *c;
  if ((x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z')) return true;
  switch (x) {
    case 0x131: case 0x237: case 0x3D1: case 0x3D5: case 0x3D6: case 0x3F0: case 0x3F1: case 0x3F4: case 0x3F5:
    case 0x2202: case 0x2207:
      return true;
    default:
      break;
  }
  // The capitals are split around U+03A2, which is unassigned; the small letters include final
  // sigma.
  return (x >= 0x391 && x <= 0x3A1) || (x >= 0x3A3 && x <= 0x3A9) || (x >= 0x3B1 && x <= 0x3C9);
}

}  // namespace mathml

}  // namespace runel
