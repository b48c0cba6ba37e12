// Reads arbitrary bytes as font files: loading every face, describing it, instantiating it with
// variations, and reading its metrics, math constants, advances and edges must never crash or read
// outside the bytes; hostile files only come out as absence.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runel/library/text/font/font.h"
#include "text/font/instance_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace runel;
  Bytes bytes(std::vector<uint8_t>(data, data + size));
  (void)FontInfo::new_(bytes, 0);
  for (const Font& font : Font::iter(bytes)) {
    (void)FontInfo::new_(bytes, font.index());
    FontVariations explicit_{{{FontTag{{'w', 'g', 'h', 't'}}, 550.0f}, {FontTag{{'X', 'T', 'R', 'A'}}, -3.0f}}};
    for (FontStyle style : {FontStyle::Normal, FontStyle::Italic, FontStyle::Oblique}) {
      FontInstance instance = font.instantiate(FontVariant{style, FontWeight{700}, FontStretch{750}}, Abs::pt(9), explicit_);
      (void)instance.math();
      for (uint16_t glyph : {uint16_t{0}, uint16_t{1}, uint16_t{2}, uint16_t{65535}}) {
        (void)instance.x_advance(glyph);
        (void)instance.y_advance(glyph);
        (void)instance.top_edge(TopEdgeMetric::Bounds, Abs::pt(10), TextEdgeBounds::glyph(glyph));
        (void)instance.bottom_edge(BottomEdgeMetric::Bounds, Abs::pt(10), TextEdgeBounds::glyph(glyph));
      }
    }
  }
  // Each input brings new fonts: keep the caches from growing for the whole run.
  clear_font_instance_caches();
  return 0;
}
