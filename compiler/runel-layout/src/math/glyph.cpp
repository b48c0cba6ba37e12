// Glyphs, numbers and text runs of an equation, and the growth of a glyph by the font's variants
// and assemblies.
#include <algorithm>
#include <cmath>
#include <utility>

#include <hb-ot.h>
#include <hb.h>

#include "math/layouts.h"
#include "math/metrics.h"
#include "math/run.h"
#include "runel/layout/inline_layout.h"
#include "runel/layout/shaping.h"
#include "runel/library/engine/engine.h"
#include "runel/library/gen/math/equation.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/math/style.h"
#include "runel/library/text/text_elem.h"
#include "runel/timing/timing.h"
#include "runel/utils/math_class.h"
#include "runel/utils/utf8.h"

namespace runel {

namespace {


Abs font_scaled(const GlyphFragment& glyph, double units) {
  return Abs::raw(math_metrics::finite(Em(units / math_metrics::units_per_em(glyph.item.font)).at(glyph.item.size).to_raw()));
}

// A glyph assembled from parts, bottom to top or left to right, each part its own record.
void assemble(GlyphFragment& glyph, std::span<const hb_ot_math_glyph_part_t> parts, Abs min_overlap, Abs target,
              bool vertical, Abs italics) {
  constexpr size_t kMaxRepeats = 1024;
  auto expand = [&](size_t repeats) {
    std::vector<const hb_ot_math_glyph_part_t*> out;
    for (const hb_ot_math_glyph_part_t& part : parts) {
      bool extender = (part.flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0;
      for (size_t i = 0, n = extender ? repeats : 1; i < n; i++) out.push_back(&part);
    }
    return out;
  };
  auto overlap = [&](const hb_ot_math_glyph_part_t* p, const hb_ot_math_glyph_part_t* q) {
    return font_scaled(glyph, std::min(p->end_connector_length, q->start_connector_length));
  };
  size_t repeats = 0;
  double ratio = 0;
  Abs full;
  std::vector<const hb_ot_math_glyph_part_t*> list;
  while (true) {
    list = expand(repeats);
    full = Abs::zero();
    Abs growable;
    for (size_t i = 0; i < list.size(); i++) {
      Abs a = font_scaled(glyph, list[i]->full_advance);
      if (i + 1 < list.size()) {
        Abs max_overlap = overlap(list[i], list[i + 1]);
        a -= max_overlap;
        growable += (max_overlap - min_overlap).max(Abs::zero());
      }
      full += a;
    }
    ratio = 0;
    if (full < target) {
      ratio = growable.is_zero() ? 1.0 : std::min(math_metrics::finite((target - full).to_raw() / growable.to_raw()), 1.0);
      full += growable * ratio;
    }
    if (target <= full || repeats >= kMaxRepeats || parts.empty()) break;
    repeats++;
  }
  TextGlyph first = glyph.item.glyphs.empty() ? TextGlyph{} : glyph.item.glyphs[0];
  std::vector<TextGlyph> records;
  Abs width;
  Abs top;
  Abs bottom;
  full = Abs::zero();
  for (size_t i = 0; i < list.size(); i++) {
    Abs a = font_scaled(glyph, list[i]->full_advance);
    if (i + 1 < list.size()) {
      Abs max_overlap = overlap(list[i], list[i + 1]);
      a = a - max_overlap + (max_overlap - min_overlap) * ratio;
    }
    full += a;
    TextGlyph record = first;
    record.id = static_cast<uint16_t>(list[i]->glyph);
    double e = math_metrics::finite(a.to_raw() / glyph.item.size.to_raw());
    record.x_offset = Em(0.0);
    record.y_offset = Em(0.0);
    std::optional<GlyphExtents> box = glyph.item.font.outline_extents(record.id);
    double upem = math_metrics::units_per_em(glyph.item.font);
    if (vertical) {
      record.x_advance = Em(0.0);
      record.y_advance = Em(e);
      if (box) record.y_offset = Em(math_metrics::finite(-(box->y_bearing + box->height) / upem));
      width = width.max(font_scaled(glyph, hb_font_get_glyph_h_advance(glyph.item.font.ttf(), record.id)));
    } else {
      record.x_advance = Em(e);
      record.y_advance = Em(0.0);
      if (box) {
        top = top.max(font_scaled(glyph, box->y_bearing));
        bottom = bottom.max(font_scaled(glyph, -(box->y_bearing + box->height)));
      }
    }
    records.push_back(record);
  }
  glyph.item.glyphs = std::move(records);
  glyph.italics_correction = italics;
  glyph.extended = true;
  if (vertical) {
    glyph.size = Size(width, full);
    glyph.baseline = std::nullopt;
  } else {
    glyph.size = Size(full, top + bottom);
    glyph.baseline = top;
    glyph.accent_attach = {full * 0.5, full * 0.5};
  }
}

// The code point of a valid UTF-8 character.
char32_t first_char(std::string_view c) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(c[i]); };
  if (c.empty()) return 0;
  char32_t value = c.size() == 1 ? byte(0) : c.size() == 2 ? (byte(0) & 0x1F) : c.size() == 3 ? (byte(0) & 0x0F) : (byte(0) & 0x07);
  for (size_t i = 1; i < c.size(); i++) value = (value << 6) | (byte(i) & 0x3F);
  return value;
}

// Whether the face's GSUB feature list has a `dtls` record.
bool has_dotless_feature(const FontInstance& font) {
  hb_tag_t tags[64];
  hb_tag_t wanted = HB_TAG('d', 't', 'l', 's');
  for (unsigned start = 0;;) {
    unsigned count = 64;
    unsigned total = hb_ot_layout_table_get_feature_tags(font.font().ttf(), HB_OT_TAG_GSUB, start, &count, tags);
    for (unsigned i = 0; i < count; i++) {
      if (tags[i] == wanted) return true;
    }
    start += count;
    if (count == 0 || start >= total) return false;
  }
}

bool is_dotless(char32_t c) { return c == U'\u0131' || c == U'\u0237' || c == U'\U0001D6A4' || c == U'\U0001D6A5'; }

// The text with its dotless letters as the plain ones, styled by the chain's alphabet: the font's
// dotless substitution then draws them without their dots.
std::string undotted(std::string_view text, StyleChain styles) {
  std::optional<symbol_tables::LetterFamily> family;
  if (std::optional<MathVariant> variant = EquationElem::get_variant(styles)) family = letter_family(*variant);
  bool bold = EquationElem::get_bold(styles);
  Smart<bool> italic_setting = EquationElem::get_italic(styles);
  std::optional<bool> italic;
  if (!italic_setting.is_auto()) italic = italic_setting.custom_value();
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    size_t len = std::min(text.size() - pos, std::max<size_t>(1, utf8_char_width(static_cast<unsigned char>(text[pos]))));
    char32_t c = first_char(text.substr(pos, len));
    pos += len;
    if (c == U'\u0131' || c == U'\U0001D6A4') c = U'i';
    if (c == U'\u0237' || c == U'\U0001D6A5') c = U'j';
    symbol_tables::ToStyle styled =
        symbol_tables::to_style(c, symbol_tables::MathStyle::select(c, family, bold, italic));
    while (std::optional<char32_t> next = styled.next()) push_utf8(out, *next);
  }
  return out;
}

