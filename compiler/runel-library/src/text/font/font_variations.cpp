/*
 * Prints axis tags and lists of axis values, joins such lists and hashes them in order.
 */
#include "runel/library/text/font/font_variations.h"

#include <unicode/utf8.h>

#include <bit>
#include <cstdint>

namespace runel {

std::string FontTag::to_str_lossy() const {
  std::string out;
  int32_t i = 0;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  while (i < 4) {
    int32_t start = i;
    UChar32 c = 0;
    // Moves `i` past the bytes it read, so a bad sequence gives one replacement character and
    // reading goes on behind it.
    U8_NEXT(data, i, 4, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.data() + start, static_cast<size_t>(i - start));
    }
  }
  return out;
}

FontVariations FontVariations::fold(FontVariations inner, FontVariations outer) {
  // Outer entries come first and inner ones after them; duplicates are kept.
  outer.items.insert(outer.items.end(), inner.items.begin(), inner.items.end());
  return outer;
}

void FontVariations::hash(StableHasher& h) const {
  h.write_length_prefix(items.size());
  for (const auto& [tag, value] : items) {
    tag.hash(h);
    // Hashes the exact bits, with no rounding of close values.
    h.write_u32(std::bit_cast<uint32_t>(value));
  }
}

std::string FontVariations::debug() const {
  std::string out = "FontVariations([";
  for (size_t i = 0; i < items.size(); i++) {
    if (i > 0) out += ", ";
    out += "(" + items[i].first.debug() + ", AxisValue(" + std::to_string(items[i].second) + "))";
  }
  return out + "])";
}

}  // namespace runel
