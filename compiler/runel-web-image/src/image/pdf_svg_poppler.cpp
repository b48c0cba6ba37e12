// One PDF page drawn into cairo's SVG surface by poppler. poppler is GPL-2/3 and the only
// converter Debian has, so it stays in this one source; the rest of the package calls
// `render_pdf_page_svg` and never sees it. poppler-glib does not throw.
//
// poppler-glib is loaded on the first page, with GLib's object layer and poppler itself below it:
// they are the largest tree of libraries the tool would otherwise map at every start.
#include "pdf_svg.h"

#include <poppler.h>

#include <mutex>

#include "runel/library/visualize/cairo_api.h"
#include "runel/utils/shared_library.h"

namespace runel::web_image {

namespace pdf_svg_poppler {

// Members drop the prefix. GLib's functions are found through poppler-glib, whose interface is
// built on GLib and GObject.
#define RUNEL_POPPLER_FUNCTIONS(X)                                                                                \
  X(poppler_, document_new_from_bytes) X(poppler_, document_get_n_pages) X(poppler_, document_get_page)           \
  X(poppler_, page_get_size) X(poppler_, page_render_for_printing) X(g_, log_set_handler) X(g_, bytes_new_static) \
  X(g_, bytes_unref) X(g_, error_free) X(g_, object_unref)

struct PopplerApi {
  RUNEL_POPPLER_FUNCTIONS(RUNEL_LIBRARY_SLOT)
};

Result<void, SharedString> fill(const SharedLibrary& library, PopplerApi& api) {
  RUNEL_POPPLER_FUNCTIONS(RUNEL_LIBRARY_RESOLVE)
  return {};
}

// render_pdf_page_svg has no way to report a failure: a machine without poppler ends the process
// with the loader's reason on the first PDF page.
const PopplerApi& poppler() { return load_table_or_exit<PopplerApi>("libpoppler-glib.so.8", fill); }

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void discard(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// poppler reports problems of a page through GLib's log under its own domain: silenced once.
void silence_poppler(const PopplerApi& glib) {
  static std::once_flag once;
  std::call_once(once, [&] {
    auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    glib.log_set_handler("Poppler", levels, discard, nullptr);
  });
}

// An empty page's SVG: what a document poppler cannot open shows.
std::string empty_svg(double width, double height) {
  const CairoApi& cairo = runel::cairo();
  std::string out;
  cairo_surface_t* surface = cairo.svg_surface_create_for_stream(append, &out, width, height);
  cairo.surface_finish(surface);
  cairo.surface_destroy(surface);
  return out;
}

}  // namespace pdf_svg_poppler

std::string render_pdf_page_svg(std::span<const uint8_t> pdf, uint64_t page_index, double width, double height) {
  using namespace pdf_svg_poppler;
  const PopplerApi& api = poppler();
  silence_poppler(api);
  GBytes* bytes = api.bytes_new_static(pdf.data(), pdf.size());
  GError* error = nullptr;
  PopplerDocument* document = api.document_new_from_bytes(bytes, nullptr, &error);
  api.bytes_unref(bytes);
  if (error) api.error_free(error);
  PopplerPage* page = nullptr;
  if (document && page_index < static_cast<uint64_t>(api.document_get_n_pages(document))) {
    page = api.document_get_page(document, static_cast<int>(page_index));
  }
  if (!page) {
    if (document) api.object_unref(document);
    return empty_svg(width, height);
  }
  double w = 0, h = 0;
  api.page_get_size(page, &w, &h);
  const CairoApi& cairo = runel::cairo();
  std::string out;
  cairo_surface_t* surface = cairo.svg_surface_create_for_stream(append, &out, w, h);
  cairo_t* cr = cairo.create(surface);
  api.page_render_for_printing(page, cr);
  cairo.destroy(cr);
  cairo.surface_finish(surface);
  cairo.surface_destroy(surface);
  api.object_unref(page);
  api.object_unref(document);
  return out;
}

}  // namespace runel::web_image
