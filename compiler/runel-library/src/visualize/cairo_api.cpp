/*
 * Fills a table of Cairo functions from the shared library at run time; cairo_api hands a load
 * failure back to its caller, while cairo stops the program on one.
 */
#include "runel/library/visualize/cairo_api.h"

#include "runel/utils/fatal.h"
#include "runel/utils/shared_library.h"

namespace runel {

namespace {

Result<void, SharedString> fill(const SharedLibrary& library, CairoApi& api) {
  RUNEL_CAIRO_FUNCTIONS(RUNEL_LIBRARY_RESOLVE)
  return {};
}

}  // namespace

Result<const CairoApi*, SharedString> cairo_api() { return load_table<CairoApi>("libcairo.so.2", fill); }

const CairoApi& cairo() {
  // Initialised once, even when several threads arrive here together.
  static const CairoApi* const api = [] {
    Result<const CairoApi*, SharedString> loaded = cairo_api();
    if (loaded.is_err()) fatal(loaded.error().view());
    return loaded.value();
  }();
  return *api;
}

}  // namespace runel
