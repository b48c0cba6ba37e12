// TopEdgeMetric and BottomEdgeMetric: the font metrics that can stand for the edges of a line of
// text. The text definitions name the variants for the language, in this order.
#pragma once

#include <cstdint>

namespace runel {

enum class TopEdgeMetric : uint8_t { Ascender, CapHeight, XHeight, Baseline, Bounds };
enum class BottomEdgeMetric : uint8_t { Baseline, Descender, Bounds };

}  // namespace runel
