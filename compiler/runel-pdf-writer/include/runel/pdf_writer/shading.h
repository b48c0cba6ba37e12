// Shadings: colour blends along an axis, between two circles or around a centre. Axial and radial
// ones blend through a stitching function of linear pieces between their stops; a sweep maps the
// angle around its centre onto the stops with a calculator function. Plain values; a document
// keeps each distinct one once.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace runel::pdf_writer {

struct GradientStop {
  // From 0 to 1, never below the offset before it.
  float offset = 0;
  // sRGB components from 0 to 1; for a grey shading the level in the first.
  std::array<float, 3> color{};
  friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

struct Shading {
  enum class Kind : uint8_t { Axial, Radial, Sweep };
  Kind kind = Kind::Axial;
  // Axial: x0 y0 x1 y1 (the ends of the axis); radial: x0 y0 r0 x1 y1 r1 (the start circle, then
  // the end circle); sweep: r, the half side of the square around the centre (0, 0) that it
  // paints. A sweep's stops run from angle 0 (along x) towards y, all the way round.
  std::array<float, 6> coords{};
  // At least one.
  std::vector<GradientStop> stops;
  bool gray = false;
  // The end colours go on past the ends.
  bool extend = true;
  friend bool operator==(const Shading&, const Shading&) = default;
};

struct ShadingId {
  uint32_t index = 0;
};

}  // namespace runel::pdf_writer
