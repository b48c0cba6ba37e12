/*
 * Derives the metrics of a math fragment and answers the layout's questions about it. A glyph's
 * numbers come from the font's math data and outline box in update_metrics, which has to run again
 * when the first record changes. center_on_axis then redefines the baseline and records the
 * difference in `align`. The accessors dispatch on the fragment's kind, and into_frame consumes
 * the fragment, combining the ascent, shift and align left by the earlier steps into the position
 * where the glyph is drawn.
 */
#include "math/fragment.h"
#include "math/metrics.h"

#include <cmath>

#include <hb-ot.h>
#include <hb.h>

#include "runel/library/text/text_elem.h"

namespace runel {

namespace {


}  // namespace

// Not repeatable on its own: the italics correction is added onto the current first advance, so a
// caller has to put the plain advance back before calling again, as stretch_glyph does.
void GlyphFragment::update_metrics() {
  if (item.glyphs.empty()) return;
  Abs s = item.size;
  double upem = math_metrics::units_per_em(item.font);
  hb_font_t* font = item.font.ttf();
  hb_face_t* face = item.font.font().ttf();
  uint16_t id = item.glyphs[0].id;
  // Read before the advance is widened below, because the accent positions need the width without
  // the correction.
  Abs w0 = item.width();
  double ic_em = math_metrics::finite(hb_ot_math_get_glyph_italics_correction(font, id) / upem);
  extended = hb_ot_math_is_glyph_extended_shape(face, id) != 0;
  if (!extended) item.set_advance(0, Em(item.advance_of(0).get() + ic_em));
  Abs ic = math_metrics::finite(Em(ic_em).at(s));
  italics_correction = ic;

  double ascent_em = 0;
  double descent_em = 0;
  if (std::optional<GlyphExtents> box = item.font.outline_extents(id)) {
    ascent_em = math_metrics::finite(box->y_bearing / upem);
    // The height runs downwards and is negative for ordinary ink, so bearing plus height is the
    // bottom edge. With 1000 units per em, a bearing of 700 and a height of -900 give an ascent of
    // 0.7 em and a descent of 0.2 em.
    descent_em = math_metrics::finite(-(box->y_bearing + box->height) / upem);
  }
  // Outside its coverage the reader answers half the advance: that is no attachment of the font.
  hb_position_t top = hb_ot_math_get_glyph_top_accent_attachment(font, id);
  hb_position_t half = hb_font_get_glyph_h_advance(font, id) / 2;
  Abs top_attach = top == half ? math_metrics::finite((w0 + ic) * 0.5) : math_metrics::finite(Em(top / upem).at(s));
  // With a width of 10 and a correction of 2, a top accent without a font attachment sits at 6 and
  // a bottom accent at 4, following the slant.
  accent_attach = {top_attach, math_metrics::finite((w0 - ic) * 0.5)};
  baseline = math_metrics::finite(Em(ascent_em).at(s));
  size = Size(item.width(), math_metrics::finite(Em(descent_em).at(s)) + math_metrics::finite(Em(ascent_em).at(s)));
}

// Puts the baseline at half the height plus the axis height and moves the difference into `align`.
// With height 10, axis height 2 and baseline 8, the new baseline is 7 and `align` grows by 1, so
// the ink stays where it was in the box. A second call finds the baseline already at 7 and adds
// nothing.
void GlyphFragment::center_on_axis() {
  Abs h = size.y;
  Abs a = math_metrics::finite(item.font.math().axis_height.at(item.size));
  Abs before = baseline.value_or(h);
  Abs b = math_metrics::finite((h + a * 2.0) * 0.5);
  align = math_metrics::finite(align + before - b);
  baseline = b;
}

FrameFragment FrameFragment::new_(const MathProperties& props, StyleChain styles, Frame frame) {
  FrameFragment out;
  out.base_ascent = frame.baseline().value_or(frame.height());
  out.base_descent = frame.height() - out.base_ascent;
  apply_modifiers(frame, FrameModifiers::from_styles(styles));
  out.font_size = TextElem::resolved_size(styles);
  out.class_ = props.class_.value_or(MathClass::Normal);
  out.math_size = props.size;
  // Has to read the width before the frame is moved away below.
  out.accent_attach = {frame.width() * 0.5, frame.width() * 0.5};
  out.frame = std::move(frame);
  return out;
}

Abs MathFragment::width() const {
  switch (kind()) {
    case Kind::Glyph: return glyph()->size.x;
    case Kind::Frame: return frame()->frame.width();
    case Kind::Space: return std::get<SpaceRepr>(m_repr).width;
    case Kind::Tag: return Abs::zero();
  }
  return Abs::zero();
}

Abs MathFragment::ascent() const {
  switch (kind()) {
    case Kind::Glyph: return glyph()->ascent();
    case Kind::Frame: return frame()->frame.baseline().value_or(frame()->frame.height());
    default: return Abs::zero();
  }
}

Abs MathFragment::descent() const {
  switch (kind()) {
    // After center_on_axis this is half the height minus the axis height, which makes the box
    // symmetric about the axis.
    case Kind::Glyph: return glyph()->size.y - glyph()->ascent();
    case Kind::Frame: return frame()->frame.height() - ascent();
    default: return Abs::zero();
  }
}

Abs MathFragment::italics_correction() const {
  if (const GlyphFragment* g = glyph()) return g->italics_correction;
  if (const FrameFragment* f = frame()) return f->italics_correction;
  return Abs::zero();
}

std::pair<Abs, Abs> MathFragment::accent_attach() const {
  if (const GlyphFragment* g = glyph()) return g->accent_attach;
  if (const FrameFragment* f = frame()) return f->accent_attach;
  if (kind() == Kind::Space) return {width() * 0.5, width() * 0.5};
  return {Abs::zero(), Abs::zero()};
}

MathClass MathFragment::class_() const {
  switch (kind()) {
    case Kind::Glyph: return glyph()->class_;
    case Kind::Frame: return frame()->class_;
    case Kind::Space: return MathClass::Space;
    case Kind::Tag: return MathClass::Special;
  }
  return MathClass::Special;
}

MathSize MathFragment::math_size() const {
  if (const GlyphFragment* g = glyph()) return g->math_size;
  if (const FrameFragment* f = frame()) return f->math_size;
  return MathSize::Text;
}

bool MathFragment::is_text_like() const {
  if (const GlyphFragment* g = glyph()) return !g->extended;
  if (const FrameFragment* f = frame()) return f->text_like;
  return false;
}

std::optional<Abs> MathFragment::font_size() const {
  if (const GlyphFragment* g = glyph()) return g->item.size;
  if (const FrameFragment* f = frame()) return f->font_size;
  return std::nullopt;
}

Frame MathFragment::into_frame() && {
  switch (kind()) {
    case Kind::Glyph: {
      GlyphFragment& g = std::get<GlyphFragment>(m_repr);
      Frame frame = Frame::soft(g.size);
      Abs ascent = g.ascent();
      frame.set_baseline(ascent);
      Abs pen = ascent + g.shift + g.align;
      bool vertical = false;
      // One nonzero vertical advance is enough to treat the whole item as a vertical assembly.
      for (const GlyphOffsets& pair : g.item.offsets()) vertical |= pair.y_advance.get() != 0.0;
      if (!vertical) {
        frame.push(Point(Abs::zero(), pen), FrameItem{std::move(g.item)});
      } else {
        // Text items advance only along the line: each part of a vertical assembly is an item of its
        // own, stacked from the bottom.
        for (size_t i = 0; i < g.item.glyphs.size(); i++) {
          const GlyphOffsets pair = g.item.offsets_of(i);
          TextItem part = g.item;
          part.glyphs.assign(1, g.item.glyphs[i]);
          if (!part.exact_advances().empty()) part.set_exact_advances({g.item.exact_advances()[i]});
          const Span span = g.item.span_of(i);
          const int32_t offset = int32_t{g.item.span_offset_of(i)} - int32_t{g.item.glyphs[i].range.start};
          part.spans.clear();
          if (!span.is_detached()) part.spans.push_back(GlyphSpan{.start = 0, .offset = offset, .span = span});
          // The vertical offset and advance go into the position of the part below, so they are
          // zeroed here to avoid applying them twice.
          part.set_offsets(kept_offsets({GlyphOffsets{.x_offset = pair.x_offset, .y_advance = Em(0.0), .y_offset = Em(0.0)}}));
          // Frame coordinates grow downwards, so subtracting moves up. Three parts advancing 10
          // each in a glyph 30 high, without offsets or shifts, are drawn at 30, 20 and 10.
          frame.push(Point(Abs::zero(), pen - pair.y_offset.at(g.item.size)),
                     FrameItem{std::move(part)});
          pen -= pair.y_advance.at(g.item.size);
        }
      }
      apply_modifiers(frame, g.modifiers);
      return frame;
    }
    case Kind::Frame: return std::move(std::get<FrameFragment>(m_repr).frame);
    case Kind::Space: return Frame::soft(Size(width(), Abs::zero()));
    case Kind::Tag: {
      Frame frame = Frame::soft(Size());
      frame.push(Point(), FrameItem{std::move(std::get<Tag>(m_repr))});
      return frame;
    }
  }
  return Frame::soft(Size());
}

Abs kern_at_height(const MathFragment& fragment, Corner corner, Abs height) {
  const GlyphFragment* g = fragment.glyph();
  if (!g || g->item.glyphs.empty()) return Abs::zero();
  const TextGlyphs& records = g->item.glyphs;
  bool horizontal = false;
  for (size_t i = 0; i < records.size(); i++) horizontal |= g->item.offsets_of(i).y_advance.get() == 0.0;
  // Records run left to right or bottom to top, so the first one owns the left corners of a
  // horizontal run but the bottom corners of a vertical assembly.
  bool first = horizontal ? (corner == Corner::TopLeft || corner == Corner::BottomLeft)
                          : (corner == Corner::BottomLeft || corner == Corner::BottomRight);
  uint16_t id = first ? records.front().id : records.back().id;
  double upem = math_metrics::units_per_em(g->item.font);
  // The height becomes a fraction of the em and then font units: a height of 5 at size 10 with
  // 1000 units per em asks for 500.
  double em = math_metrics::finite(height.to_raw() / g->item.size.to_raw());
  // The reader numbers the corners top-right, top-left, bottom-right, bottom-left.
  static constexpr hb_ot_math_kern_t kKerns[] = {HB_OT_MATH_KERN_TOP_LEFT, HB_OT_MATH_KERN_TOP_RIGHT,
                                                 HB_OT_MATH_KERN_BOTTOM_RIGHT, HB_OT_MATH_KERN_BOTTOM_LEFT};
  // The table is indexed by the numeric value of Corner, so its order has to follow that enum.
  hb_position_t kern = hb_ot_math_get_glyph_kerning(g->item.font.ttf(), id, kKerns[static_cast<int>(corner)],
                                                    static_cast<hb_position_t>(std::lround(em * upem)));
  return math_metrics::finite(Em(kern / upem).at(g->item.size));
}

}  // namespace runel