bool has_dotless_letter(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t len = std::min(text.size() - pos, std::max<size_t>(1, utf8_char_width(static_cast<unsigned char>(text[pos]))));
    if (is_dotless(first_char(text.substr(pos, len)))) return true;
    pos += len;
  }
  return false;
}

}  // namespace

std::optional<GlyphFragment> glyph_fragment(MathContext& ctx, StyleChain styles, std::string_view text, MathClass cls,
                                            Span span) {
  ShapedText shaped = shape_text(ctx.engine, 0, text, styles, Dir::LTR, TextElem::get_lang(styles),
                                 TextElem::get_region(styles));
  std::span<const ShapedGlyph> glyphs = shaped.glyphs.as_slice();
  if (glyphs.empty() || glyphs[0].glyph_id == 0) return std::nullopt;
  GlyphFragment out(TextItem{.font = glyphs[0].font,
                             .size = TextElem::resolved_size(styles),
                             .fill = TextElem::get_fill(styles).as_decoration(),
                             .stroke = std::nullopt,
                             .lang = shaped.lang,
                             .region = shaped.region,
                             .text = SharedString(text),
                             .glyphs = {}});
  if (std::optional<Stroke> given = TextElem::get_stroke(styles)) out.item.stroke = given->resolve(styles).unwrap_or_default();
  for (const ShapedGlyph& glyph : glyphs) {
    if (!(glyph.font == out.item.font)) break;
    TextGlyph record;
    record.span = span;
    record.x_advance = glyph.x_advance;
    record.x_offset = glyph.x_offset;
    record.y_offset = glyph.y_offset;
    record.range = {static_cast<uint16_t>(glyph.range.start), static_cast<uint16_t>(glyph.range.end)};
    record.id = glyph.glyph_id;
    out.item.glyphs.push_back(record);
  }
  out.shift = TextElem::get_baseline(styles).resolve(styles);
  out.modifiers = FrameModifiers::from_styles(styles);
  out.class_ = cls;
  out.math_size = EquationElem::get_size(styles);
  out.update_metrics();
  return out;
}

