// SVG images drawn as vectors: the resolved tree's groups, clips, paths, images and text, drawn
// once per file into a form that each image item places in its box. A group with an opacity is a
// transparency group of its own, so its children composite before they fade. Text goes through
// the export's writer fonts, so it stays extractable.
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <span>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "convert.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_variations.h"
#include "runel/library/visualize/svg.h"
#include "runel/library/visualize/svg_raster.h"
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

pw::Stroke svg_stroke(const svg::Stroke& s) {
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
  return ws;
}

svg::Affine inverse(const svg::Affine& m, bool& ok) {
  double det = m.a * m.d - m.b * m.c;
  ok = std::isfinite(det) && std::fabs(det) > 1e-12;
  if (!ok) return {};
  svg::Affine inv{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
  inv.e = -(inv.a * m.e + inv.c * m.f);
  inv.f = -(inv.b * m.e + inv.d * m.f);
  return inv;
}

// The same tiling with its origin moved by whole cells to the cell nearest the space's origin,
// so that placements of one lattice compare equal.
svg::Affine on_lattice(svg::Affine m, double width, double height) {
  double det = (m.a * m.d - m.b * m.c) * width * height;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return m;
  // The origin in cells: (e, f) = u (a, b) w + v (c, d) h.
  double u = (m.d * m.e - m.c * m.f) * height / det, v = (m.a * m.f - m.b * m.e) * width / det;
  // Rounded first so that float noise does not split one lattice into two.
  double du = std::floor(std::round(u * 1e6) / 1e6), dv = std::floor(std::round(v * 1e6) / 1e6);
  if (!std::isfinite(du) || !std::isfinite(dv)) return m;
  m.e -= du * m.a * width + dv * m.c * height;
  m.f -= du * m.b * width + dv * m.d * height;
  return m;
}

// The path's box in user space.
std::array<double, 4> segments_box(const std::vector<svg::Segment>& segments) {
  std::array<double, 4> b{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const svg::Segment& g : segments) {
    if (g.kind == svg::Segment::Kind::Close) continue;
    auto add = [&](double x, double y) {
      b[0] = std::min(b[0], x), b[1] = std::min(b[1], y), b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
    };
    add(g.x, g.y);
    if (g.kind == svg::Segment::Kind::Cubic) add(g.x1, g.y1), add(g.x2, g.y2);
  }
  return b;
}

// The gradient as a shading of its space; `alpha`: its stops' opacities as grey. Reflected and
// repeated gradients repeat their stops over `box` (user space), as many times as it needs, at
// most 256.
pw::Shading gradient_shading(const svg::Gradient& g, bool alpha, const std::array<double, 4>& box) {
  pw::Shading sh;
  sh.gray = alpha;
  sh.kind = g.kind == svg::Gradient::Kind::Linear ? pw::Shading::Kind::Axial : pw::Shading::Kind::Radial;
  double c[6];
  std::copy(std::begin(g.coords), std::end(g.coords), c);
  int from = 0, to = 1;
  if (g.spread != svg::Gradient::Spread::Pad && box[2] >= box[0]) {
    bool ok = false;
    svg::Affine inv = inverse(g.transform, ok);
    double tmin = 0, tmax = 1;
    if (ok) {
      tmin = INFINITY, tmax = -INFINITY;
      for (auto [x, y] : {std::pair{box[0], box[1]}, {box[2], box[1]}, {box[0], box[3]}, {box[2], box[3]}}) {
        double u = inv.a * x + inv.c * y + inv.e, v = inv.b * x + inv.d * y + inv.f, t;
        if (sh.kind == pw::Shading::Kind::Axial) {
          double dx = c[2] - c[0], dy = c[3] - c[1], len2 = dx * dx + dy * dy;
          t = len2 > 0 ? ((u - c[0]) * dx + (v - c[1]) * dy) / len2 : 0;
        } else {
          // The circle of t has its centre at f + t (c - f) and the radius fr + t (r - fr): it holds
          // the point once |p - f| + t |c - f| <= fr + t (r - fr). Outside that case (the focal
          // circle reaching past the end circle) the distance from the centre serves as before.
          double grow = c[2] - c[5] - std::hypot(c[0] - c[3], c[1] - c[4]);
          if (grow > 0)
            t = std::max(0.0, std::hypot(u - c[3], v - c[4]) - c[5]) / grow;
          else
            t = c[2] > 0 ? std::hypot(u - c[0], v - c[1]) / c[2] : 0;
        }
        tmin = std::min(tmin, t), tmax = std::max(tmax, t);
      }
      if (sh.kind == pw::Shading::Kind::Radial) tmin = 0;
    }
    size_t cap = std::max<size_t>(1, std::min<size_t>(256, 65536 / std::max<size_t>(1, g.stops.size())));
    if (std::isfinite(tmin) && std::isfinite(tmax)) {
      from = static_cast<int>(std::clamp(std::floor(tmin), -128.0, 0.0));
      to = static_cast<int>(std::clamp(std::ceil(tmax), 1.0, 128.0));
      while (static_cast<size_t>(to - from) > cap) from < 0 ? from++ : to--;
    }
  }
  double span = to - from;
  for (int k = from; k < to; k++) {
    bool mirrored = g.spread == svg::Gradient::Spread::Reflect && (k % 2 != 0);
    for (size_t i = 0; i < g.stops.size(); i++) {
      const svg::GradientStop& stop = mirrored ? g.stops[g.stops.size() - 1 - i] : g.stops[i];
      double o = mirrored ? 1 - stop.offset : stop.offset;
      pw::GradientStop out;
      out.offset = static_cast<float>(std::clamp((k - from + o) / span, 0.0, 1.0));
      if (!sh.stops.empty()) out.offset = std::max(out.offset, sh.stops.back().offset);
      if (alpha) {
        out.color = {stop.opacity, 0, 0};
      } else {
        out.color = {stop.color.r / 255.0f, stop.color.g / 255.0f, stop.color.b / 255.0f};
      }
      sh.stops.push_back(out);
    }
  }
  if (sh.kind == pw::Shading::Kind::Axial) {
    double dx = c[2] - c[0], dy = c[3] - c[1];
    sh.coords = {static_cast<float>(c[0] + from * dx), static_cast<float>(c[1] + from * dy),
                 static_cast<float>(c[0] + to * dx), static_cast<float>(c[1] + to * dy), 0, 0};
  } else {
    // The focal circle starts the blend; the end circle of the last period ends it, moved on
    // from the focal point as far as the periods go.
    sh.coords = {static_cast<float>(c[3]), static_cast<float>(c[4]), static_cast<float>(c[5]),
                 static_cast<float>(c[3] + to * (c[0] - c[3])), static_cast<float>(c[4] + to * (c[1] - c[4])),
                 static_cast<float>(c[5] + to * (c[2] - c[5]))};
  }
  return sh;
}

bool gradient_has_alpha(const svg::Gradient& g) {
  return std::any_of(g.stops.begin(), g.stops.end(), [](const svg::GradientStop& s) { return s.opacity < 1; });
}

pw::Transform to_writer(const svg::Affine& m) { return svg_affine(m); }

// One draw per line of glyphs: the writer moves the pen by advances, so each line's glyphs get
// the distances between their positions.
SourceResult<void> draw_svg_text(ExportContext& ec, const svg::TextRun& run, pw::Surface& surface, Span span,
                                 std::optional<pw::PatternId> pattern = std::nullopt,
                                 std::optional<pw::PatternId> stroke_pattern = std::nullopt) {
  if ((!run.fill && !run.stroke) || run.glyphs.empty()) return {};
  FontInstance instance = run.font.instantiate(run.font.info().variant, Abs::pt(run.size), FontVariations{});
  const pw::FontRef& font = *RUNEL_TRY(writer_font(ec, instance, span));
  std::optional<pw::Fill> fill;
  if (run.fill) fill = pw::Fill{svg_rgb(run.fill->color), run.fill->opacity, pw::FillRule::NonZero};
  surface.set_fill(fill, pattern);
  // A stroke whose server paints nothing is left out, as on paths. The outlines are stroked in the
  // text's user space, so the width is the SVG's.
  bool stroked = run.stroke && (!run.stroke->server || stroke_pattern);
  surface.set_stroke(stroked ? std::optional<pw::Stroke>(svg_stroke(*run.stroke)) : std::nullopt, stroke_pattern);
  if (!fill && !stroked) return {};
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
  surface.set_fill(std::nullopt);
  surface.set_stroke(std::nullopt);
  return {};
}

// The box `box` (in the space `ctm` maps to) seen from inside `ctm`; nothing when `ctm` flattens
// everything.
std::optional<std::array<float, 4>> local_box(const svg::Affine& ctm, const std::array<float, 4>& box) {
  bool ok = false;
  svg::Affine inv = inverse(ctm, ok);
  if (!ok) return std::nullopt;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (auto [x, y] : {std::pair<double, double>{box[0], box[1]}, {box[2], box[1]}, {box[0], box[3]}, {box[2], box[3]}}) {
    double u = inv.a * x + inv.c * y + inv.e, v = inv.b * x + inv.d * y + inv.f;
    x0 = std::min(x0, u), y0 = std::min(y0, v), x1 = std::max(x1, u), y1 = std::max(y1, v);
  }
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
  return std::array<float, 4>{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                              static_cast<float>(y1)};
}

// How deep patterns and masks draw inside one another.
constexpr int kMaxDrawDepth = 16;
// Filtered groups are rasterised at four pixels to the unit.
constexpr double kFilterScale = 4.0;

// A filter's pixels as the writer reads them: RGB samples and the alpha apart.
class RgbaSource final : public pw::ImageSource {
 public:
  explicit RgbaSource(const svg::Rgba& rgba) : m_rgba(rgba) {
    size_t n = static_cast<size_t>(rgba.width) * rgba.height;
    m_rgb.resize(n * 3);
    m_alpha.resize(n);
    for (size_t i = 0; i < n; i++) {
      std::copy(&rgba.pixels[i * 4], &rgba.pixels[i * 4] + 3, &m_rgb[i * 3]);
      m_alpha[i] = rgba.pixels[i * 4 + 3];
    }
  }
  uint32_t width() const override { return m_rgba.width; }
  uint32_t height() const override { return m_rgba.height; }
  uint8_t components() const override { return 3; }
  std::span<const uint8_t> pixels() const override { return m_rgb; }
  std::optional<std::span<const uint8_t>> alpha() const override { return std::span<const uint8_t>(m_alpha); }
  std::optional<std::span<const uint8_t>> icc() const override { return std::nullopt; }

 private:
  const svg::Rgba& m_rgba;
  std::vector<uint8_t> m_rgb, m_alpha;
};

// Draws groups of one tree into surfaces of one document; patterns and masks draw their own
// groups into surfaces of their own through it.
struct SvgDrawer {
  ExportContext& ec;
  const svg::Tree& tree;
  pw::Document& document;
  Span span;
  int depth = 0;
  // Patterns made, by their server (gradients by shading) and matrix: equal ones are shared.
  std::map<std::tuple<bool, uint32_t, std::array<float, 6>>, pw::PatternId> made;
  // Tilings drawn, by their content group and cell: another placement of one copies it.
  std::map<std::tuple<uint32_t, float, float>, pw::PatternId> cells;
  // Stop-opacity masks in a gradient's own space, by the grey shading and the area they cover.
  std::map<std::tuple<uint32_t, std::array<float, 4>>, pw::FormId> fade_masks;

  // A paint server as a writer pattern, for painting in the space `rel` maps to the surface's
  // base; `alpha`: a gradient's opacities as grey.
  SourceResult<std::optional<pw::PatternId>> server(const svg::Server& server, const svg::Affine& rel, bool alpha,
                                                    const std::array<double, 4>& box) {
    auto key = [](bool tiling, uint32_t index, const pw::Transform& m) {
      return std::tuple{tiling, index, std::array<float, 6>{m.a, m.b, m.c, m.d, m.e, m.f}};
    };
    if (server.kind == svg::Server::Kind::Gradient) {
      const svg::Gradient& g = tree.gradients[server.index];
      pw::ShadingId sh = document.add_shading(gradient_shading(g, alpha, box));
      pw::Transform m = to_writer(rel.then(g.transform));
      auto [it, fresh] = made.try_emplace(key(false, sh.index, m), pw::PatternId{});
      if (fresh) it->second = document.add_shading_pattern(sh, m);
      return std::optional<pw::PatternId>(it->second);
    }
    const svg::Pattern& p = tree.patterns[server.index];
    if (depth >= kMaxDrawDepth) return std::optional<pw::PatternId>();
    std::array<float, 4> cell{0, 0, static_cast<float>(p.width), static_cast<float>(p.height)};
    pw::Transform m = to_writer(on_lattice(rel.then(p.transform), p.width, p.height));
    // Keyed by the content, not the server: box-unit patterns on boxes of one size that sit on
    // one lattice are one tiling.
    if (auto it = made.find(key(true, p.group, m)); it != made.end()) return std::optional<pw::PatternId>(it->second);
    if (auto drawn = cells.find({p.group, cell[2], cell[3]}); drawn != cells.end()) {
      pw::PatternId copy = document.add_tiling_copy(drawn->second, m);
      made.emplace(key(true, p.group, m), copy);
      return std::optional<pw::PatternId>(copy);
    }
    pw::PatternId id = document.add_tiling(cell, cell[2], cell[3], m);
    made.emplace(key(true, p.group, m), id);
    pw::Surface surface = document.pattern_surface(id);
    depth++;
    SourceResult<void> drawn = group(p.group, surface, cell);
    depth--;
    surface.finish();
    // Only a finished cell is copied.
    cells.emplace(std::tuple{p.group, cell[2], cell[3]}, id);
    RUNEL_TRY(std::move(drawn));
    return std::optional<pw::PatternId>(id);
  }

  // A fill whose gradient has stop opacities, drawn in the gradient's own space under a mask
  // there: in box units every box of the same gradient shares the one mask.
  void faded_fill(std::vector<svg::Segment> segments, const pw::Fill& fill, const svg::Gradient& g,
                  const svg::Affine& inv, const std::array<double, 4>& box, pw::Surface& surface) {
    svg::map_segments(segments, inv);
    std::array<double, 4> b = segments_box(segments);
    std::array<float, 4> area{static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]),
                              static_cast<float>(b[3])};
    pw::ShadingId grey = document.add_shading(gradient_shading(g, true, box));
    auto [it, fresh] = fade_masks.try_emplace(std::tuple{grey.index, area}, pw::FormId{});
    if (fresh) {
      it->second = document.add_form(area, true);
      pw::Surface ms = document.form_surface(it->second);
      pw::PathBuilder whole;
      whole.rect(area[0], area[1], area[2] - area[0], area[3] - area[1]);
      ms.fill_shading(std::move(whole).finish(), pw::FillRule::NonZero, grey, pw::Transform{});
      ms.finish();
    }
    pw::PathBuilder pb;
    add_svg_segments(pb, segments);
    surface.push_transform(to_writer(g.transform));
    surface.push_soft_mask(it->second, true);
    pw::ShadingId sh = document.add_shading(gradient_shading(g, false, box));
    surface.fill_shading(std::move(pb).finish(), fill.rule, sh, pw::Transform{}, fill.opacity);
    surface.pop();
    surface.pop();
  }

  SourceResult<void> path(const svg::Path& path, pw::Surface& surface, const svg::Affine& rel) {
    pw::PathBuilder b;
    add_svg_segments(b, path.segments);
    pw::Path p = std::move(b).finish();
    if (p.is_empty()) return {};
    std::array<double, 4> box = segments_box(path.segments);
    std::optional<pw::Fill> fill;
    std::optional<pw::PatternId> fill_pattern, stroke_pattern;
    // A gradient fill is its shading painted inside the path: no pattern object per element.
    const svg::Gradient* fill_gradient = nullptr;
    bool fill_alpha = false, stroke_alpha = false;
    if (path.fill) {
      fill = pw::Fill{svg_rgb(path.fill->color), path.fill->opacity,
                      path.fill->even_odd ? pw::FillRule::EvenOdd : pw::FillRule::NonZero};
      if (path.fill->server && path.fill->server->kind == svg::Server::Kind::Gradient) {
        fill_gradient = &tree.gradients[path.fill->server->index];
        fill_alpha = gradient_has_alpha(*fill_gradient);
      } else if (path.fill->server) {
        fill_pattern = RUNEL_TRY(server(*path.fill->server, rel, false, box));
        if (!fill_pattern) fill.reset();
      }
    }
    std::optional<pw::Stroke> stroke;
    if (path.stroke) {
      stroke = svg_stroke(*path.stroke);
      if (path.stroke->server) {
        stroke_pattern = RUNEL_TRY(server(*path.stroke->server, rel, false, box));
        if (!stroke_pattern) stroke.reset();
        stroke_alpha = stroke && path.stroke->server->kind == svg::Server::Kind::Gradient &&
                       gradient_has_alpha(tree.gradients[path.stroke->server->index]);
      }
    }
    // Stop opacities: a soft mask of the same drawing in grey, the opacities as levels.
    bool masked = fill_alpha || stroke_alpha;
    if (masked && !stroke) {
      bool ok = false;
      svg::Affine inv = inverse(fill_gradient->transform, ok);
      if (ok) {
        faded_fill(path.segments, *fill, *fill_gradient, inv, box, surface);
        return {};
      }
    }
    if (masked) {
      std::array<float, 4> area{static_cast<float>(box[0]), static_cast<float>(box[1]), static_cast<float>(box[2]),
                                static_cast<float>(box[3])};
      if (stroke) {
        float w = stroke->width * std::max(1.0f, stroke->miter_limit);
        area = {area[0] - w, area[1] - w, area[2] + w, area[3] + w};
      }
      pw::FormId form = document.add_form(area, true);
      pw::Surface ms = document.form_surface(form);
      auto white = pw::Color::from(pw::ProcessColor{pw::ProcessColor::Space::Gray, {255, 0, 0, 0}});
      std::optional<pw::Fill> mf;
      if (fill) {
        if (fill_alpha) {
          pw::ShadingId grey = document.add_shading(gradient_shading(*fill_gradient, true, box));
          ms.fill_shading(p, fill->rule, grey, to_writer(fill_gradient->transform));
        } else {
          mf = pw::Fill{white, 1, fill->rule};
        }
      }
      std::optional<pw::Stroke> mst;
      std::optional<pw::PatternId> msp;
      if (stroke) {
        mst = *stroke;
        mst->paint = white;
        mst->opacity = 1;
        if (stroke_alpha) msp = RUNEL_TRY(server(*path.stroke->server, svg::Affine{}, true, box));
      }
      ms.set_fill(mf);
      ms.set_stroke(mst, msp);
      ms.draw_path(p);
      ms.finish();
      surface.push_soft_mask(form, true);
    }
    if (fill && fill_gradient) {
      pw::ShadingId sh = document.add_shading(gradient_shading(*fill_gradient, false, box));
      surface.fill_shading(p, fill->rule, sh, to_writer(fill_gradient->transform), fill->opacity);
      fill.reset();
    }
    surface.set_fill(fill, fill_pattern);
    surface.set_stroke(stroke, stroke_pattern);
    surface.draw_path(p);
    surface.set_fill(std::nullopt);
    surface.set_stroke(std::nullopt);
    if (masked) surface.pop();
    return {};
  }

  // The group's content with its filter, as an image with alpha over the filter's region.
  SourceResult<void> filtered(uint32_t id, pw::Surface& surface) {
    std::optional<svg::Rgba> raster = svg::render_filtered(tree, id, kFilterScale);
    if (!raster) return {};
    const svg::Filter& filter = tree.filters[*tree.groups[id].filter];
    RgbaSource source(*raster);
    Result<pw::ImageRef, std::string> image = pw::image_from_source(source, true);
    if (image.is_err()) return {};
    surface.push_transform(pw::Transform{1, 0, 0, 1, static_cast<float>(filter.x), static_cast<float>(filter.y)});
    surface.draw_image(image.value(), static_cast<float>(filter.width), static_cast<float>(filter.height));
    surface.pop();
    return {};
  }

  // The group `root`, its transform, clip, mask and opacity applied, into `surface`, whose base
  // space sees `box`.
  SourceResult<void> group(uint32_t root, pw::Surface& base, const std::array<float, 4>& box) {
    // Depth first with an explicit stack: deep documents do not use up the thread's stack. Each
    // frame draws into its surface: the base's or its transparency group's.
    struct Frame {
      uint32_t group;
      size_t surface;
      size_t next = 0;
      size_t pushes = 0;
      bool own_surface = false;
      svg::Affine ctm;  // from the group's space to the base's
      svg::Affine rel;  // from the group's space to its surface's base
    };
    std::deque<pw::Surface> owned;
    std::vector<pw::Surface*> surfaces{&base};
    std::vector<Frame> stack;
    std::optional<Diagnostics> failure;
    auto enter = [&](uint32_t id, size_t parent_surface, const svg::Affine& outer, const svg::Affine& outer_rel) {
      const svg::Group& g = tree.groups[id];
      Frame f{id, parent_surface, 0, 0, false, outer.then(g.transform), outer_rel.then(g.transform)};
      pw::Surface& s = *surfaces[parent_surface];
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
      std::optional<std::array<float, 4>> seen = local_box(f.ctm, box);
      if (g.mask) {
        const svg::Mask& m = tree.masks[*g.mask];
        // What the mask does not draw is hidden, as is everything past the depth.
        pw::FormId form = document.add_form(seen.value_or(std::array<float, 4>{0, 0, 0, 0}), true);
        pw::Surface ms = document.form_surface(form);
        if (seen && !m.alpha) {
          // The backdrop a luminosity mask starts from, painted: some readers take an empty mask
          // for none.
          pw::PathBuilder b;
          b.rect((*seen)[0], (*seen)[1], (*seen)[2] - (*seen)[0], (*seen)[3] - (*seen)[1]);
          ms.set_fill(pw::Fill{pw::Color::from(pw::ProcessColor{pw::ProcessColor::Space::Gray, {0, 0, 0, 0}}), 1,
                               pw::FillRule::NonZero});
          ms.draw_path(std::move(b).finish());
          ms.set_fill(std::nullopt);
        }
        if (seen && depth < kMaxDrawDepth) {
          depth++;
          SourceResult<void> drawn = group(m.group, ms, *seen);
          depth--;
          if (drawn.is_err()) failure = drawn.release_error();
        }
        ms.finish();
        s.push_soft_mask(form, !m.alpha);
        f.pushes++;
      }
      if (g.opacity < 1) {
        // The group's box is the base's, seen from the group's space.
        pw::FormId form;
        if (seen) {
          form = document.add_form(*seen, true);
          s.draw_form(form, g.opacity);
        }
        // The form is placed before its content is drawn, so the transform and clip end here.
        for (size_t i = 0; i < f.pushes; i++) s.pop();
        f.pushes = 0;
        if (!seen) return;
        owned.push_back(document.form_surface(form));
        surfaces.push_back(&owned.back());
        f.surface = surfaces.size() - 1;
        f.own_surface = true;
        f.rel = svg::Affine{};
      }
      if (g.filter) {
        // The filtered content stands as one image over the filter's region; nothing past it.
        f.next = g.children.size();
        SourceResult<void> drawn = filtered(id, *surfaces[f.surface]);
        if (drawn.is_err()) failure = drawn.release_error();
      }
      stack.push_back(f);
    };
    enter(root, 0, svg::Affine{}, svg::Affine{});
    while (!stack.empty()) {
      Frame& f = stack.back();
      const svg::Group& g = tree.groups[f.group];
      pw::Surface& surface = *surfaces[f.surface];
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
          svg::Affine ctm = f.ctm, rel = f.rel;
          enter(child.index, s, ctm, rel);
          break;
        }
        case svg::NodeRef::Kind::Path: {
          SourceResult<void> drawn = path(tree.paths[child.index], surface, f.rel);
          if (drawn.is_err()) failure = drawn.release_error();
          break;
        }
        case svg::NodeRef::Kind::Text: {
          // Text paints its servers through patterns, in box units over the whole text's box.
          const svg::TextRun& run = tree.texts[child.index];
          std::optional<pw::PatternId> pattern, stroke_pattern;
          if (run.fill && run.fill->server) {
            SourceResult<std::optional<pw::PatternId>> made =
                server(*run.fill->server, f.rel, false, std::array<double, 4>{0, 0, -1, -1});
            if (made.is_err()) {
              failure = made.release_error();
              break;
            }
            pattern = made.value();
          }
          if (run.stroke && run.stroke->server) {
            SourceResult<std::optional<pw::PatternId>> made =
                server(*run.stroke->server, f.rel, false, std::array<double, 4>{0, 0, -1, -1});
            if (made.is_err()) {
              failure = made.release_error();
              break;
            }
            stroke_pattern = made.value();
          }
          SourceResult<void> drawn = draw_svg_text(ec, run, surface, span, pattern, stroke_pattern);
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
    if (failure) return Err(std::move(*failure));
    return {};
  }
};

// The tree into a new form of the document, over the image's own box.
SourceResult<pw::FormId> svg_form(ExportContext& ec, const svg::Tree& tree, double width, double height,
                                  pw::Document& document, Span span) {
  std::array<float, 4> box{0, 0, static_cast<float>(width), static_cast<float>(height)};
  pw::FormId root = document.add_form(box, false);
  pw::Surface surface = document.form_surface(root);
  SvgDrawer drawer{ec, tree, document, span, 0, {}, {}, {}};
  SourceResult<void> drawn = drawer.group(0, surface, box);
  surface.finish();
  RUNEL_TRY(std::move(drawn));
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
