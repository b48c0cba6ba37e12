// Text shaping with font fallback: a range of paragraph text becomes shaped runs, each piece of
// it set in the first family (then fallback font) that can show it, with word spacing, tracking,
// synthesised sub- and superscripts, justification allowances and compressed CJK punctuation.
//
// Shaping reports no errors: what no font shows gets the first chosen font's missing glyph. Any
// thread may shape; the shaping plans are shared process-wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runel/layout/inline_item.h"
#include "runel/layout/shaped_text.h"

namespace runel {

struct Engine;
class ShapingCache;

// Appends one text item per run of `range`: a run ends where the bidi level (one per byte of
// `text`) changes or, with an automatic script setting, where the script changes. An empty range
// gives one empty run. The ranges of one paragraph may share a `cache` (see inline/shaping_cache.h).
void shape_text_range(InlineItems& items, Engine& engine, std::string_view text, std::span<const uint8_t> bidi_levels,
                      ByteRange range, StyleChain styles, ShapingCache* cache = nullptr);

// Shapes one run starting at `offset` of the paragraph text.
ShapedText shape_text(Engine& engine, size_t offset, std::string_view text, StyleChain styles, Dir dir, Lang lang,
                      std::optional<Region> region);

// How many shaping plans the process holds; for tests and benchmarks.
size_t shaping_plan_count();

}  // namespace runel
