/*
 * Turns OpenType table values into layout metrics measured in em. One path reads OS/2, post and
 * hhea into general font metrics, adding variation deltas to the OS/2 and post values. The other
 * builds math constants from the MATH table, or derives them from the general metrics when that
 * table has no usable constants, so the general metrics must exist first. Readers give 0 past a
 * table's end, so short tables lead to zeros or fallbacks rather than failures.
 */
#include "runel/library/text/font/metrics.h"

#include <hb-ot.h>
#include <hb.h>

#include <cmath>

#include "runel/library/text/font/font.h"
#include "text/font/sfnt.h"

namespace runel {

namespace {

// A stored OS/2 or post value with its MVAR delta added, when the face varies by MVAR. The sum,
// truncated, replaces the stored value only when it still fits 16 bits.
class Varied {
 public:
  // Borrows the font, which must outlive this object, and looks up the tables once so that a font
  // without variations skips the delta query for each value.
  explicit Varied(hb_font_t* font) : m_font(font) {
    hb_face_t* face = hb_font_get_face(font);
    m_mvar = sfnt::Table(face, "fvar").present() && sfnt::Table(face, "MVAR").present();
  }

  // The delta is in font units, like the stored value: 700 with a delta of 12.7 gives 712.7, cut
  // to 712.
  int16_t operator()(int16_t stored, const char (&tag)[5]) const {
    if (!m_mvar) return stored;
    auto metric = static_cast<hb_ot_metrics_tag_t>(HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    float sum = static_cast<float>(stored) + hb_ot_metrics_get_variation(m_font, metric);
    float cut = std::trunc(sum);
    // Written as a negated range test so that NaN, which fails both comparisons, also falls back
    // to the stored value; casting an out-of-range float to int16_t would be undefined.
    if (!(cut >= -32768.0f && cut <= 32767.0f)) return stored;
    return static_cast<int16_t>(cut);
  }

 private:
  hb_font_t* m_font;
  bool m_mvar = false;
};

}  // namespace

FontMetrics FontMetrics::from_ttf(hb_font_t* font) {
  hb_face_t* face = hb_font_get_face(font);
  FontMetrics m;
  m.units_per_em = hb_face_get_upem(face);
  auto em = [&](double units) { return Em(units / m.units_per_em); };
  Varied varied(font);

  // The tables stay in named locals because a Reader only points into the blob that its Table
  // releases on destruction.
  sfnt::Table os2_table(face, "OS/2");
  sfnt::Table post_table(face, "post");
  sfnt::Table hhea_table(face, "hhea");
  sfnt::Reader os2 = os2_table.reader();
  sfnt::Reader post = post_table.reader();
  bool has_os2 = os2_table.present();
  // Cap height and x-height exist from OS/2 version 2 on; older tables end before offsets 86 and
  // 88.
  bool modern = has_os2 && os2.u16(0) >= 2;

  if (has_os2) {
    m.ascender = em(varied(os2.i16(68), "hasc"));
    m.descender = em(varied(os2.i16(70), "hdsc"));
  } else {
    m.ascender = em(hhea_table.reader().i16(4));
    m.descender = em(hhea_table.reader().i16(6));
  }
  int16_t cap = modern ? varied(os2.i16(88), "cpht") : 0;
  int16_t x = modern ? varied(os2.i16(86), "xhgt") : 0;
  // Zero or negative means no usable height, so the ascender stands in; with 1000 units per em, a
  // stored 700 becomes 0.7 em.
  m.cap_height = cap > 0 ? em(cap) : m.ascender;
  m.x_height = x > 0 ? em(x) : m.ascender;

  std::optional<LineMetrics> strikeout;
  if (has_os2) strikeout = LineMetrics{em(varied(os2.i16(28), "stro")), em(varied(os2.i16(26), "strs"))};
  std::optional<LineMetrics> underline;
  if (post_table.present()) underline = LineMetrics{em(varied(post.i16(8), "undo")), em(varied(post.i16(10), "unds"))};

  Em fallback_thickness(0.06);
  // Each line borrows only thickness from the other, never position: without OS/2, strikethrough
  // sits at 0.25 em with the underline's thickness, and with neither table both are 0.06 em thick.
  m.strikethrough.position = strikeout ? strikeout->position : Em(0.25);
  m.strikethrough.thickness = strikeout ? strikeout->thickness : underline ? underline->thickness : fallback_thickness;
  m.underline.position = underline ? underline->position : Em(-0.2);
  m.underline.thickness = underline ? underline->thickness : strikeout ? strikeout->thickness : fallback_thickness;
  // Must come after the cap height and underline are settled, since both feed the overline.
  m.overline.position = m.cap_height + Em(0.1);
  m.overline.thickness = m.underline.thickness;

  if (has_os2) {
    // The table counts the subscript offset downward, so it is negated to match the upward
    // superscript one: 75 of 1000 units becomes -0.075 em.
    m.subscript = ScriptMetrics{em(varied(os2.i16(10), "sbxs")), em(varied(os2.i16(12), "sbys")),
                                em(varied(os2.i16(14), "sbxo")), -em(varied(os2.i16(16), "sbyo"))};
    m.superscript = ScriptMetrics{em(varied(os2.i16(18), "spxs")), em(varied(os2.i16(20), "spys")),
                                  em(varied(os2.i16(22), "spxo")), em(varied(os2.i16(24), "spyo"))};
  }
  return m;
}

MathConstants MathConstants::new_(const FontInstance& instance) {
  const FontMetrics& m = instance.metrics();
  hb_face_t* face = instance.font().ttf();
  auto em = [&](double units) { return Em(units / m.units_per_em); };

  MathConstants c;
  c.space_width = Em(5.0 / 18.0);
  hb_codepoint_t space = 0;
  // Glyph ids from HarfBuzz are 32-bit but the advance lookup takes 16, so a larger id keeps the
  // 5/18 em default instead of being narrowed to another glyph.
  if (hb_font_get_nominal_glyph(instance.ttf(), 0x20, &space) && space <= UINT16_MAX) {
    if (auto advance = instance.x_advance(static_cast<uint16_t>(space))) c.space_width = *advance;
  }

  sfnt::Table math_table(face, "MATH");
  sfnt::Reader math = math_table.reader();
  uint16_t constants_offset = math.u16(4);
  Em x = m.x_height;
  Em cap = m.cap_height;
  Em thickness = m.underline.thickness;
  // An offset of 0 is OpenType's null offset, and an absent table also reads as 0. An offset equal
  // to the table size passes, leaving an empty subtable whose fields all read 0.
  if (!math_table.present() || constants_offset == 0 || constants_offset > math.size()) {
    c.display_operator_min_height = Em::zero();
    c.axis_height = x * 0.5;
    c.accent_base_height = x;
    c.flattened_accent_base_height = cap;
    c.subscript_shift_down = m.subscript ? m.subscript->vertical_offset : Em(-0.2);
    c.subscript_top_max = x * 0.8;
    c.superscript_shift_up = m.superscript ? m.superscript->vertical_offset : Em(0.5);
    c.superscript_bottom_min = x * 0.25;
    c.sub_superscript_gap_min = thickness * 4.0;
    c.superscript_bottom_max_with_subscript = x * 0.8;
    c.space_after_script = Em(1.0 / 24.0);
    c.stack_gap_min = thickness * 3.0;
    c.stack_display_style_gap_min = thickness * 7.0;
    c.fraction_numerator_gap_min = thickness;
    c.fraction_num_display_style_gap_min = thickness * 3.0;
    c.fraction_rule_thickness = thickness;
    c.fraction_denominator_gap_min = thickness;
    c.fraction_denom_display_style_gap_min = thickness * 3.0;
    c.skewed_fraction_horizontal_gap = Em(0.5);
    c.overbar_vertical_gap = thickness * 3.0;
    c.overbar_rule_thickness = thickness;
    c.overbar_extra_ascender = thickness;
    c.underbar_vertical_gap = thickness * 3.0;
    c.underbar_rule_thickness = thickness;
    c.underbar_extra_descender = thickness;
    c.radical_vertical_gap = thickness * 1.25;
    c.radical_display_style_vertical_gap = x * 0.25 + thickness;
    c.radical_rule_thickness = thickness;
    c.radical_extra_ascender = thickness;
    c.radical_kern_before_degree = Em(5.0 / 18.0);
    c.radical_kern_after_degree = Em(-5.0 / 9.0);
    c.radical_degree_bottom_raise = 0.6;
    c.script_percent_scale_down = 70;
    c.script_script_percent_scale_down = 50;
    return c;
  }

  // The constants subtable runs to the end of the table; fields past it read 0.
  sfnt::Reader k = math.tail(constants_offset);
  // From offset 8 up to the percentage at 212, the constants are four-byte records, a value then a
  // device-table offset, hence the step of 4; only the value is read.
  auto value = [&](size_t offset) { return em(k.i16(offset)); };
  c.script_percent_scale_down = k.u16(0);
  c.script_script_percent_scale_down = k.u16(2);
  // One font stores the value math layout wants at the neighbouring offset.
  sfnt::Table name(face, "name");
  // A missing PostScript name (id 6) compares unequal and takes the usual offset 6. Both
  // candidates are unsigned, so `value`, which reads signed, is not used.
  bool cambria = sfnt::find_name(name.reader(), 6) == "CambriaMath";
  c.display_operator_min_height = em(cambria ? k.u16(4) : k.u16(6));
  c.axis_height = value(12);
  c.accent_base_height = value(16);
  c.flattened_accent_base_height = value(20);
  c.subscript_shift_down = value(24);
  c.subscript_top_max = value(28);
  c.subscript_baseline_drop_min = value(32);
  c.superscript_shift_up = value(36);
  c.superscript_shift_up_cramped = value(40);
  c.superscript_bottom_min = value(44);
  c.superscript_baseline_drop_max = value(48);
  c.sub_superscript_gap_min = value(52);
  c.superscript_bottom_max_with_subscript = value(56);
  c.space_after_script = value(60);
  c.upper_limit_gap_min = value(64);
  c.upper_limit_baseline_rise_min = value(68);
  c.lower_limit_gap_min = value(72);
  c.lower_limit_baseline_drop_min = value(76);
  c.stack_top_shift_up = value(80);
  c.stack_top_display_style_shift_up = value(84);
  c.stack_bottom_shift_down = value(88);
  c.stack_bottom_display_style_shift_down = value(92);
  c.stack_gap_min = value(96);
  c.stack_display_style_gap_min = value(100);
  c.fraction_numerator_shift_up = value(120);
  c.fraction_numerator_display_style_shift_up = value(124);
  c.fraction_denominator_shift_down = value(128);
  c.fraction_denominator_display_style_shift_down = value(132);
  c.fraction_numerator_gap_min = value(136);
  c.fraction_num_display_style_gap_min = value(140);
  c.fraction_rule_thickness = value(144);
  c.fraction_denominator_gap_min = value(148);
  c.fraction_denom_display_style_gap_min = value(152);
  c.skewed_fraction_horizontal_gap = value(156);
  c.skewed_fraction_vertical_gap = value(160);
  c.overbar_vertical_gap = value(164);
  c.overbar_rule_thickness = value(168);
  c.overbar_extra_ascender = value(172);
  c.underbar_vertical_gap = value(176);
  c.underbar_rule_thickness = value(180);
  c.underbar_extra_descender = value(184);
  c.radical_vertical_gap = value(188);
  c.radical_display_style_vertical_gap = value(192);
  c.radical_rule_thickness = value(196);
  c.radical_extra_ascender = value(200);
  c.radical_kern_before_degree = value(204);
  c.radical_kern_after_degree = value(208);
  // A plain percentage and not a length, so it is divided by 100 and not by the em: 60 gives 0.6,
  // the same as the fallback.
  c.radical_degree_bottom_raise = k.i16(212) / 100.0;
  return c;
}

}  // namespace runel
