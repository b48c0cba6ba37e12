// Reads arbitrary bytes as font files: loading every face, describing it, instantiating it with
// variations, and reading its metrics, math constants, advances and edges must never crash or read
// outside the bytes; hostile files only come out as absence. The MATH glyph data is read as the math
// layout reads it: variants and assemblies of both axes from a start offset, the glyphs they name
// measured in turn, corrections, coverages and corner kerns.
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runel/library/text/font/font.h"
#include "text/font/instance_cache.h"

namespace {

void measure(const runel::FontInstance& instance, hb_codepoint_t glyph) {
  auto id = static_cast<uint16_t>(glyph);
  (void)instance.x_advance(id);
  (void)instance.outline_extents(id);
}

void read_math_glyph(const runel::FontInstance& instance, hb_codepoint_t glyph) {
  hb_font_t* font = instance.ttf();
  (void)hb_ot_math_get_glyph_italics_correction(font, glyph);
  (void)hb_ot_math_get_glyph_top_accent_attachment(font, glyph);
  (void)hb_ot_math_is_glyph_extended_shape(instance.font().ttf(), glyph);
  for (hb_ot_math_kern_t corner : {HB_OT_MATH_KERN_TOP_RIGHT, HB_OT_MATH_KERN_TOP_LEFT, HB_OT_MATH_KERN_BOTTOM_RIGHT,
                                   HB_OT_MATH_KERN_BOTTOM_LEFT}) {
    for (hb_position_t height : {-100000, 0, 250, 100000}) (void)hb_ot_math_get_glyph_kerning(font, glyph, corner, height);
  }
  for (hb_direction_t dir : {HB_DIRECTION_LTR, HB_DIRECTION_BTT}) {
    (void)hb_ot_math_get_min_connector_overlap(font, dir);
    hb_ot_math_glyph_variant_t variants[8];
    for (unsigned start = 0; start < 64;) {
      unsigned count = 8;
      (void)hb_ot_math_get_glyph_variants(font, glyph, dir, start, &count, variants);
      if (count == 0) break;
      for (unsigned i = 0; i < count; i++) measure(instance, variants[i].glyph);
      start += count;
    }
    unsigned none = 0;
    unsigned total = hb_ot_math_get_glyph_assembly(font, glyph, dir, 0, &none, nullptr, nullptr);
    std::vector<hb_ot_math_glyph_part_t> parts(std::min(total, 64u));
    unsigned count = static_cast<unsigned>(parts.size());
    hb_position_t italics = 0;
    (void)hb_ot_math_get_glyph_assembly(font, glyph, dir, 0, &count, parts.data(), &italics);
    for (unsigned i = 0; i < std::min<unsigned>(count, static_cast<unsigned>(parts.size())); i++) {
      measure(instance, parts[i].glyph);
    }
  }
}

}  // namespace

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
      unsigned glyphs = std::min(hb_face_get_glyph_count(font.ttf()), 32u);
      for (hb_codepoint_t glyph = 0; glyph < glyphs; glyph++) read_math_glyph(instance, glyph);
      read_math_glyph(instance, 65535);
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
