// The script metrics that sub- and superscripts fall back on when a font defines none, in units
// of the font size.
#pragma once

namespace runel {

struct ScriptMetrics {
  double width;
  double height;
  double horizontal_offset;
  double vertical_offset;
};

// Scaled to 60%; a subscript lowered by 0.2em, a superscript raised by 0.5em.
inline constexpr ScriptMetrics kDefaultSubscriptMetrics{0.6, 0.6, 0.0, -0.2};
inline constexpr ScriptMetrics kDefaultSuperscriptMetrics{0.6, 0.6, 0.0, 0.5};

}  // namespace runel
