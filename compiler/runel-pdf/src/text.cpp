// Text runs and shapes onto the writer's surface, and the fonts they need.
#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "convert.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/visualize/curve.h"
#include "runel/memo/cache.h"
#include "runel/timing/timing.h"
#include "tags/tree/mod.h"

namespace runel::pdf_export {

bool operator==(const FontKey& a, const FontKey& b) {
  const Font& fa = a.instance.font();
  const Font& fb = b.instance.font();
  if (fa.index() != fb.index() || a.instance.coordinates() != b.instance.coordinates()) return false;
  auto da = fa.data().as_slice(), db = fb.data().as_slice();
  return da.data() == db.data() ? da.size() == db.size() : std::equal(da.begin(), da.end(), db.begin(), db.end());
}

size_t FontKeyHash::operator()(const FontKey& key) const {
  const Font& font = key.instance.font();
  size_t h = std::hash<size_t>()(font.data().as_slice().size()) ^ (static_cast<size_t>(font.index()) << 1);
  for (const auto& [tag, value] : key.instance.coordinates().items)
    h = h * 31 + std::hash<std::string_view>()(tag.view()) + std::hash<float>()(value);
  return h;
}

SharedString describe_font(const FontInstance* instance) {
  if (instance == nullptr) return SharedString("a font");
  return SharedString("font `" + std::string(repr::repr_str(instance->font().info().family).view()) + "`");
}

SourceResult<pw::FontRef> build_writer_font(const FontInstance& instance) {
  const Font& font = instance.font();
  auto owner = std::make_shared<const Bytes>(font.data());
  std::span<const uint8_t> data = owner->as_slice();
  std::vector<pw::Coordinate> coordinates;
  for (const auto& [tag, value] : instance.coordinates().items) {
    auto b = tag.view();
    uint32_t t = (uint32_t(uint8_t(b[0])) << 24) | (uint32_t(uint8_t(b[1])) << 16) | (uint32_t(uint8_t(b[2])) << 8) |
                 uint32_t(uint8_t(b[3]));
    coordinates.emplace_back(t, value);
  }
  pw::FontRef built = pw::Font::new_(std::move(owner), data, font.index(), std::move(coordinates));
  if (!built) return Err(Diagnostics{CompilerDiagnostic::error_at(
                  Span::detached(), SharedString("failed to process " + std::string(describe_font(&instance).view())))});
  return built;
}

SourceResult<const pw::FontRef*> writer_font(ExportContext& ec, const FontInstance& instance, Span span) {
  if (ec.last_instance != nullptr && *ec.last_instance == instance) {
    if (ec.recorder) ec.recorder->met(instance, span, *ec.last_font);
    return ec.last_font;
  }
  // Keys and values stay where they are as the map grows.
  auto remember = [&](const std::pair<const FontKey, pw::FontRef>& entry) {
    if (ec.recorder) ec.recorder->met(instance, span, entry.second);
    ec.last_instance = &entry.first.instance;
    ec.last_font = &entry.second;
    return ec.last_font;
  };
  FontKey key{instance};
  if (auto it = ec.fonts.find(key); it != ec.fonts.end()) return remember(*it);
  // Shared between exports, so that the writer's per-font caches (subsets) find the same font.
  static auto* cache = new memo::Cache<std::shared_ptr<const SourceResult<pw::FontRef>>>("pdf_writer_font");
  StableHasher h;
  instance.font().hash(h);
  for (const auto& [tag, value] : instance.coordinates().items) {
    h.write_str(tag.view());
    h.write_u32(std::bit_cast<uint32_t>(value));
  }
  auto built = cache->call(
      h.finish128(), [&] { return std::make_shared<const SourceResult<pw::FontRef>>(build_writer_font(instance)); });
  // The cached failure is shared between exports, so it is placed at this export's text.
  if (built->is_err()) return Err(placed_at(built->error(), span));
  const pw::FontRef& font = built->value();
  ec.font_instances.insert_or_assign(font.get(), instance);
  ec.font_spans.emplace(font.get(), span);
  return remember(*ec.fonts.insert_or_assign(std::move(key), font).first);
}

// A run's encoded operators and what drawing it records in its font's maps. Unchanged pages keep
// their text items between compiles, so runs are found by the item's address; the entry holds the
// item, so that no other item can take the address while it is cached. The glyphs in the writer's
// terms are not kept: one per glyph of the document, they cost more than making them again.
struct GlyphRun {
  FrameItem item;
  std::string encoded;
  pw::GlyphUse use;
  // A stretch of the run in which every glyph stands for one text, with its glyphs and text cut
  // out of the run's and its own operators, placed where the stretch starts.
  struct Stretch {
    std::vector<pw::Glyph> glyphs;
    std::string text;
    std::string encoded;
    pw::GlyphUse use;
  };
  // Where a glyph stands for two texts in the run (a small capital for an upper- and a lower-case
  // letter), the run in stretches that do not; else empty.
  std::vector<Stretch> stretches;
};

namespace {

std::vector<pw::Glyph> writer_glyphs(const TextItem& text) {
  float size = to_pt(text.size);
  size_t n = text.glyphs.size();
  std::vector<pw::Glyph> out(n);
  const TextItem::Advances advance = text.advances();
  const TextGlyphs::Reader glyphs(text.glyphs);
  // The source stretches are walked along with the glyphs, from locals the stores cannot alias.
  const std::span<const GlyphSpan> stretches = text.spans;
  constexpr uint64_t kNone = UINT64_MAX;
  Span span = Span::detached();
  size_t next = 0;
  uint64_t next_start = stretches.empty() ? kNone : stretches[0].start;
  for (size_t i = 0; i < n; i++) {
    const TextGlyph g = glyphs[i];
    while (i >= next_start) {
      span = stretches[next++].span;
      next_start = next < stretches.size() ? stretches[next].start : kNone;
    }
    pw::Glyph& o = out[i];
    o.id = g.id;
    o.text_start = g.range.start;
    o.text_end = g.range.end;
    o.x_advance = static_cast<float>(advance[i].get()) * size;
    o.location = span.raw();
  }
  // Nearly every run has none.
  const std::span<const GlyphOffsets> offsets = text.offsets();
  if (!offsets.empty())
    for (size_t i = 0; i < n; i++) {
      out[i].x_offset = static_cast<float>(offsets[i].x_offset.get()) * size;
      out[i].y_offset = static_cast<float>(offsets[i].y_offset.get()) * size;
    }
  return out;
}

// The item's glyphs in the writer's terms, made on first use: a run found again does not need them.
class LazyGlyphs {
 public:
  explicit LazyGlyphs(const TextItem& text) : m_text(text) {}
  std::span<const pw::Glyph> get() {
    if (!m_made) m_glyphs = writer_glyphs(m_text), m_made = true;
    return m_glyphs;
  }
  // What the writer reads of them: nothing where it needs none.
  std::span<const pw::Glyph> for_surface(const pw::Surface& surface) {
    return surface.validates() ? get() : std::span<const pw::Glyph>(m_glyphs);
  }

