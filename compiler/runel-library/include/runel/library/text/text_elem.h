// TextElem: a run of text in content, what markup text and strings placed in content become; and
// the text settings' edge types, which the decorations share.
#pragma once

#include <utility>

#include "runel/library/gen/text/text.gen.h"

namespace runel {

class FontInstance;
struct TextEdgeBounds;

// The top and bottom edges of a text frame: a font metric or a length.
using TopEdge = MetricOrLength<TopEdgeMetric>;
using BottomEdge = MetricOrLength<BottomEdgeMetric>;

// The top edge (above the baseline) and bottom edge (below it) of a line of text at `size`: a
// length is its ems at the size plus its absolute part, a metric the font's.
std::pair<Abs, Abs> text_edges(const FontInstance& font, const TopEdge& top, const BottomEdge& bottom, Abs size,
                               const TextEdgeBounds& bounds);

}  // namespace runel
