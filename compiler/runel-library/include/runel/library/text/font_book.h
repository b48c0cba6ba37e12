// FontBook and Font: the catalogue of the fonts a world offers, and one loaded font.
//
// TODO: stand-ins until fonts arrive: the book lists no fonts, and a font carries nothing, so no
// world can answer one yet. Both are empty plain values, free to copy and share across threads.
#pragma once

#include <cstddef>

namespace runel {

class FontBook {
 public:
  // The number of fonts listed; the indices of `World::font` count them.
  size_t len() const { return 0; }

  friend bool operator==(const FontBook&, const FontBook&) = default;
};

class Font {
 public:
  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace runel
