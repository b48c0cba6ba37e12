// The process-wide memo of shaped segments: the glyphs HarfBuzz gives for one text under one font
// instance, buffer language, script and direction and feature list. The same texts are shaped
// again and again: a grid lays each automatic cell out three times (column widths, row heights,
// the row itself), and every iteration of a document lays its paragraphs out anew. Aged and freed
// by `memo::evict` like the shaping plans; an entry pins its font instance, so the font pointer it
// is compared by stays unique.
#pragma once

#include <hb.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "runel/library/text/font/font.h"

namespace runel::shaped_segments {

// One glyph of HarfBuzz's output, with only what shaping reads of it: the memo holds one per glyph
// of every segment it keeps.
struct Glyph {
  uint32_t cluster;
  int32_t x_advance;
  int32_t x_offset;
  int32_t y_offset;
  uint16_t id;  // the glyph index, cut to the 16 bits a font can address
  uint8_t flags;

  static constexpr uint8_t kMissing = 1;       // the font's missing glyph (index 0 before the cut)
  static constexpr uint8_t kUnsafeToBreak = 2;

  bool missing() const { return (flags & kMissing) != 0; }
  bool unsafe_to_break() const { return (flags & kUnsafeToBreak) != 0; }
};
static_assert(sizeof(Glyph) <= 20);

// HarfBuzz's output for a segment, in buffer order.
struct Glyphs {
  std::vector<Glyph> glyphs;
};
// Shared with the memo: stays valid when the memo drops the entry meanwhile.
using GlyphsRef = std::shared_ptr<const Glyphs>;

// The glyphs stored for the segment, or null (always for a long one).
GlyphsRef find(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features,
               std::string_view text);
// What `buffer` holds after shaping the segment, kept unless the segment is long.
GlyphsRef store(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features,
                std::string_view text, hb_buffer_t* buffer);
// The same for glyphs made otherwise (assembled from the segment's words).
GlyphsRef store(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features,
                std::string_view text, GlyphsRef glyphs);
// Appends what `buffer` holds after shaping, with `offset` added to the clusters.
void append(std::vector<Glyph>& out, hb_buffer_t* buffer, uint32_t offset = 0);

}  // namespace runel::shaped_segments
