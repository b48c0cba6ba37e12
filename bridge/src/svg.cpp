// SVG documents drawn by librsvg into cairo surfaces, and the media viewer's entry over them.
// librsvg and cairo are loaded on the first SVG document: the bridge's users (the app, its tests)
// start without mapping them and the pango, GIO and X libraries below them.
#include "svg.h"

#include <fontconfig/fontconfig.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <string_view>

#include "runel/library/visualize/cairo_api.h"
#include "runel/utils/shared_library.h"
#include "runel/utils/utf8.h"
#include "runel_bridge.h"

namespace runel::bridge {

namespace {

// Members drop the prefix. GLib's functions are found through librsvg, whose interface is built on
// GLib and GObject.
#define RUNEL_RSVG_FUNCTIONS(X)                                                                                    \
  X(rsvg_, handle_new_from_data) X(rsvg_, handle_set_dpi) X(rsvg_, handle_get_intrinsic_size_in_pixels)            \
  X(rsvg_, handle_get_intrinsic_dimensions) X(rsvg_, handle_render_document) X(g_, object_unref) X(g_, error_free) \
  X(g_, log_set_handler)

struct RsvgApi {
  RUNEL_RSVG_FUNCTIONS(RUNEL_LIBRARY_SLOT)
};

Result<void, SharedString> fill(const SharedLibrary& library, RsvgApi& api) {
  RUNEL_RSVG_FUNCTIONS(RUNEL_LIBRARY_RESOLVE)
  return {};
}

void drop_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// The table, or none when librsvg cannot be loaded: then no SVG document opens, as for bytes
// librsvg rejects.
const RsvgApi* rsvg() {
  Result<const RsvgApi*, SharedString> loaded = load_table<RsvgApi>("librsvg-2.so.2", fill);
  if (loaded.is_err()) return nullptr;
  // The bridge keeps standard error for compile reports: what librsvg and pango would log there
  // (a font they cannot scale, a feature they skip) is dropped.
  static const bool quiet = [api = loaded.value()] {
    constexpr auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    for (const char* domain : {"Pango", "librsvg", "rsvg"}) api->log_set_handler(domain, levels, drop_message, nullptr);
    return true;
  }();
  (void)quiet;
  return loaded.value();
}

constexpr float k_max_svg_side = 16000.0F;
// Pango cannot make fonts for a space scaled some fifty times or more (FreeType refuses the size,
// and the font stays broken for later renders too), so a larger zoom records the drawing at this
// scale and plays the recorded paths back enlarged: text stays vector outlines at any size. What
// librsvg rasterises itself (filters) is drawn at this scale and softens past it.
constexpr double k_max_text_scale = 16.0;
// 256 MiB of pixels at most, whatever the sides allow.
constexpr double k_max_svg_area = 67108864.0;

// Text inside SVG documents is set with the machine's fonts: the database is scanned once per
// process, and every later render shares it.
void ensure_svg_font_database() {
  static const bool ready = FcInit() != 0;
  (void)ready;
}

uint32_t svg_pixel_side(float size, float scale) {
  float side = std::ceil(size * scale);
  if (!(side >= 1.0F)) return 1;
  return static_cast<uint32_t>(std::min(side, k_max_svg_side));
}

}  // namespace

// Only open() makes documents, after the table loaded.
SvgDocument::SvgDocument(void* handle) : m_handle(handle) {
  const RsvgApi& api = *rsvg();
  auto* document = static_cast<RsvgHandle*>(handle);
  api.handle_set_dpi(document, 96.0);
  gdouble width = 0;
  gdouble height = 0;
  if (api.handle_get_intrinsic_size_in_pixels(document, &width, &height)) {
    m_width = static_cast<float>(width);
    m_height = static_cast<float>(height);
    return;
  }
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_viewbox = FALSE;
  RsvgLength w;
  RsvgLength h;
  RsvgRectangle viewbox;
  api.handle_get_intrinsic_dimensions(document, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
  if (has_viewbox) {
    m_width = static_cast<float>(viewbox.width);
    m_height = static_cast<float>(viewbox.height);
  }
}

SvgDocument::SvgDocument(SvgDocument&& other) noexcept
    : m_handle(other.m_handle), m_width(other.m_width), m_height(other.m_height) {
  other.m_handle = nullptr;
}

SvgDocument::~SvgDocument() {
  if (m_handle) rsvg()->object_unref(m_handle);
}

std::optional<SvgDocument> SvgDocument::open(std::span<const uint8_t> data) {
  std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  bool gzip = data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B;
  if (!gzip && validate_utf8(text).is_err()) return std::nullopt;
  const RsvgApi* api = rsvg();
  if (api == nullptr) return std::nullopt;
  ensure_svg_font_database();
  GError* error = nullptr;
  RsvgHandle* handle = api->handle_new_from_data(data.data(), data.size(), &error);
  if (error) api->error_free(error);
  if (handle == nullptr) return std::nullopt;
  return SvgDocument(handle);
}

bool SvgDocument::draw(uint32_t width, uint32_t height, std::span<uint8_t> out) const {
  if (width == 0 || height == 0 || out.size() != static_cast<size_t>(width) * height * 4) return false;
  Result<const CairoApi*, SharedString> loaded = cairo_api();
  if (loaded.is_err()) return false;
  const CairoApi& cairo = *loaded.value();
  const RsvgApi& api = *rsvg();
  // Drawn straight into `out`: ARGB32 rows of four bytes a pixel need no padding.
  std::fill(out.begin(), out.end(), uint8_t{0});
  cairo_surface_t* surface = cairo.image_surface_create_for_data(
      out.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 4));
  if (cairo.surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo.surface_destroy(surface);
    return false;
  }
  cairo_t* cr = cairo.create(surface);
  if (m_width > 0 && m_height > 0) {
    // The document fills the bitmap, also where rounding up or the limits changed its aspect.
    double sx = width / static_cast<double>(m_width);
    double sy = height / static_cast<double>(m_height);
    double shrink = std::min(1.0, k_max_text_scale / std::max(sx, sy));
    cairo_surface_t* recording = nullptr;
    cairo_t* target = cr;
    if (shrink < 1.0) {
      cairo_rectangle_t extents{0, 0, width * shrink, height * shrink};
      recording = cairo.recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
      target = cairo.create(recording);
    }
    cairo.scale(target, sx * shrink, sy * shrink);
    RsvgRectangle viewport{0, 0, m_width, m_height};
    GError* error = nullptr;
    if (!api.handle_render_document(static_cast<RsvgHandle*>(m_handle), target, &viewport, &error) && error) {
      api.error_free(error);
    }
    if (recording) {
      cairo.destroy(target);
      cairo.scale(cr, 1 / shrink, 1 / shrink);
      cairo.set_source_surface(cr, recording, 0, 0);
      cairo.paint(cr);
      cairo.surface_destroy(recording);
    }
  }
  cairo.destroy(cr);
  cairo.surface_flush(surface);
  cairo.surface_destroy(surface);
  // Cairo's ARGB32 is a native-endian word, so B, G, R, A in memory here; premultiplied like ours.
  for (size_t i = 0; i < out.size(); i += 4) std::swap(out[i], out[i + 2]);
  return true;
}

}  // namespace runel::bridge

