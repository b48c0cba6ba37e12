// FontMetrics and MathConstants: the font-wide measurements of a face at its variation coordinates.
//
// Both are plain values in ems, computed once per font instance and then only read, from any
// thread. An instance computes its math constants on the first request (see `FontInstance::math`).
#pragma once

#include <cstdint>
#include <optional>

#include "runel/library/layout/em.h"

struct hb_font_t;

namespace runel {

class FontInstance;

// A horizontal line: its position (upward from the baseline) and thickness.
struct LineMetrics {
  Em position;
  Em thickness;

  friend bool operator==(const LineMetrics&, const LineMetrics&) = default;
};

// Where sub- and superscripts go; the vertical offset points upward.
struct ScriptMetrics {
  Em width;
  Em height;
  Em horizontal_offset;
  Em vertical_offset;

  friend bool operator==(const ScriptMetrics&, const ScriptMetrics&) = default;
};

struct FontMetrics {
  double units_per_em = 1000;
  Em ascender;
  Em cap_height;
  Em x_height;
  Em descender;
  LineMetrics strikethrough;
  LineMetrics underline;
  LineMetrics overline;
  // Present exactly when the face has an OS/2 table.
  std::optional<ScriptMetrics> superscript;
  std::optional<ScriptMetrics> subscript;

  // Reads a face with its variation coordinates set; missing tables take fallbacks, cut ones read 0.
  static FontMetrics from_ttf(hb_font_t* font);

  friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

// The measurements of math layout, from the MATH table or, without one, derived from the metrics.
// Lengths are ems; the degree raise is a ratio; the two scale-downs are percentages.
struct MathConstants {
  Em space_width;
  Em display_operator_min_height;
  Em axis_height;
  Em accent_base_height;
  Em flattened_accent_base_height;
  Em subscript_shift_down;
  Em subscript_top_max;
  Em subscript_baseline_drop_min;
  Em superscript_shift_up;
  Em superscript_shift_up_cramped;
  Em superscript_bottom_min;
  Em superscript_baseline_drop_max;
  Em sub_superscript_gap_min;
  Em superscript_bottom_max_with_subscript;
  Em space_after_script;
  Em upper_limit_gap_min;
  Em upper_limit_baseline_rise_min;
  Em lower_limit_gap_min;
  Em lower_limit_baseline_drop_min;
  Em stack_top_shift_up;
  Em stack_top_display_style_shift_up;
  Em stack_bottom_shift_down;
  Em stack_bottom_display_style_shift_down;
  Em stack_gap_min;
  Em stack_display_style_gap_min;
  Em fraction_numerator_shift_up;
  Em fraction_numerator_display_style_shift_up;
  Em fraction_denominator_shift_down;
  Em fraction_denominator_display_style_shift_down;
  Em fraction_numerator_gap_min;
  Em fraction_num_display_style_gap_min;
  Em fraction_rule_thickness;
  Em fraction_denominator_gap_min;
  Em fraction_denom_display_style_gap_min;
  Em skewed_fraction_vertical_gap;
  Em skewed_fraction_horizontal_gap;
  Em overbar_vertical_gap;
  Em overbar_rule_thickness;
  Em overbar_extra_ascender;
  Em underbar_vertical_gap;
  Em underbar_rule_thickness;
  Em underbar_extra_descender;
  Em radical_vertical_gap;
  Em radical_display_style_vertical_gap;
  Em radical_rule_thickness;
  Em radical_extra_ascender;
  Em radical_kern_before_degree;
  Em radical_kern_after_degree;
  double radical_degree_bottom_raise = 0;
  uint16_t script_percent_scale_down = 0;
  uint16_t script_script_percent_scale_down = 0;

  static MathConstants new_(const FontInstance& instance);

  friend bool operator==(const MathConstants&, const MathConstants&) = default;
};

}  // namespace runel
