// One PDF page drawn into cairo's SVG surface by poppler. poppler is GPL-2/3 and the only
// converter Debian has, so it stays in this one source; the rest of the package calls
// `render_pdf_page_svg` and never sees it. poppler-glib does not throw.
#include "pdf_svg.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <poppler.h>

#include <mutex>

namespace runel::svg {

namespace pdf_svg_poppler {

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void discard(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// poppler reports problems of a page through GLib's log under its own domain: silenced once.
void silence_poppler() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_log_set_handler("Poppler", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                      discard, nullptr);
  });
}

// An empty page's SVG: what a document poppler cannot open shows.
std::string empty_svg(double width, double height) {
  std::string out;
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(append, &out, width, height);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace pdf_svg_poppler

std::string render_pdf_page_svg(std::span<const uint8_t> pdf, uint64_t page_index, double width, double height) {
  using namespace pdf_svg_poppler;
  silence_poppler();
  GBytes* bytes = g_bytes_new_static(pdf.data(), pdf.size());
  GError* error = nullptr;
  PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, &error);
  g_bytes_unref(bytes);
  if (error) g_error_free(error);
  PopplerPage* page = nullptr;
  if (document && page_index < static_cast<uint64_t>(poppler_document_get_n_pages(document))) {
    page = poppler_document_get_page(document, static_cast<int>(page_index));
  }
  if (!page) {
    if (document) g_object_unref(document);
    return empty_svg(width, height);
  }
  double w = 0, h = 0;
  poppler_page_get_size(page, &w, &h);
  std::string out;
  cairo_surface_t* surface = cairo_svg_surface_create_for_stream(append, &out, w, h);
  cairo_t* cr = cairo_create(surface);
  poppler_page_render_for_printing(page, cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  g_object_unref(page);
  g_object_unref(document);
  return out;
}

}  // namespace runel::svg
