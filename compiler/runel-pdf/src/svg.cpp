// SVG images drawn as vectors: the resolved tree's groups, clips, paths, images and text, drawn
// once per file into a form that each image item places in its box. A group with an opacity is a
// transparency group of its own, so its children composite before they fade. Text goes through
// the export's writer fonts, so it stays extractable.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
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
  size_t points = 0;
  for (const svg::Segment& s : segments)
    points += s.kind == svg::Segment::Kind::Cubic ? 6 : s.kind == svg::Segment::Kind::Close ? 0 : 2;
  b.reserve(segments.size(), points);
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

void draw_svg_path(const svg::Path& path, pw::Surface& surface) {
  pw::PathBuilder b;
  add_svg_segments(b, path.segments);
  pw::Path p = std::move(b).finish();
  if (p.is_empty()) return;
  std::optional<pw::Fill> fill;
  if (path.fill)
    fill = pw::Fill{svg_rgb(path.fill->color), path.fill->opacity,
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
    ws.opacity = s.opacity;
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
SourceResult<void> draw_svg_text(ExportContext& ec, const svg::TextRun& run, pw::Surface& surface, Span span) {
  if (!run.fill || run.glyphs.empty()) return {};
  FontInstance instance = run.font.instantiate(run.font.info().variant, Abs::pt(run.size), FontVariations{});
  pw::FontRef font = RUNEL_TRY(writer_font(ec, instance, span));
  surface.set_fill(pw::Fill{svg_rgb(run.fill->color), run.fill->opacity, pw::FillRule::NonZero});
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

// The box that `root` (the image's own box in its root space) covers in the space that `ctm` maps
// to the root; nothing when `ctm` flattens everything.
std::optional<std::array<float, 4>> local_box(const svg::Affine& ctm, double width, double height) {
  double det = ctm.a * ctm.d - ctm.b * ctm.c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
  svg::Affine inv{ctm.d / det, -ctm.b / det, -ctm.c / det, ctm.a / det, 0, 0};
  inv.e = -(inv.a * ctm.e + inv.c * ctm.f);
  inv.f = -(inv.b * ctm.e + inv.d * ctm.f);
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {width, 0.0}, {0.0, height}, {width, height}}) {
    double u = inv.a * x + inv.c * y + inv.e, v = inv.b * x + inv.d * y + inv.f;
    x0 = std::min(x0, u), y0 = std::min(y0, v), x1 = std::max(x1, u), y1 = std::max(y1, v);
  }
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
  return std::array<float, 4>{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                              static_cast<float>(y1)};
}

// The tree into a new form of the surface's document, over the image's own box.
SourceResult<pw::FormId> svg_form(ExportContext& ec, const svg::Tree& tree, double width, double height,
                                  pw::Document& document, Span span) {
  pw::FormId root =
      document.add_form({0, 0, static_cast<float>(width), static_cast<float>(height)}, false);
  // Depth first with an explicit stack: deep documents do not use up the thread's stack. Each
  // frame draws into its surface: the root form's or its transparency group's.
  struct Frame {
    uint32_t group;
    size_t surface;
    size_t next = 0;
    size_t pushes = 0;
    bool own_surface = false;
    svg::Affine ctm;
  };
  std::vector<pw::Surface> surfaces;
  surfaces.push_back(document.form_surface(root));
  std::vector<Frame> stack;
  auto enter = [&](uint32_t id, size_t parent_surface, const svg::Affine& outer) {
    const svg::Group& g = tree.groups[id];
    Frame f{id, parent_surface, 0, 0, false, outer.then(g.transform)};
    pw::Surface& s = surfaces[parent_surface];
    if (!g.transform.is_identity()) {
      s.push_transform(svg_affine(g.transform));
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
      s.push_clip_path(path, clip.even_odd ? pw::FillRule::EvenOdd : pw::FillRule::NonZero);
      f.pushes++;
    }
    if (g.opacity < 1) {
      // The group's box is the image's, seen from the group's space: the root form clips there.
      std::optional<std::array<float, 4>> box = local_box(f.ctm, width, height);
      pw::FormId form;
      if (box) {
        form = document.add_form(*box, true);
        s.draw_form(form, g.opacity);
      }
      // The form is placed before its content is drawn, so the transform and clip end here.
      for (size_t i = 0; i < f.pushes; i++) s.pop();
      f.pushes = 0;
      if (!box) return;
      surfaces.push_back(document.form_surface(form));
      f.surface = surfaces.size() - 1;
      f.own_surface = true;
    }
    stack.push_back(f);
  };
  enter(0, 0, svg::Affine{});
  std::optional<Diagnostics> failure;
  while (!stack.empty()) {
    Frame& f = stack.back();
    const svg::Group& g = tree.groups[f.group];
    pw::Surface& surface = surfaces[f.surface];
    if (f.next == g.children.size() || failure) {
      for (size_t i = 0; i < f.pushes; i++) surface.pop();
      if (f.own_surface) surface.finish();
      stack.pop_back();
      continue;
    }
    svg::NodeRef child = g.children[f.next++];
    switch (child.kind) {
      case svg::NodeRef::Kind::Group: {
        if (!(tree.groups[child.index].opacity > 0)) break;
        size_t s = f.surface;
        svg::Affine ctm = f.ctm;
        enter(child.index, s, ctm);
        break;
      }
      case svg::NodeRef::Kind::Path: draw_svg_path(tree.paths[child.index], surface); break;
      case svg::NodeRef::Kind::Text: {
        SourceResult<void> drawn = draw_svg_text(ec, tree.texts[child.index], surface, span);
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
  surfaces[0].finish();
  if (failure) return Err(std::move(*failure));
  return root;
}

}  // namespace

SourceResult<void> draw_svg(ExportContext& ec, const SvgImage& image, float width, float height,
                            pw::Surface& surface, Span span) {
  const svg::Tree& tree = image.tree();
  if (tree.groups.empty() || !(image.width() > 0) || !(image.height() > 0)) return {};
  auto found = ec.svg_forms.find(&tree);
  pw::FormId form;
  if (found != ec.svg_forms.end()) {
    form = found->second;
  } else {
    form = RUNEL_TRY(svg_form(ec, tree, image.width(), image.height(), surface.document(), span));
    ec.svg_forms.emplace(&tree, form);
  }
  surface.push_transform(pw::Transform::scale(static_cast<float>(width / image.width()),
                                              static_cast<float>(height / image.height())));
  surface.draw_form(form);
  surface.pop();
  return {};
}

}  // namespace runel::pdf_export
