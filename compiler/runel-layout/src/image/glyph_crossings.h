// Where glyph outlines cross a horizontal line, remembered for the whole process: an evading line
// meets the same few glyphs at the same height over and over, and drawing an outline out of a
// compact font format costs far more than looking its crossings up.
//
// Entries are keyed by the face (its data, index and coordinates, by hash: the cache keeps no font
// alive), the glyph and the line's height, and age like every memoised result (`memo::evict`).
// Any thread may look up; a miss computes without holding the lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace runel {

class FontInstance;
class TextGlyphs;

// The x of every crossing of one glyph's outline with the line, in font units from the glyph's
// origin, ascending; empty where the glyph's box does not reach the line or it has no outline.
using GlyphCrossings = std::vector<double>;

// The crossings of each glyph with the line at `y_units` below the baseline (font units, y down),
// one entry per glyph, in order; null stands for none.
std::vector<std::shared_ptr<const GlyphCrossings>> glyph_crossings(const FontInstance& font,
                                                                    const TextGlyphs& glyphs,
                                                                    double y_units);

}  // namespace runel
