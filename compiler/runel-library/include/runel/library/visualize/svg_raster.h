// Filtered SVG groups as pixels: the group's content drawn with cairo, then the filter's
// primitives applied on premultiplied pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace runel::svg {

struct Tree;

// Straight (not premultiplied) RGBA samples, rows from the top.
struct Rgba {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

// The raster's sides and area are capped; past them the scale drops.
inline constexpr uint32_t kMaxFilterSide = 4096;
inline constexpr double kMaxFilterPixels = 2048.0 * 1024.0;

// The children of `group` drawn with its filter over the filter's region, at `scale` pixels per
// user unit (less when a side would pass the cap); nothing for a group without a filter or with
// an empty region. Everything inside is drawn: paths with their paints, images, text by its glyph
// outlines, clips, masks, opacity and nested filters.
std::optional<Rgba> render_filtered(const Tree& tree, uint32_t group, double scale);

}  // namespace runel::svg
