// The process-wide memo of shaped segments: the glyphs HarfBuzz gives for one text under one font
// instance, buffer language, script and direction and feature list. The same texts are shaped
// again and again: a grid lays each automatic cell out three times (column widths, row heights,
// the row itself), and every iteration of a document lays its paragraphs out anew. Aged and freed
// by `memo::evict` like the shaping plans; an entry pins its font instance, so the font pointer it
// is compared by stays unique.
#pragma once

#include <hb.h>

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "runel/library/text/font/font.h"

namespace runel::shaped_segments {

// HarfBuzz's output for a segment, as its buffer held it.
struct Glyphs {
  std::vector<hb_glyph_info_t> infos;
  std::vector<hb_glyph_position_t> positions;
};
// Shared with the memo: stays valid when the memo drops the entry meanwhile.
using GlyphsRef = std::shared_ptr<const Glyphs>;

// The glyphs stored for the segment, or null (always for a long one).
GlyphsRef find(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features,
               std::string_view text);
// What `buffer` holds after shaping the segment, kept unless the segment is long.
GlyphsRef store(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features,
                std::string_view text, hb_buffer_t* buffer);

}  // namespace runel::shaped_segments
