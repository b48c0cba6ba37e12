// FontTag and FontVariations: an OpenType tag, and the coordinates of variation axes by tag.
//
// Plain values; the list owns its entries, copies like a vector and may be read from any thread.
// Their casts from and into the language's values live with the text settings, above the fonts.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/layout/abs.h"
#include "runel/utils/debug_str.h"
#include "runel/utils/hash.h"

namespace runel {

struct FontAxis;
struct FontVariant;

// An OpenType tag: four bytes, shorter names padded with spaces at the end.
struct FontTag {
  std::array<char, 4> bytes{' ', ' ', ' ', ' '};

  // The four bytes, padding included.
  std::string_view view() const { return std::string_view(bytes.data(), bytes.size()); }
  // The four bytes as text, each ill-formed UTF-8 sequence replaced by U+FFFD (tags read from a
  // font file need not be ASCII).
  std::string to_str_lossy() const;

  void hash(StableHasher& h) const { h.write_str(view()); }
  std::string debug() const { return debug_str(view()); }
  friend bool operator==(const FontTag&, const FontTag&) = default;
};

// Font variation axes with their values, in the order they were given.
struct FontVariations {
  std::vector<std::pair<FontTag, float>> items;

  // The outer list, then the inner one.
  static FontVariations fold(FontVariations inner, FontVariations outer);
  // The coordinates the variant and size give the standard axes among `axes`: the slant ("ital" or
  // "slnt"), then "wdth", "wght" and "opsz", each clamped into its axis.
  static FontVariations resolve(std::span<const FontAxis> axes, const FontVariant& variant, Abs size);
  // The resolved list followed by every explicit entry, in order.
  static FontVariations chain(FontVariations resolved, const FontVariations& explicit_);

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const FontVariations&, const FontVariations&) = default;
};

}  // namespace runel
