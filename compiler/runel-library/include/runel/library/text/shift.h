// The script metrics that sub- and superscripts fall back on when a font defines none, in units
// of the font size.
#pragma once

#include "runel/library/text/font/metrics.h"

namespace runel {

// Scaled to 60%; a subscript lowered by 0.2em, a superscript raised by 0.5em.
inline constexpr ScriptMetrics kDefaultSubscriptMetrics{Em(0.6), Em(0.6), Em(0.0), Em(-0.2)};
inline constexpr ScriptMetrics kDefaultSuperscriptMetrics{Em(0.6), Em(0.6), Em(0.0), Em(0.5)};

}  // namespace runel
