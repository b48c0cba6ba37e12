// FontStyle, FontWeight, FontStretch and FontVariant: what a face is, or what a request asks for,
// beside its family.
//
// Plain values without shared parts; they copy freely and may be read from any thread. Their
// casts from and into the language's values live with the text settings, above the fonts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runel/utils/hash.h"

namespace runel {

// The slant of a face. The text definitions name the variants for the language, in this order.
enum class FontStyle : uint8_t { Normal, Italic, Oblique };

// A font weight from 100 to 900; nine of them have names.
struct FontWeight {
  uint16_t value = 400;

  static constexpr FontWeight regular() { return FontWeight{400}; }
  // The weight a variable face's wght axis value stands for, within 100 to 900.
  static FontWeight from_wght(float wght);
  // The name of a named weight, else empty.
  std::string_view name() const;

  void hash(StableHasher& h) const { h.write_u16(value); }
  std::string debug() const { return "FontWeight(" + std::to_string(value) + ")"; }
  // The number as written for a reader: "400", "700".
  std::string display() const { return std::to_string(value); }
  friend bool operator==(const FontWeight&, const FontWeight&) = default;
};

// How wide the glyphs are, in thousandths of the normal width, from 500 to 2000.
struct FontStretch {
  uint16_t thousandths = 1000;

  static constexpr FontStretch normal() { return FontStretch{1000}; }
  // At least half the width; past twice the width 2000, else the thousandths truncated.
  static FontStretch from_ratio(double ratio);

  void hash(StableHasher& h) const { h.write_u16(thousandths); }
  std::string debug() const { return "FontStretch(" + std::to_string(thousandths) + ")"; }
  // A percentage with at most one decimal: "100%", "62.5%".
  std::string display() const;
  friend bool operator==(const FontStretch&, const FontStretch&) = default;
};

// Style, weight and stretch of a face, or of a request for one.
struct FontVariant {
  FontStyle style{};
  FontWeight weight;
  FontStretch stretch;

  friend bool operator==(const FontVariant&, const FontVariant&) = default;
};

}  // namespace runel
