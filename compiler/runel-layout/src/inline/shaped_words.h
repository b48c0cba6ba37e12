// Shaping a segment word by word. Segments that differ are mostly made of the same words: where
// no lookup of the font's plan can reach across a space, each word and each run of spaces is shaped
// alone through a process-wide memo, and the segment's glyphs are the words' with their clusters
// moved, the same records shaping the whole segment gives.
//
// When that holds: the text is left to right, of Latin, Greek, Cyrillic and common letters, digits,
// punctuation and symbols the font has glyphs for, with no marks, controls or default ignorables,
// and words are parted by U+0020; the features are global; the font has no legacy kerning or AAT
// tables; and no lookup of the plan that might apply to the text's glyphs involves the space
// glyph, skips base glyphs or matches through class 0 of a class definition (the glyphs it leaves
// out, which HarfBuzz's glyph collection does not list). The plan's side is worked out once and
// kept on the plan.
//
// The word memo is aged and freed by `memo::evict` like the segment memo; an entry pins its font
// instance. Safe to call from any thread.
#pragma once

#include <hb.h>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "inline/shaped_segments.h"
#include "runel/library/text/font/font.h"

namespace runel::shaped_words {

// The glyphs of `text` assembled from its words, or null where shaping it whole might differ (or
// where it is one word). `plan` is the segment's, made for `font`, `props` and `features`.
shaped_segments::GlyphsRef shape(const FontInstance& font, hb_shape_plan_t* plan, const hb_segment_properties_t& props,
                                 std::span<const hb_feature_t> features, std::string_view text);

namespace detail {
// For every lookup of the face's GSUB or GPOS table, whether it may match glyphs HarfBuzz's
// collection does not list for it: it skips base glyphs, or a subtable matches through class 0.
// None when the face has no such table; nothing when the table is cut short.
std::optional<std::vector<bool>> lookup_hazards(hb_face_t* face, hb_tag_t table);
}  // namespace detail

}  // namespace runel::shaped_words