extern "C" uint8_t* runel_render_svg(const uint8_t* data, uint64_t length, uint32_t* out_width, uint32_t* out_height,
                                     float* out_svg_width, float* out_svg_height, float scale,
                                     uint64_t* out_length) noexcept {
  namespace bridge = runel::bridge;
  if (data == nullptr || out_width == nullptr || out_height == nullptr || out_svg_width == nullptr ||
      out_svg_height == nullptr || out_length == nullptr) {
    return nullptr;
  }
  std::optional<bridge::SvgDocument> document = bridge::SvgDocument::open({data, length});
  if (!document) return nullptr;
  float w = document->width();
  float h = document->height();
  if (!(std::isfinite(scale) && scale > 0.0F)) scale = 1.0F;
  uint32_t width = bridge::svg_pixel_side(w, scale);
  uint32_t height = bridge::svg_pixel_side(h, scale);
  double area = static_cast<double>(width) * height;
  if (area > bridge::k_max_svg_area) {
    double shrink = std::sqrt(bridge::k_max_svg_area / area);
    width = std::max<uint32_t>(1, static_cast<uint32_t>(width * shrink));
    height = std::max<uint32_t>(1, static_cast<uint32_t>(height * shrink));
  }
  size_t bytes = static_cast<size_t>(width) * height * 4;
  auto* out = static_cast<uint8_t*>(std::malloc(bytes));
  if (out == nullptr) return nullptr;
  if (!document->draw(width, height, {out, bytes})) {
    std::free(out);
    return nullptr;
  }
  *out_width = width;
  *out_height = height;
  *out_svg_width = w;
  *out_svg_height = h;
  *out_length = bytes;
  return out;
}
