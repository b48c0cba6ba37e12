// TextElem: a run of text in content, what markup text and strings placed in content become; and
// the text settings' edge types, which the decorations share.
#pragma once

#include "runel/library/gen/text/text.gen.h"

namespace runel {

// The top and bottom edges of a text frame: a font metric or a length.
using TopEdge = MetricOrLength<TopEdgeMetric>;
using BottomEdge = MetricOrLength<BottomEdgeMetric>;

}  // namespace runel
