// Filtered groups: cairo draws the content in device pixels (its 24.8 fixed point wants them),
// and the primitives work on premultiplied floats.
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "runel/library/visualize/cairo_api.h"
#include "runel/library/visualize/svg_raster.h"
#include "runel/library/visualize/svg_tree.h"

namespace runel::svg {

namespace {

// Premultiplied RGBA, four floats a pixel.
struct Pixels {
  // A row-major raster of `w` by `h` pixels. Primitives combine rasters index by index, so two
  // inputs must have the same size; a 0 by 0 one, whose `p` is empty, marks a result that has been
  // freed.
  int w = 0, h = 0;
  std::vector<float> p;
  Pixels(int w_, int h_) : w(w_), h(h_), p(static_cast<size_t>(w_) * h_ * 4, 0.0f) {}
  float* at(int x, int y) { return &p[(static_cast<size_t>(y) * w + x) * 4]; }
};

// Appends to the current path without starting a new one, so several paths can be gathered into
// one shape, as clipping does. A caller that wants only these segments calls new_path first.
void add_path(cairo_t* cr, const std::vector<Segment>& segs) {
  for (const Segment& s : segs) {
    switch (s.kind) {
      case Segment::Kind::Move: cairo().move_to(cr, s.x, s.y); break;
      case Segment::Kind::Line: cairo().line_to(cr, s.x, s.y); break;
      case Segment::Kind::Cubic: cairo().curve_to(cr, s.x1, s.y1, s.x2, s.y2, s.x, s.y); break;
      case Segment::Kind::Close: cairo().close_path(cr); break;
    }
  }
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;
using ContextPtr = std::unique_ptr<cairo_t, void (*)(cairo_t*)>;

// On failure cairo hands back a surface in an error state, not null, so callers test
// surface_status before they touch the pixels.
SurfacePtr new_surface(cairo_format_t format, int w, int h) {
  return SurfacePtr(cairo().image_surface_create(format, w, h), cairo().surface_destroy);
}

cairo_matrix_t matrix_of(const Affine& m) { return {m.a, m.b, m.c, m.d, m.e, m.f}; }

// Pixels per user unit along the current transform's axes.
std::pair<double, double> device_scale(cairo_t* cr, const Affine& extra = {}) {
  // The lengths of the images of the two unit vectors, which stay right under rotation: a quarter
  // turn at scale 2 has a = 0 and b = 2, and hypot gives 2 where `a` alone would give 0.
  cairo_matrix_t c;
  cairo().get_matrix(cr, &c);
  Affine m = Affine{c.xx, c.yx, c.xy, c.yy, c.x0, c.y0}.then(extra);
  return {std::hypot(m.a, m.b), std::hypot(m.c, m.d)};
}

// A surface of straight RGBA samples, premultiplied as cairo keeps them.
SurfacePtr surface_of(const Rgba& img) {
  SurfacePtr s = new_surface(CAIRO_FORMAT_ARGB32, static_cast<int>(img.width), static_cast<int>(img.height));
  // A surface in error has no pixel data to write; it is returned as it is and the caller's own
  // status test stops the drawing.
  if (cairo().surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
  unsigned char* data = cairo().image_surface_get_data(s.get());
  int stride = cairo().image_surface_get_stride(s.get());
  for (uint32_t y = 0; y < img.height; y++)
    for (uint32_t x = 0; x < img.width; x++) {
      const uint8_t* px = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
      uint32_t a = px[3];
      // Integer division with rounding. For c = 200 and a = 128, (25600 + 127) / 255 = 100. A full
      // 255 gives exactly `a`, so no colour passes its alpha, which premultiplied ARGB32 requires.
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      *reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4) =
          a << 24 | pre(px[0]) << 16 | pre(px[1]) << 8 | pre(px[2]);
    }
  // The pixels were written behind cairo's back; without this call it may go on using what it had
  // cached for the surface.
  cairo().surface_mark_dirty(s.get());
  return s;
}

SurfacePtr surface_of(const PixelBuffer& buf) {
  SurfacePtr s = new_surface(CAIRO_FORMAT_ARGB32, static_cast<int>(buf.width()), static_cast<int>(buf.height()));
  if (cairo().surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return s;
  unsigned char* data = cairo().image_surface_get_data(s.get());
  int stride = cairo().image_surface_get_stride(s.get());
  uint32_t channels = pixel_layout_channels(buf.layout());
  bool alpha = pixel_layout_has_alpha(buf.layout());
  // One channel besides alpha means grey, and channel 0 is then read for red, green and blue
  // alike. Otherwise the first three channels are taken as the colours, with alpha in the last.
  bool grey = channels - (alpha ? 1 : 0) == 1;
  for (uint32_t y = 0; y < buf.height(); y++)
    for (uint32_t x = 0; x < buf.width(); x++) {
      float a = alpha ? std::clamp(buf.sample(x, y, channels - 1), 0.0f, 1.0f) : 1.0f;
      auto channel = [&](uint32_t c) {
        // Multiplied by the unrounded alpha and rounded once, the same way as alpha itself, so the
        // stored colour cannot come out above the stored alpha.
        float v = std::clamp(buf.sample(x, y, grey ? 0 : c), 0.0f, 1.0f) * a;
        return static_cast<uint32_t>(v * 255 + 0.5f);
      };
      *reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4) =
          static_cast<uint32_t>(a * 255 + 0.5f) << 24 | channel(0) << 16 | channel(1) << 8 | channel(2);
    }
  cairo().surface_mark_dirty(s.get());
  return s;
}

// Glyph outlines straight into cairo's path, in the space set for the glyph (font units, y up).
hb_draw_funcs_t* cairo_draw_funcs() {
  // Built on the first call and kept for the life of the program; the initialisation of a
  // function's static is itself thread-safe. The context to draw in arrives as the draw data of
  // each call, so the table holds no state of its own.
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(
        f,
        [](hb_draw_funcs_t*, void* cr, hb_draw_state_t*, float x, float y, void*) {
          cairo().move_to(static_cast<cairo_t*>(cr), x, y);
        },
        nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(
        f,
        [](hb_draw_funcs_t*, void* cr, hb_draw_state_t*, float x, float y, void*) {
          cairo().line_to(static_cast<cairo_t*>(cr), x, y);
        },
        nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(
        f,
        [](hb_draw_funcs_t*, void* cr, hb_draw_state_t* st, float x1, float y1, float x, float y, void*) {
          // The quadratic raised to a cubic from the pen's position.
          float x0 = st->current_x, y0 = st->current_y;
          // Each control point lies two thirds of the way from an end to the quadratic's control
          // point. From 0 through 3 to 6 this gives control points 2 and 4.
          cairo().curve_to(static_cast<cairo_t*>(cr), x0 + 2.0 / 3 * (x1 - x0), y0 + 2.0 / 3 * (y1 - y0),
                           x + 2.0 / 3 * (x1 - x), y + 2.0 / 3 * (y1 - y), x, y);
        },
        nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(
        f,
        [](hb_draw_funcs_t*, void* cr, hb_draw_state_t*, float x1, float y1, float x2, float y2, float x, float y, void*) {
          cairo().curve_to(static_cast<cairo_t*>(cr), x1, y1, x2, y2, x, y);
        },
        nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(
        f, [](hb_draw_funcs_t*, void* cr, hb_draw_state_t*, void*) { cairo().close_path(static_cast<cairo_t*>(cr)); },
        nullptr, nullptr);
    // The table is shared by all text drawing, so it is locked against later changes.
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

// Declared ahead because the two recurse into each other: Painter calls this for a filtered child,
// and this uses a Painter to draw the filter's input.
std::optional<Rgba> filter_pixels(const Tree& tree, uint32_t group, double scale, int depth);

// Masks, patterns and filters drawn inside one another stop at this depth: deeper ones draw
// nothing.
constexpr int kMaxPaintDepth = 16;
// A pattern's tile is drawn once at the device size, at most this many pixels a side.
constexpr double kMaxTileSide = 2048;

// Draws a group's content into a cairo context whose device space is `width` × `height` pixels
// (where masks are drawn).
struct Painter {
  const Tree& tree;
  // How many masks, tiles and filters enclose this drawing. Each nested Painter gets one more,
  // which ends content that refers back to itself.
  int depth;
  // The size of the target in pixels. Mask surfaces are made this large so that they line up with
  // it pixel for pixel.
  int width, height;

  // The group itself: its transform and clip, then its children.
  void whole(cairo_t* cr, uint32_t id) {
    // The group's own opacity, mask and filter are not looked at here; `children` applies those,
    // and only to the groups it meets below its root.
    const Group& g = tree.groups[id];
    cairo().save(cr);
    cairo_matrix_t m = matrix_of(g.transform);
    cairo().transform(cr, &m);
    // Comes after the transform, since the clip's paths are measured in the group's own space. The
    // caller's restore is what lifts the clip again.
    clip(cr, g);
    children(cr, id);
    cairo().restore(cr);
  }

  void clip(cairo_t* cr, const Group& g) {
    if (!g.clip) return;
    const Clip& clip = tree.clips[*g.clip];
    // The save and restore enclose only the clip's own transform. Cairo's path is not part of the
    // saved state, so the outline survives the restore while the matrix goes back.
    cairo().save(cr);
    cairo_matrix_t cm = matrix_of(clip.transform);
    cairo().transform(cr, &cm);
    cairo().new_path(cr);
    for (const Path& p : clip.paths) add_path(cr, p.segments);
    cairo().restore(cr);
    cairo().set_fill_rule(cr, clip.even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Intersects with the clip already in force and consumes the path. A clip without any paths
    // leaves an empty region, so nothing of the group shows.
    cairo().clip(cr);
  }

  // The group's children, depth first with an explicit stack: nesting may be deep.
  void children(cairo_t* cr, uint32_t root) {
    // One open group: the next child to draw, and whether a cairo group was pushed for it and must
    // be composited when its children are done.
    struct Frame {
      uint32_t group;
      size_t next = 0;
      bool pushed = false;  // opacity or a mask
    };
    std::vector<Frame> stack{{root}};
    while (!stack.empty()) {
      // This reference points into the vector and dies with the next push or pop, so `f` is read
      // only before them. `g` points into the tree and stays valid.
      Frame& f = stack.back();
      const Group& g = tree.groups[f.group];
      if (f.next == g.children.size()) {
        // The root had no save of its own when it was put on the stack, so it gets no restore;
        // each deeper frame owes exactly one.
        bool nested = stack.size() > 1;
        // Must precede the restore: the pushed cairo group lies inside the child's save, and a
        // mask is drawn with the matrix still in force here.
        if (f.pushed) finish(cr, g);
        stack.pop_back();
        if (nested) cairo().restore(cr);
        continue;
      }
      NodeRef r = g.children[f.next++];
      switch (r.kind) {
        case NodeRef::Kind::Path: path(cr, tree.paths[r.index]); continue;
        case NodeRef::Kind::Image: image(cr, tree.images[r.index]); continue;
        case NodeRef::Kind::Text: text(cr, tree.texts[r.index]); continue;
        case NodeRef::Kind::Group: break;
      }
      const Group& c = tree.groups[r.index];
      // Written as a negation so that NaN is skipped along with zero and negative opacity. It
      // comes before the save, so there is nothing to undo.
      if (!(c.opacity > 0)) continue;
      cairo().save(cr);
      cairo_matrix_t m = matrix_of(c.transform);
      cairo().transform(cr, &m);
      // Clipping before the group is pushed lets the clip also bound the compositing in `finish`.
      clip(cr, c);
      // Opacity and masks act on the finished picture of the group, not on each shape: two
      // overlapping shapes at opacity 0.5 must not show through one another. A group with neither
      // is drawn directly.
      bool pushed = c.opacity < 1 || c.mask;
      if (pushed) cairo().push_group(cr);
      if (c.filter) {
        // Its filtered content as one raster; nothing of its children besides.
        filtered(cr, r.index);
        // No frame is pushed for a filtered group, so its compositing and restore happen at once.
        // The filter's result goes through the mask and opacity like ordinary content.
        if (pushed) finish(cr, c);
        cairo().restore(cr);
        continue;
      }
      // The save made above stays open until this frame is popped, so the children inherit the
      // transform and clip.
      stack.push_back({r.index, 0, pushed});
    }
  }

  // Composites the group pushed for `g` through its mask and opacity.
  void finish(cairo_t* cr, const Group& g) {
    // Makes the pushed drawing the source and brings back the state from before the push, so the
    // matrix is again the one of the group itself.
    cairo().pop_group_to_source(cr);
    if (!g.mask) {
      cairo().paint_with_alpha(cr, g.opacity);
      return;
    }
    // The opacity is folded into the mask, so one masked paint applies both.
    SurfacePtr alpha = mask_alpha(cr, tree.masks[*g.mask], g.opacity);
    cairo().save(cr);
    // The mask surface is already in device pixels and must not be transformed a second time.
    cairo().identity_matrix(cr);
    cairo().mask_surface(cr, alpha.get(), 0, 0);
    cairo().restore(cr);
  }

  // The mask's luminance (or alpha) times the opacity, in device pixels.
  SurfacePtr mask_alpha(cairo_t* cr, const Mask& mask, double opacity) {
    // A new image surface starts out all zero. Returning it early, past the depth limit or when
    // the second surface fails, therefore masks the content out entirely.
    SurfacePtr out = new_surface(CAIRO_FORMAT_A8, width, height);
    if (depth >= kMaxPaintDepth || cairo().surface_status(out.get()) != CAIRO_STATUS_SUCCESS) return out;
    SurfacePtr drawn = new_surface(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo().surface_status(drawn.get()) != CAIRO_STATUS_SUCCESS) return out;
    {
      ContextPtr mc(cairo().create(drawn.get()), cairo().destroy);
      cairo_matrix_t ctm;
      // The mask's content is drawn under the caller's current matrix, so it falls on the same
      // device pixels as the content it masks.
      cairo().get_matrix(cr, &ctm);
      cairo().set_matrix(mc.get(), &ctm);
      Painter{tree, depth + 1, width, height}.whole(mc.get(), mask.group);
    }
    // Pending drawing has to reach the memory before the pixels are read directly.
    cairo().surface_flush(drawn.get());
    const unsigned char* in = cairo().image_surface_get_data(drawn.get());
    unsigned char* dst = cairo().image_surface_get_data(out.get());
    int in_stride = cairo().image_surface_get_stride(drawn.get());
    int out_stride = cairo().image_surface_get_stride(out.get());
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        uint32_t v = *reinterpret_cast<const uint32_t*>(in + static_cast<size_t>(y) * in_stride + static_cast<size_t>(x) * 4);
        // Premultiplied, so the luminance already carries the mask's own alpha.
        double m = mask.alpha ? (v >> 24) / 255.0
                              : (0.2125 * ((v >> 16) & 0xFF) + 0.7154 * ((v >> 8) & 0xFF) + 0.0721 * (v & 0xFF)) / 255.0;
        // For an opaque grey of 128 the weights add up to 1, so m = 128 / 255; at opacity 0.5 the
        // stored byte is 64.
        dst[static_cast<size_t>(y) * out_stride + x] = static_cast<unsigned char>(std::clamp(m * opacity, 0.0, 1.0) * 255 + 0.5);
      }
    cairo().surface_mark_dirty(out.get());
    return out;
  }

  void filtered(cairo_t* cr, uint32_t id) {
    if (depth >= kMaxPaintDepth) return;
    // The raster has one scale for both axes. Taking the larger keeps the detail of the axis that
    // is stretched more.
    auto [sx, sy] = device_scale(cr);
    std::optional<Rgba> pixels = filter_pixels(tree, id, std::max(sx, sy), depth + 1);
    if (!pixels) return;
    // Both indices are known to be good here, since filter_pixels returns nothing for a group
    // without a filter.
    const Filter& filter = tree.filters[*tree.groups[id].filter];
    SurfacePtr s = surface_of(*pixels);
    if (cairo().surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo().save(cr);
    cairo().translate(cr, filter.x, filter.y);
    // Uses the raster's real size, not the scale asked for, because the size was rounded up and
    // may have been capped. A region 10 units wide in 15 pixels gets 10 / 15 of a unit per pixel
    // and still fills exactly its place.
    cairo().scale(cr, filter.width / pixels->width, filter.height / pixels->height);
    cairo().set_source_surface(cr, s.get(), 0, 0);
    cairo().paint(cr);
    cairo().restore(cr);
  }

  void image(cairo_t* cr, const Image& im) {
    const PixelBuffer& buf = *im.raster.pixels();
    // Empty buffers and sizes that are zero, negative or NaN draw nothing; past this test the
    // divisions below are sound.
    if (buf.width() == 0 || buf.height() == 0 || !(im.width > 0) || !(im.height > 0)) return;
    SurfacePtr s = surface_of(buf);
    if (cairo().surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return;
    cairo().save(cr);
    cairo().translate(cr, im.x, im.y);
    // The two axes are scaled independently: the buffer is stretched to the given width and height
    // without regard to its proportions.
    cairo().scale(cr, im.width / buf.width(), im.height / buf.height());
    cairo().set_source_surface(cr, s.get(), 0, 0);
    cairo().rectangle(cr, 0, 0, buf.width(), buf.height());
    cairo().fill(cr);
    cairo().restore(cr);
  }

  void text(cairo_t* cr, const TextRun& run) {
    if ((!run.fill && !run.stroke) || run.glyphs.empty()) return;
    // A new HarfBuzz font has the face's units per em as its scale, so outlines arrive in font
    // units and `k` alone brings them to the run's size.
    std::unique_ptr<hb_font_t, void (*)(hb_font_t*)> font(hb_font_create(run.font.ttf()), hb_font_destroy);
    unsigned upem = hb_face_get_upem(run.font.ttf());
    if (upem == 0) return;
    double k = run.size / upem;
    // Gathers all glyphs into one path, so the run is painted in a single operation. It is called
    // separately for fill and stroke because painting consumes the path.
    auto outlines = [&] {
      cairo().new_path(cr);
      for (const Glyph& g : run.glyphs) {
        cairo().save(cr);
        cairo().translate(cr, g.x, g.y);
        // The negative y scale turns the font's upward axis into the drawing's downward one. At
        // size 12 with 1000 units per em, k = 0.012, and a point 700 units up lands 8.4 above the
        // glyph's origin.
        cairo().scale(cr, k, -k);
        hb_font_get_glyph_shape(font.get(), g.id, cairo_draw_funcs(), cr);
        // Puts back the matrix for the next glyph; the outline already added stays in the path.
        cairo().restore(cr);
      }
    };
    if (run.fill) {
      outlines();
      cairo().set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      paint(cr, run.fill->color, run.fill->opacity, run.fill->server, cairo().fill);
    }
    if (run.stroke) {
      outlines();
      stroke(cr, *run.stroke);
    }
  }

  void path(cairo_t* cr, const Path& path) {
    // The fill goes first, so the stroke lies on top of it.
    if (path.fill) {
      cairo().new_path(cr);
      add_path(cr, path.segments);
      cairo().set_fill_rule(cr, path.fill->even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      paint(cr, path.fill->color, path.fill->opacity, path.fill->server, cairo().fill);
    }
    if (path.stroke) {
      // Built again because the fill has used up the path.
      cairo().new_path(cr);
      add_path(cr, path.segments);
      stroke(cr, *path.stroke);
    }
  }

  // Strokes the current path, which the user space of `cr` measures.
  void stroke(cairo_t* cr, const Stroke& s) {
    // Cairo applies the current matrix to the pen when it strokes, so the width and dashes are in
    // user units and scale with the shape.
    cairo().set_line_width(cr, s.width);
    // Cap and join are plain codes: 1 and 2 select the variants named here and any other value
    // falls back to butt or miter.
    cairo().set_line_cap(cr, s.cap == 1 ? CAIRO_LINE_CAP_ROUND : s.cap == 2 ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    cairo().set_line_join(cr, s.join == 1 ? CAIRO_LINE_JOIN_ROUND : s.join == 2 ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
    cairo().set_miter_limit(cr, s.miter_limit);
    // With a count of zero cairo turns dashing off, so a dash pattern from an earlier stroke does
    // not carry over.
    cairo().set_dash(cr, s.dash.data(), static_cast<int>(s.dash.size()), s.dash_offset);
    paint(cr, s.color, s.opacity, s.server, cairo().stroke);
  }

  // Fills or strokes the current path with a colour, a gradient or a pattern.
  void paint(cairo_t* cr, Rgb color, float opacity, const std::optional<Server>& server, void (*op)(cairo_t*)) {
    // `op` is cairo's fill or stroke, and either one consumes the current path. The caller has set
    // the fill rule or line style beforehand.
    if (!server) {
      cairo().set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, opacity);
      op(cr);
      return;
    }
    std::unique_ptr<cairo_pattern_t, void (*)(cairo_pattern_t*)> pat(
        server->kind == Server::Kind::Gradient ? gradient(tree.gradients[server->index], opacity)
                                               : tile(cr, tree.patterns[server->index]),
        cairo().pattern_destroy);
    // A gradient or tile that cannot be made paints nothing. The path is dropped so that it does
    // not join the next shape's.
    if (!pat) {
      cairo().new_path(cr);
      return;
    }
    cairo().set_source(cr, pat.get());
    // A tile carries no opacity of its own: the painted shape fades as a group.
    bool fade = server->kind == Server::Kind::Pattern && opacity < 1;
    // A gradient has already multiplied the opacity into its stops, so only tiles need this detour
    // through a group.
    if (fade) {
      // The current path outlives the push, so `op` still finds the shape inside the group; the
      // source is set anew for the group's state.
      cairo().push_group(cr);
      cairo().set_source(cr, pat.get());
    }
    op(cr);
    if (fade) {
      cairo().pop_group_to_source(cr);
      cairo().paint_with_alpha(cr, opacity);
    }
  }

  cairo_pattern_t* gradient(const Gradient& g, float opacity) {
    cairo_matrix_t m = matrix_of(g.transform);
    // Cairo wants the map from user space to pattern space, the inverse of the gradient's
    // transform. One that cannot be inverted, such as a scale of zero, yields null and the shape
    // is left unpainted.
    if (cairo().matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return nullptr;
    // For a radial gradient the coordinates hold the end circle first (0 to 2: centre and radius)
    // and the start circle after it (3 to 5), while cairo takes the start circle first.
    cairo_pattern_t* pat =
        g.kind == Gradient::Kind::Linear
            ? cairo().pattern_create_linear(g.coords[0], g.coords[1], g.coords[2], g.coords[3])
            : cairo().pattern_create_radial(g.coords[3], g.coords[4], g.coords[5], g.coords[0], g.coords[1],
                                            g.coords[2]);
    for (const GradientStop& s : g.stops)
      cairo().pattern_add_color_stop_rgba(pat, s.offset, s.color.r / 255.0, s.color.g / 255.0, s.color.b / 255.0,
                                          s.opacity * opacity);
    // Decides the colour beyond the first and last stops: mirrored, repeated, or the end colour
    // carried on.
    cairo().pattern_set_extend(pat, g.spread == Gradient::Spread::Reflect  ? CAIRO_EXTEND_REFLECT
                                  : g.spread == Gradient::Spread::Repeat ? CAIRO_EXTEND_REPEAT
                                                                         : CAIRO_EXTEND_PAD);
    cairo().pattern_set_matrix(pat, &m);
    return pat;
  }

  // The pattern's tile drawn once at the size it takes on the device, repeated.
  cairo_pattern_t* tile(cairo_t* cr, const Pattern& p) {
    // Counts as one level of nesting, so a pattern whose content is painted with the same pattern
    // comes to an end.
    if (depth >= kMaxPaintDepth || !(p.width > 0) || !(p.height > 0)) return nullptr;
    auto [sx, sy] = device_scale(cr, p.transform);
    // Rounded up to whole pixels: 10 units at 1.25 pixels each are 12.5, so the tile gets 13. Very
    // large tiles are capped and stretched when painted.
    double tw = std::clamp(std::ceil(p.width * sx), 1.0, kMaxTileSide);
    double th = std::clamp(std::ceil(p.height * sy), 1.0, kMaxTileSide);
    // The clamp brings infinities into range but lets NaN through, and converting that to int
    // would be undefined.
    if (!std::isfinite(tw) || !std::isfinite(th)) return nullptr;
    SurfacePtr cell = new_surface(CAIRO_FORMAT_ARGB32, static_cast<int>(tw), static_cast<int>(th));
    if (cairo().surface_status(cell.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    {
      ContextPtr tc(cairo().create(cell.get()), cairo().destroy);
      // Scales by the rounded size, 13 / 10 in the example above and not 1.25, so the cell ends
      // exactly on a pixel edge and repeats without a seam.
      cairo().scale(tc.get(), tw / p.width, th / p.height);
      Painter{tree, depth + 1, static_cast<int>(tw), static_cast<int>(th)}.whole(tc.get(), p.group);
    }
    cairo().surface_flush(cell.get());
    // The pattern keeps its own reference to the surface, so `cell` may go out of scope on return.
    cairo_pattern_t* pat = cairo().pattern_create_for_surface(cell.get());
    cairo().pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
    // Pattern space maps user space to the tile's pixels.
    cairo_matrix_t m = matrix_of(p.transform.then(Affine{p.width / tw, 0, 0, p.height / th, 0, 0}));
    // Up to here `m` leads from the tile's pixels to user space: a pixel becomes p.width / tw
    // units, then the pattern's transform applies. Cairo needs the reverse. The pattern is not
    // owned by a smart pointer yet, so the failure path destroys it by hand.
    if (cairo().matrix_invert(&m) != CAIRO_STATUS_SUCCESS) {
      cairo().pattern_destroy(pat);
      return nullptr;
    }
    cairo().pattern_set_matrix(pat, &m);
    return pat;
  }
};

// Three box blurs, each a running sum, approximate the Gaussian; time does not grow with it. Each
// line is blurred three times in a buffer padded with transparent pixels, then written back.
void box_blur(Pixels& img, double sigma, bool horizontal) {
  if (!(sigma > 0)) return;
  int n = horizontal ? img.w : img.h, lines = horizontal ? img.h : img.w;
  // The box width that matches the deviation: sigma 2 gives 2 * 1.88 + 0.5 = 4.26, so 4. Capping
  // sigma first keeps the conversion to int in range.
  int d = static_cast<int>(std::floor(std::min(sigma, 1e7) * 3 * std::sqrt(2 * M_PI) / 4 + 0.5));
  // A width of 1 leaves the line as it is, which is what a sigma below about 0.8 comes to. The
  // upper bound keeps the padding in proportion to the line.
  d = std::clamp(d, 1, std::max(1, 2 * n));
  // The widest window is d + 1, and the running sum also reads the one pixel that enters after it;
  // this padding holds both at either end of the line.
  int pad = d + 1;
  std::vector<float> line(static_cast<size_t>(n + 2 * pad) * 4), out(static_cast<size_t>(n) * 4);
  for (int l = 0; l < lines; l++) {
    std::fill(line.begin(), line.end(), 0.0f);
    for (int i = 0; i < n; i++) {
      const float* px = horizontal ? img.at(i, l) : img.at(l, i);
      std::copy(px, px + 4, &line[static_cast<size_t>(pad + i) * 4]);
    }
    for (int pass = 0; pass < 3; pass++) {
      // Odd sizes centre; an even size shifts left, then right, then centres one larger.
      int size = d % 2 == 1 ? d : pass == 2 ? d + 1 : d;
      // For d = 4 the windows reach from i - 2 to i + 1, then from i - 1 to i + 2, then from i - 2
      // to i + 2. The half-pixel shifts of the first two cancel, so the blur stays centred.
      int left = d % 2 == 1 ? d / 2 : pass == 0 ? d / 2 : pass == 1 ? d / 2 - 1 : d / 2;
      float inv = 1.0f / static_cast<float>(size);
      // The window [i - left, i - left + size) in padded indices, the four channels together.
      const float* v = line.data();
      // Summed in double, since the additions and subtractions along a long line would let float
      // errors pile up.
      double sum[4] = {0, 0, 0, 0};
      for (int j = pad - left; j < pad - left + size; j++)
        for (int c = 0; c < 4; c++) sum[c] += v[static_cast<size_t>(j) * 4 + c];
      for (int i = 0; i < n; i++) {
        const float* enter = v + static_cast<size_t>(pad + i - left + size) * 4;
        const float* leave = v + static_cast<size_t>(pad + i - left) * 4;
        float* o = &out[static_cast<size_t>(i) * 4];
        for (int c = 0; c < 4; c++) {
          o[c] = static_cast<float>(sum[c]) * inv;
          // The sum is written out for pixel i first and only then moved on, so it holds the
          // window of i + 1 at the next turn.
          sum[c] += enter[c] - leave[c];
        }
      }
      // The pass's output becomes the next one's input. Only the middle is replaced: the padding
      // stays transparent, and whatever spreads past the ends is lost.
      std::copy(out.begin(), out.end(), line.begin() + static_cast<ptrdiff_t>(pad) * 4);
    }
    for (int i = 0; i < n; i++) {
      float* px = horizontal ? img.at(i, l) : img.at(l, i);
      std::copy(&out[static_cast<size_t>(i) * 4], &out[static_cast<size_t>(i) * 4] + 4, px);
    }
  }
}

// The Gaussian separates, so rows and columns are blurred one after the other. The deviations are
// in pixels, and a zero leaves its axis untouched. `img` is a copy, so the caller's raster is
// unchanged.
Pixels blurred(Pixels img, double sx, double sy) {
  box_blur(img, sx, true);
  box_blur(img, sy, false);
  return img;
}

Pixels shifted(const Pixels& img, double dx, double dy) {
  Pixels out(img.w, img.h);
  // Offsets go to whole pixels, 2.4 becoming 2, so nothing is resampled. The clamp keeps the
  // conversions and the subtraction below within int.
  int ox = static_cast<int>(std::lround(std::clamp(dx, -1e6, 1e6))), oy = static_cast<int>(std::lround(std::clamp(dy, -1e6, 1e6)));
  for (int y = 0; y < img.h; y++)
    for (int x = 0; x < img.w; x++) {
      int sx = x - ox, sy = y - oy;
      // Pixels whose origin lies outside the raster keep the transparent black `out` started with.
      if (sx < 0 || sy < 0 || sx >= img.w || sy >= img.h) continue;
      const float* s = const_cast<Pixels&>(img).at(sx, sy);
      std::copy(s, s + 4, out.at(x, y));
    }
  return out;
}

Pixels flooded(int w, int h, Rgb c, float opacity) {
  Pixels out(w, h);
  float a = std::clamp(opacity, 0.0f, 1.0f);
  for (size_t i = 0; i < out.p.size(); i += 4) {
    out.p[i] = c.r / 255.0f * a, out.p[i + 1] = c.g / 255.0f * a, out.p[i + 2] = c.b / 255.0f * a, out.p[i + 3] = a;
  }
  return out;
}

// `top` over `bottom`.
Pixels over(const Pixels& top, Pixels bottom) {
  for (size_t i = 0; i < bottom.p.size(); i += 4) {
    float a = top.p[i + 3];
    // The same formula serves alpha and premultiplied colour. With top alpha 0.25, a top value of
    // 0.1 over 0.8 gives 0.1 + 0.8 * 0.75 = 0.7.
    for (int c = 0; c < 4; c++) bottom.p[i + c] = top.p[i + c] + bottom.p[i + c] * (1 - a);
  }
  return bottom;
}

// Codes 0 to 4 are over, in, out, atop and xor; any other is the arithmetic form. Only that one
// reads `k`, which must then hold four numbers; for the rest it may be empty.
Pixels composite(const Pixels& a, const Pixels& b, uint8_t op, const std::vector<double>& k) {
  Pixels out(a.w, a.h);
  for (size_t i = 0; i < out.p.size(); i += 4) {
    float aa = a.p[i + 3], ab = b.p[i + 3];
    for (int c = 0; c < 4; c++) {
      float ca = a.p[i + c], cb = b.p[i + c], r = 0;
      switch (op) {
        case 0: r = ca + cb * (1 - aa); break;
        case 1: r = ca * ab; break;
        case 2: r = ca * (1 - ab); break;
        case 3: r = ca * ab + cb * (1 - aa); break;
        case 4: r = ca * (1 - ab) + cb * (1 - aa); break;
        default:
          r = static_cast<float>(k[0] * ca * cb + k[1] * ca + k[2] * cb + k[3]);
          // The arithmetic form can leave the range 0 to 1; the other operators cannot when their
          // inputs are within it.
          r = std::clamp(r, 0.0f, 1.0f);
      }
      out.p[i + c] = r;
    }
    // Colours never pass their alpha.
    for (int c = 0; c < 3; c++) out.p[i + c] = std::min(out.p[i + c], out.p[i + 3]);
  }
  return out;
}

// Mode 1 is multiply, 2 screen, 3 darken, 4 lighten and the rest normal, with `a` on top. The
// formulas take premultiplied colours, so no division by alpha is needed.
Pixels blend(const Pixels& a, const Pixels& b, uint8_t mode) {
  Pixels out(a.w, a.h);
  for (size_t i = 0; i < out.p.size(); i += 4) {
    float qa = a.p[i + 3], qb = b.p[i + 3];
    for (int c = 0; c < 3; c++) {
      float ca = a.p[i + c], cb = b.p[i + c], r;
      switch (mode) {
        case 1: r = (1 - qa) * cb + (1 - qb) * ca + ca * cb; break;
        case 2: r = cb + ca - ca * cb; break;
        case 3: r = std::min((1 - qa) * cb + ca, (1 - qb) * ca + cb); break;
        case 4: r = std::max((1 - qa) * cb + ca, (1 - qb) * ca + cb); break;
        default: r = ca + cb * (1 - qa);
      }
      out.p[i + c] = r;
    }
    // The same in all modes: two layers of alpha 0.5 leave 1 - 0.5 * 0.5 = 0.75.
    out.p[i + 3] = 1 - (1 - qa) * (1 - qb);
  }
  return out;
}

// Applies `f` to the straight colours of each pixel, premultiplying again after.
template <class F>
Pixels straight(Pixels img, F&& f) {
  for (size_t i = 0; i < img.p.size(); i += 4) {
    float a = img.p[i + 3];
    // A fully transparent pixel has no colour to recover and is passed on as black, which avoids
    // dividing by zero. `f` still runs on it and may make it visible.
    float v[4] = {a > 0 ? img.p[i] / a : 0, a > 0 ? img.p[i + 1] / a : 0, a > 0 ? img.p[i + 2] / a : 0, a};
    f(v);
    // `f` may change alpha too; the colours are multiplied by the new one, after both are clamped.
    float na = std::clamp(v[3], 0.0f, 1.0f);
    for (int c = 0; c < 3; c++) img.p[i + c] = std::clamp(v[c], 0.0f, 1.0f) * na;
    img.p[i + 3] = na;
  }
  return img;
}

Pixels color_matrix(const Pixels& img, const FilterPrimitive& p) {
  // Four rows of five: the weights of red, green, blue and alpha, then a constant. It starts as
  // the identity, so a case fills in only what it changes.
  double m[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  if (p.mode == 0) {
    // The matrix as given, row by row; `values` must hold at least 20 numbers here, and at least
    // one for the two cases below.
    std::copy(p.values.begin(), p.values.begin() + 20, m);
  } else if (p.mode == 1 || p.mode == 2) {
    double s = p.values[0];
    double r[9];
    if (p.mode == 1) {
      // Saturation: s = 1 gives the identity (0.213 + 0.787 = 1, 0.715 - 0.715 = 0), while s = 0
      // makes all three rows equal and so turns the picture grey.
      double t[9] = {0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s, 0.213 - 0.213 * s, 0.715 + 0.285 * s,
                     0.072 - 0.072 * s, 0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s};
      std::copy(t, t + 9, r);
    } else {
      // Hue rotation by an angle in degrees. At 0 the cosine is 1 and the sine 0, which again
      // leaves the identity.
      double a = s * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
      double t[9] = {0.213 + cs * 0.787 - sn * 0.213, 0.715 - cs * 0.715 - sn * 0.715, 0.072 - cs * 0.072 + sn * 0.928,
                     0.213 - cs * 0.213 + sn * 0.143, 0.715 + cs * 0.285 + sn * 0.140, 0.072 - cs * 0.072 - sn * 0.283,
                     0.213 - cs * 0.213 - sn * 0.787, 0.715 - cs * 0.715 + sn * 0.715, 0.072 + cs * 0.928 + sn * 0.072};
      std::copy(t, t + 9, r);
    }
    // Only the 3 by 3 colour part is replaced; alpha and the constants keep their identity values.
    for (int row = 0; row < 3; row++)
      for (int col = 0; col < 3; col++) m[row * 5 + col] = r[row * 3 + col];
  } else {
    // The luminance becomes the alpha and the colours turn black.
    double t[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.2125, 0.7154, 0.0721, 0, 0};
    std::copy(t, t + 20, m);
  }
  return straight(img, [&](float* v) {
    // A copy, because each row needs all four inputs while `v` is being overwritten.
    float in[4] = {v[0], v[1], v[2], v[3]};
    for (int row = 0; row < 4; row++)
      v[row] = static_cast<float>(m[row * 5] * in[0] + m[row * 5 + 1] * in[1] + m[row * 5 + 2] * in[2] +
                                  m[row * 5 + 3] * in[3] + m[row * 5 + 4]);
  });
}

// Maps one straight channel value. The result may leave 0 to 1; `straight`, which calls this
// through the component transfer, clamps it.
float transfer(const FilterPrimitive::Transfer& t, float c) {
  switch (t.type) {
    case 1: {
      if (t.table.empty()) return c;
      size_t n = t.table.size() - 1;
      if (n == 0) return static_cast<float>(t.table[0]);
      double pos = c * n;
      // Linear between n + 1 evenly spaced entries. For the table 0, 1, 0 and c = 0.75, pos = 1.5
      // and k = 1, giving 1 + 0.5 * (0 - 1) = 0.5. The limit n - 1 lets c = 1 land on the last
      // entry without reading past it.
      size_t k = std::min(n - 1, static_cast<size_t>(pos));
      return static_cast<float>(t.table[k] + (pos - k) * (t.table[k + 1] - t.table[k]));
    }
    case 2: {
      if (t.table.empty()) return c;
      // Steps instead of a ramp: with two entries everything from 0.5 up takes the second, and c =
      // 1, which would index one too far, is held at the last.
      size_t k = std::min(t.table.size() - 1, static_cast<size_t>(c * t.table.size()));
      return static_cast<float>(t.table[k]);
    }
    case 3: return static_cast<float>(t.slope * c + t.intercept);
    case 4: return static_cast<float>(t.amplitude * std::pow(c, t.exponent) + t.offset);
    default: return c;
  }
}

// The minimum (erode) or maximum (dilate) over a window of 2r + 1 along each line: block
// prefixes and suffixes give every window in two looks, whatever r is. Outside is transparent.
void window_extreme(std::vector<float>& line, int r, bool dilate, std::vector<float>& pre, std::vector<float>& suf) {
  // Works on the line with r transparent values at either end, m in all. In those indices the
  // window of output i runs from i to i + 2r.
  int n = static_cast<int>(line.size()), w = 2 * r + 1, m = n + 2 * r;
  auto pick = [dilate](float a, float b) { return dilate ? std::max(a, b) : std::min(a, b); };
  pre.assign(static_cast<size_t>(m), 0.0f);
  suf.assign(static_cast<size_t>(m), 0.0f);
  auto value = [&](int j) { return j < r || j >= r + n ? 0.0f : line[static_cast<size_t>(j - r)]; };
  // Running extreme from the start of each block of w values up to j.
  for (int j = 0; j < m; j++) pre[j] = j % w == 0 ? value(j) : pick(pre[j - 1], value(j));
  // The same from j to the end of its block; the last block may be short, hence the extra test for
  // the final index.
  for (int j = m - 1; j >= 0; j--) suf[j] = j % w == w - 1 || j == m - 1 ? value(j) : pick(suf[j + 1], value(j));
  // A window is as long as a block, so it touches at most two. With r = 1 and i = 1 it covers 1 to
  // 3: suf[1] holds 1 and 2, pre[3] holds 3. The line can be overwritten now since `pre` and `suf`
  // are complete.
  for (int i = 0; i < n; i++) line[static_cast<size_t>(i)] = pick(suf[static_cast<size_t>(i)], pre[static_cast<size_t>(i + 2 * r)]);
}

Pixels morphology(Pixels img, const FilterPrimitive& p, double scale) {
  // The radius in whole pixels: 1.5 units at scale 2 give 3, a window of 7. The cap keeps the
  // conversion and the padded line bounded.
  int rx = static_cast<int>(std::min<double>(kMaxFilterSide, std::round(p.x * scale)));
  int ry = static_cast<int>(std::min<double>(kMaxFilterSide, std::round(p.y * scale)));
  if (rx <= 0 && ry <= 0) return img;
  bool dilate = p.mode == 1;
  std::vector<float> line, pre, suf;
  // The extreme over a rectangle is that of the rows followed by that of the columns. An axis with
  // radius 0 is skipped, so the other still takes effect.
  for (int horizontal = 1; horizontal >= 0; horizontal--) {
    int r = horizontal ? rx : ry;
    if (r <= 0) continue;
    int n = horizontal ? img.w : img.h, lines = horizontal ? img.h : img.w;
    line.resize(static_cast<size_t>(n));
    for (int l = 0; l < lines; l++)
      for (int c = 0; c < 4; c++) {
        for (int i = 0; i < n; i++) line[static_cast<size_t>(i)] = (horizontal ? img.at(i, l) : img.at(l, i))[c];
        window_extreme(line, r, dilate, pre, suf);
        for (int i = 0; i < n; i++) (horizontal ? img.at(i, l) : img.at(l, i))[c] = line[static_cast<size_t>(i)];
      }
  }
  return img;
}

// Black with the alpha of `img`, the colours staying at the zero they were made with.
Pixels alpha_of(const Pixels& img) {
  Pixels out(img.w, img.h);
  for (size_t i = 0; i < img.p.size(); i += 4) out.p[i + 3] = img.p[i + 3];
  return out;
}

std::optional<Rgba> filter_pixels(const Tree& tree, uint32_t group, double scale, int depth) {
  if (group >= tree.groups.size() || !tree.groups[group].filter) return std::nullopt;
  const Filter& filter = tree.filters[*tree.groups[group].filter];
  if (!(filter.width > 0) || !(filter.height > 0)) return std::nullopt;
  // The requested scale, lowered where needed so that neither the sides nor the area of the raster
  // pass their limits. Both axes keep the same scale.
  double s = std::min({scale, kMaxFilterSide / filter.width, kMaxFilterSide / filter.height,
                       std::sqrt(kMaxFilterPixels / filter.width / filter.height)});
  if (!(s > 0) || !std::isfinite(s)) return std::nullopt;
  // Rounded up so the raster covers the whole region, and clamped since a tiny region still needs
  // one pixel and rounding could step over the limit.
  int w = std::clamp(static_cast<int>(std::ceil(filter.width * s)), 1, static_cast<int>(kMaxFilterSide));
  int h = std::clamp(static_cast<int>(std::ceil(filter.height * s)), 1, static_cast<int>(kMaxFilterSide));

  // Draws into the filter's region at the raster's scale; in premultiplied floats.
  auto draw = [&](auto&& content) -> Pixels {
    Pixels out(w, h);
    SurfacePtr surface = new_surface(CAIRO_FORMAT_ARGB32, w, h);
    // A surface that cannot be made counts as an empty drawing: the result is transparent and the
    // filter goes on.
    if (cairo().surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return out;
    {
      ContextPtr cr(cairo().create(surface.get()), cairo().destroy);
      cairo().scale(cr.get(), s, s);
      // Cairo applies the later call to the points first, so the region's corner moves to the
      // origin and is then scaled, landing on pixel 0, 0.
      cairo().translate(cr.get(), -filter.x, -filter.y);
      content(cr.get(), Painter{tree, depth, w, h});
    }
    cairo().surface_flush(surface.get());
    // ARGB32 is premultiplied and in native order: a 32-bit word per pixel.
    const unsigned char* data = cairo().image_surface_get_data(surface.get());
    int stride = cairo().image_surface_get_stride(surface.get());
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        uint32_t v = *reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4);
        float* px = out.at(x, y);
        px[0] = ((v >> 16) & 0xFF) / 255.0f, px[1] = ((v >> 8) & 0xFF) / 255.0f, px[2] = (v & 0xFF) / 255.0f;
        px[3] = (v >> 24) / 255.0f;
      }
    return out;
  };
  // Draws the children only. The group's own transform, clip, mask and opacity are the caller's
  // affair, and its filter is not consulted again, which would recurse.
  Pixels source = draw([&](cairo_t* cr, Painter painter) { painter.children(cr, group); });

  // Each result is freed after the last primitive that reads it.
  std::vector<size_t> last_use(filter.primitives.size());
  // A result that nothing reads counts as last used by itself. The final one gets an index past
  // the end, because it is the filter's output and must not be freed.
  for (size_t i = 0; i < last_use.size(); i++) last_use[i] = i + 1 == last_use.size() ? i + 1 : i;
  for (size_t i = 0; i < filter.primitives.size(); i++) {
    const FilterPrimitive& p = filter.primitives[i];
    auto use = [&](int32_t in) {
      // Primitives are visited in order, so the last write is the latest reader. References that
      // are not to an earlier result are ignored here, as `input` does not resolve them to one.
      if (in >= 0 && static_cast<size_t>(in) < i) last_use[static_cast<size_t>(in)] = i;
    };
    use(p.in), use(p.in2);
    for (int32_t in : p.inputs) use(in);
  }
  std::vector<Pixels> results;
  // The source's alpha, made when a primitive first reads it.
  std::optional<Pixels> source_alpha;
  // Resolves a reference to the source's alpha, to an earlier result that is still held, or else
  // to the source itself.
  auto input = [&](int32_t in) -> const Pixels& {
    if (in == kSourceAlpha) {
      if (!source_alpha) source_alpha = alpha_of(source);
      return *source_alpha;
    }
    if (in >= 0 && static_cast<size_t>(in) < results.size() && !results[static_cast<size_t>(in)].p.empty())
      return results[static_cast<size_t>(in)];
    return source;
  };
  // Each result's subregion in pixels (x0, y0, x1, y1), clamped to the raster.
  std::vector<std::array<int, 4>> areas;
  auto area_of = [&](const FilterPrimitive& p) {
    if (!p.subregion) return std::array<int, 4>{0, 0, w, h};
    const std::array<double, 4>& r = *p.subregion;
    auto px = [&](double v, double origin, int limit) {
      // Rounds an edge to the nearest pixel: 12.3 with origin 10 and scale 2 gives 4.6, so 5. A
      // value that is not finite counts as 0.
      double d = std::floor((v - origin) * s + 0.5);
      return static_cast<int>(std::clamp(std::isfinite(d) ? d : 0.0, 0.0, static_cast<double>(limit)));
    };
    int x0 = px(r[0], filter.x, w), y0 = px(r[1], filter.y, h);
    // The far edge is computed from the sum and not from a rounded width, so neighbouring
    // subregions share an edge. A negative size gives an empty area, not a reversed one.
    return std::array<int, 4>{x0, y0, std::max(x0, px(r[0] + r[2], filter.x, w)), std::max(y0, px(r[1] + r[3], filter.y, h))};
  };
  auto area_of_input = [&](int32_t in) {
    if (in >= 0 && static_cast<size_t>(in) < areas.size()) return areas[static_cast<size_t>(in)];
    return std::array<int, 4>{0, 0, w, h};
  };
  for (const FilterPrimitive& p : filter.primitives) {
    // May point into `results`, whose storage push_back can move; it is therefore not read again
    // once the primitive's result has been pushed.
    const Pixels& a = input(p.in);
    switch (p.kind) {
      // Lengths in the primitives are in user units, so each is multiplied by the raster's scale.
      case FilterPrimitive::Kind::Blur: results.push_back(blurred(a, p.x * s, p.y * s)); break;
      case FilterPrimitive::Kind::Offset: results.push_back(shifted(a, p.x * s, p.y * s)); break;
      case FilterPrimitive::Kind::Flood: results.push_back(flooded(w, h, p.color, p.opacity)); break;
      case FilterPrimitive::Kind::Blend: results.push_back(blend(a, input(p.in2), p.mode)); break;
      case FilterPrimitive::Kind::Composite: results.push_back(composite(a, input(p.in2), p.mode, p.values)); break;
      case FilterPrimitive::Kind::Merge: {
        Pixels out(w, h);
        // Each input goes over what has been gathered so far, so the last one listed ends up on
        // top.
        for (int32_t in : p.inputs) out = over(input(in), std::move(out));
        results.push_back(std::move(out));
        break;
      }
      case FilterPrimitive::Kind::ColorMatrix: results.push_back(color_matrix(a, p)); break;
      case FilterPrimitive::Kind::ComponentTransfer:
        results.push_back(straight(a, [&](float* v) {
          for (int c = 0; c < 4; c++) v[c] = transfer(p.transfer[c], v[c]);
        }));
        break;
      case FilterPrimitive::Kind::DropShadow: {
        // The shadow is the flood colour cut to the blurred alpha, by the `in` operator. It is
        // shifted afterwards and the input laid over it.
        Pixels shadow = composite(flooded(w, h, p.color, p.opacity), blurred(alpha_of(a), p.sx * s, p.sy * s), 1, {});
        results.push_back(over(a, shifted(shadow, p.x * s, p.y * s)));
        break;
      }
      case FilterPrimitive::Kind::Morphology: results.push_back(morphology(a, p, s)); break;
      case FilterPrimitive::Kind::Tile: {
        // The input's subregion is the tile, repeated from its own corner in both directions.
        std::array<int, 4> tile = area_of_input(p.in);
        int tw = tile[2] - tile[0], th = tile[3] - tile[1];
        Pixels out(w, h);
        if (tw > 0 && th > 0 && a.w == w && a.h == h) {
          for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
              // The remainder is negative left of or above the tile, so the width is added and the
              // remainder taken again. With the tile at columns 4 to 6, x = 2 gives -2, then 1,
              // and reads column 5.
              int sx = tile[0] + (((x - tile[0]) % tw) + tw) % tw, sy = tile[1] + (((y - tile[1]) % th) + th) % th;
              const float* from = &a.p[(static_cast<size_t>(sy) * w + sx) * 4];
              std::copy(from, from + 4, out.at(x, y));
            }
        }
        results.push_back(std::move(out));
        break;
      }
      case FilterPrimitive::Kind::Image:
        results.push_back(draw([&](cairo_t* cr, Painter painter) {
          // At the depth limit, or without a group, the drawing stays transparent.
          if (p.group && depth < kMaxPaintDepth) painter.whole(cr, *p.group);
        }));
        break;
      case FilterPrimitive::Kind::PassThrough: results.push_back(a); break;
    }
    // Nothing of the result outside its subregion.
    std::array<int, 4> area = area_of(p);
    // Kept for each result at the same index, even after the pixels are freed, since a later tile
    // primitive reads its input's area from here.
    areas.push_back(area);
    if (p.subregion) {
      Pixels& r = results.back();
      for (int y = 0; y < r.h; y++)
        for (int x = 0; x < r.w; x++)
          if (x < area[0] || x >= area[2] || y < area[1] || y >= area[3]) std::fill_n(r.at(x, y), 4, 0.0f);
    }
    // Runs after the current primitive has read its inputs. The result just made is left out, so
    // one that nobody reads goes a step later.
    size_t done = results.size() - 1;
    for (size_t k = 0; k < done; k++)
      if (last_use[k] <= done) results[k] = Pixels(0, 0);
  }
  // A filter without primitives hands back its source.
  const Pixels& last = results.empty() ? source : results.back();
  Rgba out;
  out.width = static_cast<uint32_t>(w);
  out.height = static_cast<uint32_t>(h);
  out.pixels.resize(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < last.p.size(); i += 4) {
    float a = std::clamp(last.p[i + 3], 0.0f, 1.0f);
    for (int c = 0; c < 3; c++) {
      // Back to straight colours, which Rgba holds; `surface_of` premultiplies them again.
      // Transparent pixels become black instead of dividing by zero.
      float v = a > 0 ? std::clamp(last.p[i + c] / a, 0.0f, 1.0f) : 0;
      out.pixels[i + c] = static_cast<uint8_t>(v * 255 + 0.5f);
    }
    out.pixels[i + 3] = static_cast<uint8_t>(a * 255 + 0.5f);
  }
  return out;
}

}  // namespace

std::optional<Rgba> render_filtered(const Tree& tree, uint32_t group, double scale) {
  // The outermost call, at depth 0. The result covers the filter's region in the group's own space
  // and is empty when the group has no filter or the region has no area.
  return filter_pixels(tree, group, scale, 0);
}

}  // namespace runel::svg