void stretch_glyph(GlyphFragment& glyph, Abs target, Abs shortfall, StretchAxis axis) {
  bool vertical = axis == StretchAxis::Vertical;
  auto advance_of = [&] {
    if (vertical) return glyph.size.y;
    return glyph.extended ? glyph.size.x : glyph.size.x - glyph.italics_correction;
  };
  Abs short_target = target - shortfall;
  if (short_target > advance_of() && !glyph.item.glyphs.empty()) {
    hb_font_t* font = glyph.item.font.ttf();
    hb_direction_t dir = vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR;
    hb_codepoint_t id = glyph.item.glyphs[0].id;
    hb_codepoint_t best = id;
    Abs best_advance = advance_of();
    hb_ot_math_glyph_variant_t variants[32];
    unsigned start = 0;
    bool found = false;
    while (!found) {
      unsigned count = 32;
      hb_ot_math_get_glyph_variants(font, id, dir, start, &count, variants);
      if (count == 0) break;
      for (unsigned i = 0; i < count; i++) {
        best = variants[i].glyph;
        best_advance = font_scaled(glyph, variants[i].advance);
        if (short_target <= best_advance) {
          found = true;
          break;
        }
      }
      start += count;
    }
    // The reader answers the total count; the in/out count only says how many it wrote.
    unsigned written = 0;
    unsigned part_count = hb_ot_math_get_glyph_assembly(font, id, dir, 0, &written, nullptr, nullptr);
    if (short_target > best_advance && part_count > 0) {
      std::vector<hb_ot_math_glyph_part_t> parts(part_count);
      hb_position_t italics = 0;
      hb_ot_math_get_glyph_assembly(font, id, dir, 0, &part_count, parts.data(), &italics);
      parts.resize(part_count);
      Abs min_overlap = font_scaled(glyph, hb_ot_math_get_min_connector_overlap(font, dir));
      assemble(glyph, parts, min_overlap, target, vertical, font_scaled(glyph, italics));
    } else if (best != id) {
      TextGlyph record = glyph.item.glyphs[0];
      double upem = math_metrics::units_per_em(glyph.item.font);
      record.id = static_cast<uint16_t>(best);
      record.x_advance = Em(math_metrics::finite(hb_font_get_glyph_h_advance(font, best) / upem));
      record.y_advance = Em(0.0);
      record.x_offset = Em(0.0);
      record.y_offset = Em(0.0);
      glyph.item.glyphs.assign(1, record);
      glyph.update_metrics();
    }
  }
  if (vertical) glyph.center_on_axis();
}

