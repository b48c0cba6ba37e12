// Color: a colour in one of the process colour spaces.
//
// TODO: spot colours, conversions and the colour functions come with colours. A plain value of 20
// bytes: the space and four 32-bit components (the unused ones 0); copy it freely.
#pragma once

#include <array>
#include <cstdint>

#include "runel/utils/hash.h"

namespace runel {

enum class ColorSpace : uint8_t { Oklab, Oklch, Srgb, D65Gray, LinearRgb, Hsl, Hsv, Cmyk };

class Color {
 public:
  constexpr Color(ColorSpace space, std::array<float, 4> components)
      : m_space(space), m_components(components) {}

  ColorSpace space() const { return m_space; }
  const std::array<float, 4>& components() const { return m_components; }

  void hash(StableHasher& h) const {
    stable_hash(h, m_space);
    for (float c : m_components) h.write_u32(std::bit_cast<uint32_t>(c));
  }

  friend bool operator==(const Color&, const Color&) = default;

 private:
  ColorSpace m_space;
  std::array<float, 4> m_components;
};

static_assert(sizeof(Color) <= 24);

}  // namespace runel