 private:
  const TextItem& m_text;
  std::vector<pw::Glyph> m_glyphs;
  bool m_made = false;
};

// The glyphs [begin, end) with their texts cut out of `text`, from where they start.
GlyphRun::Stretch cut_stretch(std::span<const pw::Glyph> glyphs, size_t begin, size_t end, std::string_view text,
                              const pw::Font& font, float size) {
  GlyphRun::Stretch out;
  uint32_t first = UINT32_MAX, last = 0;
  float x = 0;
  for (size_t i = 0; i < begin; ++i) x += glyphs[i].x_advance;
  for (size_t i = begin; i < end; ++i) {
    first = std::min(first, glyphs[i].text_start);
    last = std::max(last, glyphs[i].text_end);
  }
  if (first > last || last > text.size()) first = last = 0;
  out.text = std::string(text.substr(first, last - first));
  out.glyphs.assign(glyphs.begin() + static_cast<ptrdiff_t>(begin), glyphs.begin() + static_cast<ptrdiff_t>(end));
  for (pw::Glyph& g : out.glyphs) {
    g.text_start = std::clamp(g.text_start, first, last) - first;
    g.text_end = std::clamp(g.text_end, first, last) - first;
  }
  out.encoded = pw::encode_glyph_run(x, 0, out.glyphs, font, size);
  out.use = pw::glyph_use(out.glyphs, out.text);
  return out;
}

// The run cut before each glyph that would stand for a second text within its stretch: the
// stretches grow while the writer's own reading of them finds no such glyph. Only runs that have
// one come here, few and short.
std::vector<GlyphRun::Stretch> cut_at_conflicts(std::span<const pw::Glyph> glyphs, std::string_view text,
                                                const pw::Font& font, float size) {
  std::vector<GlyphRun::Stretch> out;
  size_t begin = 0;
  while (begin < glyphs.size()) {
    size_t end = begin + 1;
    while (end < glyphs.size() && !pw::glyph_use(glyphs.subspan(begin, end + 1 - begin), text).conflict) ++end;
    out.push_back(cut_stretch(glyphs, begin, end, text, font, size));
    begin = end;
  }
  return out;
}

std::shared_ptr<const GlyphRun> make_glyph_run(const FrameItem& item, LazyGlyphs& lazy,
                                               const pw::Font& font) {
  auto run = std::make_shared<GlyphRun>();
  run->item = item;
  const TextItem& text = *item.as_text();
  std::span<const pw::Glyph> glyphs = lazy.get();
  run->encoded = pw::encode_glyph_run(0, 0, glyphs, font, to_pt(text.size));
  run->use = pw::glyph_use(glyphs, text.text.view());
  if (run->use.conflict) run->stretches = cut_at_conflicts(glyphs, text.text.view(), font, to_pt(text.size));
  return run;
}

// Kept for the pages of later exports. A one-shot export has none: it keeps its runs for itself,
// in its context, without the cache, whose lock the pages walked at once would only contend for
// (a cold export of 110 sections walked its pages in 45 ms on four threads with the cache, 20 ms
// without).
std::shared_ptr<const GlyphRun> glyph_run(ExportContext& ec, const FrameItem& item,
                                          LazyGlyphs& glyphs, const pw::Font& font) {
  if (!ec.options.keep_pages) {
    std::shared_ptr<const GlyphRun>& run = ec.runs[item.as_text()];
    if (!run) run = make_glyph_run(item, glyphs, font);
    return run;
  }
  static auto* cache = new memo::Cache<std::shared_ptr<const GlyphRun>>("pdf_glyph_run");
  StableHasher h;
  h.write_usize(reinterpret_cast<uintptr_t>(item.as_text()));
  return cache->call(h.finish128(), [&] { return make_glyph_run(item, glyphs, font); });
}

}  // namespace

pw::Path curve_path(const Curve& curve) {
  pw::PathBuilder builder;
  for (const CurveItem& item : curve.items) {
    const auto& p = item.points;
    switch (item.kind) {
      case CurveItem::Kind::Move: builder.move_to(to_pt(p[0].x), to_pt(p[0].y)); break;
      case CurveItem::Kind::Line: builder.line_to(to_pt(p[0].x), to_pt(p[0].y)); break;
      case CurveItem::Kind::Cubic:
        builder.cubic_to(to_pt(p[0].x), to_pt(p[0].y), to_pt(p[1].x), to_pt(p[1].y), to_pt(p[2].x), to_pt(p[2].y));
        break;
      case CurveItem::Kind::Close: builder.close(); break;
    }
  }
  return std::move(builder).finish();
}

SourceResult<void> handle_text(FrameContext& fc, const FrameItem& item, pw::Surface& surface,
                               ExportContext& ec) {
  TimingScope scope("handle text");
  const TextItem& text = *item.as_text();
  Span span = text_span(text);
  const pw::FontRef& font = *RUNEL_TRY(writer_font(ec, text.font, span));
  const DrawState& state = fc.state();
  ConvertedPaint paint = RUNEL_TRY(convert_paint(ec, text.fill, true, nullptr, false, surface, state, span));
  pw::Fill fill{paint.color, static_cast<float>(paint.alpha) / 255.0f, pw::FillRule::NonZero};
  std::optional<pw::Stroke> stroke;
  std::optional<pw::PatternId> stroke_pattern, stroke_alpha;
  if (text.stroke())
    stroke = RUNEL_TRY(convert_stroke(ec, *text.stroke(), true, nullptr, surface, state, span, &stroke_pattern,
                                      &stroke_alpha));

  float size = to_pt(text.size);
  LazyGlyphs glyphs(text);
  std::shared_ptr<const GlyphRun> run = glyph_run(ec, item, glyphs, *font);
  auto draw = [&](pw::Surface& on) {
    if (run->stretches.empty()) {
      on.draw_glyphs(0, 0, glyphs.for_surface(on), font, text.text.view(), size, false, &run->encoded, &run->use);
      return;
    }
    for (const GlyphRun::Stretch& stretch : run->stretches) {
      std::span<const pw::Glyph> drawn =
          on.validates() ? std::span<const pw::Glyph>(stretch.glyphs) : std::span<const pw::Glyph>();
      on.draw_glyphs(0, 0, drawn, font, stretch.text, size, false, &stretch.encoded, &stretch.use);
    }
  };
  tags::Tagging* tagging = ec.active_tagging();
  // Boxes are only written under PDF/UA-1; other exports skip measuring.
  if (tagging && tagging->profiles.ua) {
    TextItem::Rect box = text.bbox();
    tags::update_bbox(*tagging, fc.page_index, state.transform, box.p0, box.p1);
  }
  bool marked = tagging && live_step(ec, surface, KeptStep{KeptStep::Kind::TextHook, 0, 0, &text},
                                     [&] { return tags::text_hook(*tagging, text, surface); });
  surface.push_transform(to_writer(state.transform));
  // Translucent gradient stops: the same glyphs in grey levels of their opacities as a soft mask.
  bool masked = paint.alpha_pattern || (stroke && stroke_alpha);
  if (masked) {
    TextItem::Rect box = text.bbox();
    float grow = stroke ? stroke->width * std::max(1.0f, stroke->miter_limit) : 0.0f;
    std::array<float, 4> area{to_pt(box.p0.x) - grow, to_pt(box.p0.y) - grow, to_pt(box.p1.x) + grow,
                              to_pt(box.p1.y) + grow};
    pw::Document& document = surface.document();
    pw::FormId form = document.add_form(area, true);
    pw::Surface mask = document.form_surface(form);
    pw::Color white = pw::Color::from(pw::ProcessColor{pw::ProcessColor::Space::Gray, {255, 0, 0, 0}});
    std::optional<pw::Stroke> mask_stroke = stroke;
    if (mask_stroke) {
      mask_stroke->paint = white;
      mask_stroke->opacity = 1;
    }
    mask.set_fill(pw::Fill{white, 1, pw::FillRule::NonZero}, paint.alpha_pattern);
    mask.set_stroke(mask_stroke, stroke ? stroke_alpha : std::nullopt);
    draw(mask);
    mask.finish();
    surface.push_soft_mask(form, true);
  }
  surface.set_fill(fill, paint.pattern);
  surface.set_stroke(stroke, stroke_pattern);
  draw(surface);
  if (masked) surface.pop();
  surface.pop();
  if (tagging) end_marked(ec, surface, marked);
  return {};
}

namespace {

pw::Path geometry_path(const Geometry& geometry) {
  pw::PathBuilder builder;
  switch (geometry.kind()) {
    case Geometry::Kind::Line: {
      const Point& end = std::get<Point>(geometry.value);
      builder.move_to(0, 0);
      builder.line_to(to_pt(end.x), to_pt(end.y));
      break;
    }
    case Geometry::Kind::Rect: {
      const Size& size = std::get<Size>(geometry.value);
      float w = to_pt(size.x), h = to_pt(size.y);
      if (w < 0 || h < 0)
        builder.rect_transformed(0, 0, std::fabs(w), std::fabs(h),
                                 pw::Transform::scale(std::signbit(w) ? -1.0f : 1.0f, std::signbit(h) ? -1.0f : 1.0f));
      else
        builder.rect(0, 0, w, h);
      break;
    }
    case Geometry::Kind::Curve: {
      const auto& curve = std::get<std::shared_ptr<const Curve>>(geometry.value);
      return curve ? curve_path(*curve) : pw::Path();
    }
  }
  return std::move(builder).finish();
}

}  // namespace

SourceResult<void> handle_shape(FrameContext& fc, const Shape& shape, pw::Surface& surface, ExportContext& ec,
                                Span span, uint8_t artifact) {
  TimingScope scope("handle shape");
  const DrawState& state = fc.state();
  surface.set_location(span.raw());
  // The tagged section opens first, so that a shape drawing nothing is still marked whole.
  tags::Tagging* tagging = ec.active_tagging();
  if (tagging && tagging->profiles.ua) {
    CurveBox box = shape.bbox(true);
    tags::update_bbox(*tagging, fc.page_index, state.transform, box.min, box.max);
  }
  bool marked = tagging && live_step(ec, surface, KeptStep{KeptStep::Kind::ShapeHook, artifact},
                                     [&] { return tags::shape_hook(*tagging, artifact, surface); });
  surface.push_transform(to_writer(state.transform));
  auto done = [&] {
    surface.pop();
    if (tagging) end_marked(ec, surface, marked);
    surface.reset_location();
  };

  pw::Path path = geometry_path(shape.geometry);
  if (path.is_empty()) {
    done();
    return {};
  }

  std::optional<pw::Fill> fill;
  std::optional<pw::PatternId> fill_pattern, stroke_pattern, fill_alpha, stroke_alpha;
  if (shape.fill) {
    auto paint = convert_paint(ec, *shape.fill, false, &shape, false, surface, state, span);
    if (paint.is_err()) {
      done();
      return Err(paint.release_error());
    }
    fill_pattern = paint.value().pattern;
    fill_alpha = paint.value().alpha_pattern;
    fill = pw::Fill{paint.value().color, static_cast<float>(paint.value().alpha) / 255.0f,
                    shape.fill_rule == FillRule::EvenOdd ? pw::FillRule::EvenOdd : pw::FillRule::NonZero};
  }
  std::optional<pw::Stroke> stroke;
  if (shape.stroke && to_pt(shape.stroke->thickness) > 0) {
    auto converted = convert_stroke(ec, *shape.stroke, false, &shape, surface, state, span, &stroke_pattern,
                                    &stroke_alpha);
    if (converted.is_err()) {
      done();
      return Err(converted.release_error());
    }
    stroke = converted.release_value();
  }
  // Translucent gradient stops: the same drawing in grey levels of their opacities as a soft mask.
  bool masked = (fill && fill_alpha) || (stroke && stroke_alpha);
  if (masked) {
    CurveBox box = shape.bbox(true);
    float grow = stroke ? stroke->width * std::max(1.0f, stroke->miter_limit) : 0.0f;
    std::array<float, 4> area{to_pt(box.min.x) - grow, to_pt(box.min.y) - grow, to_pt(box.max.x) + grow,
                              to_pt(box.max.y) + grow};
    pw::Document& document = surface.document();
    pw::FormId form = document.add_form(area, true);
    pw::Surface mask = document.form_surface(form);
    pw::Color white = pw::Color::from(pw::ProcessColor{pw::ProcessColor::Space::Gray, {255, 0, 0, 0}});
    std::optional<pw::Fill> mask_fill;
    if (fill) mask_fill = pw::Fill{white, 1, fill->rule};
    std::optional<pw::Stroke> mask_stroke = stroke;
    if (mask_stroke) {
      mask_stroke->paint = white;
      mask_stroke->opacity = 1;
    }
    mask.set_fill(mask_fill, fill ? fill_alpha : std::nullopt);
    mask.set_stroke(mask_stroke, stroke ? stroke_alpha : std::nullopt);
    mask.draw_path(path);
    mask.finish();
    surface.push_soft_mask(form, true);
  }
  if (fill || stroke) {
    surface.set_fill(fill, fill_pattern);
    surface.set_stroke(stroke, stroke_pattern);
    surface.draw_path(path);
  }
  if (masked) surface.pop();
  done();
  return {};
}

}  // namespace runel::pdf_export