void layout_glyph(const GlyphItem& item, MathContext& ctx, StyleChain styles, const MathProperties& props) {
  TimingScope timing("math glyph layout", props.span.raw());
  MathClass cls = props.class_.value_or(MathClass::Normal);
  Styles flac;
  StyleChain flac_chain = styles;
  if (item.flac) {
    flac = style_flac();
    flac_chain = styles.chain(flac);
  }
  std::string_view text = item.text.view();
  Styles dtls;
  StyleChain chain = flac_chain;
  std::string rebuilt;
  if (has_dotless_letter(text) && has_dotless_feature(ctx.font())) {
    dtls = style_dtls();
    chain = flac_chain.chain(dtls);
    rebuilt = undotted(text, chain);
    text = rebuilt;
  }
  std::optional<GlyphFragment> glyph = glyph_fragment(ctx, chain, text, cls, props.span);
  if (!glyph) return;
  glyph->math_size = props.size;
  for (StretchAxis axis : {StretchAxis::Horizontal, StretchAxis::Vertical}) {
    std::optional<StretchInfo> info = item.stretch.resolve(axis);
    if (!info) continue;
    bool vertical = axis == StretchAxis::Vertical;
    Abs base;
    if (info->target) {
      base = *info->target;
    } else if (vertical && cls == MathClass::Large && props.size == MathSize::Display) {
      base = Abs::raw(math_metrics::finite(glyph->item.font.math().display_operator_min_height.at(glyph->item.size).to_raw()));
    } else {
      base = vertical ? glyph->size.y : glyph->size.x;
    }
    Abs target = info->relative.abs + base * info->relative.rel.get();
    Abs shortfall = Abs::raw(math_metrics::finite(info->shortfall.at(info->font_size.value_or(glyph->item.size)).to_raw()));
    stretch_glyph(*glyph, target, shortfall, axis);
    break;
  }
  if (glyph->class_ == MathClass::Large) glyph->center_on_axis();
  ctx.push(std::move(*glyph));
}

void layout_number(const MathNumberItem& number, MathContext& ctx, StyleChain styles, const MathProperties& props) {
  TimingScope timing("math number layout", props.span.raw());
  std::vector<MathFragment> glyphs;
  std::string_view text = number.text.view();
  for (size_t pos = 0; pos < text.size();) {
    size_t len = std::min(text.size() - pos, std::max<size_t>(1, utf8_char_width(static_cast<unsigned char>(text[pos]))));
    std::string_view c = text.substr(pos, len);
    pos += len;
    MathClass cls = default_math_class(first_char(c)).value_or(MathClass::Normal);
    if (std::optional<GlyphFragment> glyph = glyph_fragment(ctx, styles, c, cls, props.span)) {
      glyphs.emplace_back(std::move(*glyph));
    }
  }
  FrameFragment frame = FrameFragment::new_(props, styles, fragments_into_frame(std::move(glyphs)));
  frame.text_like = true;
  ctx.push(std::move(frame));
}

SourceResult<void> layout_text(const MathTextItem& text, MathContext& ctx, StyleChain styles,
                               const MathProperties& props) {
  TimingScope timing("math text layout", props.span.raw());
  Content elem = TextElem::packed(text.text).spanned(props.span);
  std::pair<const Content*, StyleChain> child{&elem, styles};
  SplitLocator locator(text.locator.local(), text.locator.outer());
  Fragment fragment = RUNEL_TRY(layout_inline(ctx.engine, std::span(&child, 1), locator, styles,
                                              Size(Abs::inf(), Abs::inf()), false));
  FrameFragment frame = FrameFragment::new_(props, styles, std::move(fragment).into_frame());
  frame.text_like = true;
  ctx.push(std::move(frame));
  return {};
}

}  // namespace runel
