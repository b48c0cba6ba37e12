// SVG images drawn as vectors: the resolved tree's groups, clips, paths, images and text, in the
// box of the image item. Text goes through the export's writer fonts, so it stays extractable.
#include <string>
#include <vector>

#include "convert.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_variations.h"
#include "runel/library/visualize/svg.h"
#include "runel/library/visualize/svg_tree.h"

namespace runel::pdf_export {

namespace {

pw::Transform svg_affine(const svg::Affine& m) {
  return {static_cast<float>(m.a), static_cast<float>(m.b), static_cast<float>(m.c),
          static_cast<float>(m.d), static_cast<float>(m.e), static_cast<float>(m.f)};
}

pw::Color svg_rgb(svg::Rgb c) {
  pw::ProcessColor p;
  p.space = pw::ProcessColor::Space::Srgb;
  p.components = {c.r, c.g, c.b, 0};
  return pw::Color::from(p);
}

void add_svg_segments(pw::PathBuilder& b, const std::vector<svg::Segment>& segments) {
  for (const svg::Segment& s : segments) {
    auto f = [](double v) { return static_cast<float>(v); };
    switch (s.kind) {
      case svg::Segment::Kind::Move: b.move_to(f(s.x), f(s.y)); break;
      case svg::Segment::Kind::Line: b.line_to(f(s.x), f(s.y)); break;
      case svg::Segment::Kind::Cubic: b.cubic_to(f(s.x1), f(s.y1), f(s.x2), f(s.y2), f(s.x), f(s.y)); break;
      case svg::Segment::Kind::Close: b.close(); break;
    }
  }
}

void draw_svg_path(const svg::Path& path, float opacity, pw::Surface& surface) {
  pw::PathBuilder b;
  add_svg_segments(b, path.segments);
  pw::Path p = std::move(b).finish();
  if (p.is_empty()) return;
  std::optional<pw::Fill> fill;
  if (path.fill)
    fill = pw::Fill{svg_rgb(path.fill->color), path.fill->opacity * opacity,
                    path.fill->even_odd ? pw::FillRule::EvenOdd : pw::FillRule::NonZero};
  std::optional<pw::Stroke> stroke;
  if (path.stroke) {
    const svg::Stroke& s = *path.stroke;
    pw::Stroke ws;
    ws.paint = svg_rgb(s.color);
    ws.width = static_cast<float>(s.width);
    ws.miter_limit = static_cast<float>(s.miter_limit);
    ws.cap = static_cast<pw::LineCap>(s.cap);
    ws.join = static_cast<pw::LineJoin>(s.join);
    ws.opacity = s.opacity * opacity;
    if (!s.dash.empty()) {
      pw::Dash dash;
      for (double d : s.dash) dash.array.push_back(static_cast<float>(d));
      dash.offset = static_cast<float>(s.dash_offset);
      ws.dash = std::move(dash);
    }
    stroke = std::move(ws);
  }
  surface.set_fill(fill);
  surface.set_stroke(stroke);
  surface.draw_path(p);
}

// One draw per line of glyphs: the writer moves the pen by advances, so each line's glyphs get
// the distances between their positions.
SourceResult<void> draw_svg_text(ExportContext& ec, const svg::TextRun& run, float opacity, pw::Surface& surface,
                             Span span) {
  if (!run.fill || run.glyphs.empty()) return {};
  FontInstance instance = run.font.instantiate(run.font.info().variant, Abs::pt(run.size), FontVariations{});
  pw::FontRef font = RUNEL_TRY(writer_font(ec, instance, span));
  surface.set_fill(pw::Fill{svg_rgb(run.fill->color), run.fill->opacity * opacity, pw::FillRule::NonZero});
  surface.set_stroke(std::nullopt);
  size_t start = 0;
  while (start < run.glyphs.size()) {
    size_t end = start + 1;
    while (end < run.glyphs.size() && run.glyphs[end].y == run.glyphs[start].y) end++;
    std::string text;
    std::vector<pw::Glyph> glyphs;
    for (size_t i = start; i < end; i++) {
      const svg::Glyph& g = run.glyphs[i];
      uint32_t from = static_cast<uint32_t>(text.size());
      text += g.text;
      // A glyph continuing a cluster shares the cluster's characters.
      if (g.text.empty() && !glyphs.empty()) from = glyphs.back().text_start;
      float advance = i + 1 < end ? static_cast<float>(run.glyphs[i + 1].x - g.x) : 0;
      glyphs.push_back(pw::Glyph{g.id, from, static_cast<uint32_t>(text.size()), advance, 0, 0, span.raw()});
    }
    surface.draw_glyphs(static_cast<float>(run.glyphs[start].x), static_cast<float>(run.glyphs[start].y), glyphs,
                        font, text, static_cast<float>(run.size), false);
    start = end;
  }
  return {};
}

}  // namespace

SourceResult<void> draw_svg(ExportContext& ec, const SvgImage& image, float width, float height,
                            pw::Surface& surface, Span span) {
  const svg::Tree& tree = image.tree();
  if (tree.groups.empty() || !(image.width() > 0) || !(image.height() > 0)) return {};
  surface.push_transform(pw::Transform::scale(static_cast<float>(width / image.width()),
                                              static_cast<float>(height / image.height())));
  // Depth first with an explicit stack: deep documents do not use up the thread's stack.
  struct Frame {
    uint32_t group;
    size_t next = 0;
    size_t pushes = 0;
    float opacity = 1;
  };
  std::vector<Frame> stack;
  auto enter = [&](uint32_t id, float outer) {
    const svg::Group& g = tree.groups[id];
    Frame f{id, 0, 0, outer * g.opacity};
    if (!g.transform.is_identity()) {
      surface.push_transform(svg_affine(g.transform));
      f.pushes++;
    }
    if (g.clip) {
      const svg::Clip& clip = tree.clips[*g.clip];
      pw::PathBuilder b;
      for (const svg::Path& p : clip.paths) add_svg_segments(b, p.segments);
      pw::Path path = std::move(b).finish();
      // An empty clip hides everything.
      if (path.is_empty()) {
        pw::PathBuilder none;
        none.rect(0, 0, 0, 0);
        path = std::move(none).finish();
      }
      if (!clip.transform.is_identity()) path = path.transformed(svg_affine(clip.transform));
      surface.push_clip_path(path, clip.even_odd ? pw::FillRule::EvenOdd : pw::FillRule::NonZero);
      f.pushes++;
    }
    stack.push_back(f);
  };
  enter(0, 1);
  std::optional<Diagnostics> failure;
  while (!stack.empty()) {
    Frame& f = stack.back();
    const svg::Group& g = tree.groups[f.group];
    if (f.next == g.children.size() || failure) {
      for (size_t i = 0; i < f.pushes; i++) surface.pop();
      stack.pop_back();
      continue;
    }
    svg::NodeRef child = g.children[f.next++];
    float opacity = f.opacity;
    switch (child.kind) {
      case svg::NodeRef::Kind::Group:
        if (tree.groups[child.index].opacity * opacity > 0) enter(child.index, opacity);
        break;
      case svg::NodeRef::Kind::Path: draw_svg_path(tree.paths[child.index], opacity, surface); break;
      case svg::NodeRef::Kind::Text: {
        SourceResult<void> drawn = draw_svg_text(ec, tree.texts[child.index], opacity, surface, span);
        if (drawn.is_err()) failure = drawn.release_error();
        break;
      }
      case svg::NodeRef::Kind::Image: {
        const svg::Image& im = tree.images[child.index];
        SourceResult<pw::ImageRef> converted = writer_raster(im.raster, false, span);
        if (converted.is_err()) {
          failure = converted.release_error();
          break;
        }
        surface.push_transform(pw::Transform{1, 0, 0, 1, static_cast<float>(im.x), static_cast<float>(im.y)});
        surface.draw_image(converted.value(), static_cast<float>(im.width), static_cast<float>(im.height));
        surface.pop();
        break;
      }
    }
  }
  surface.pop();
  if (failure) return Err(std::move(*failure));
  return {};
}

}  // namespace runel::pdf_export
