#include "runel/library/visualize/cairo_api.h"

#include "runel/utils/fatal.h"
#include "runel/utils/shared_library.h"

namespace runel {

namespace {

Result<CairoApi, SharedString> load_cairo() {
  SharedLibrary library = RUNEL_TRY(SharedLibrary::open("libcairo.so.2"));
  CairoApi api{};
#define RUNEL_CAIRO_RESOLVE(name) RUNEL_TRY(library.resolve("cairo_" #name, api.name));
  RUNEL_CAIRO_FUNCTIONS(RUNEL_CAIRO_RESOLVE)
#undef RUNEL_CAIRO_RESOLVE
  return api;
}

}  // namespace

Result<const CairoApi*, SharedString> cairo_api() {
  static const Result<CairoApi, SharedString> loaded = load_cairo();
  if (loaded.is_err()) return Err(loaded.error());
  return &loaded.value();
}

const CairoApi& cairo() {
  static const CairoApi* const api = [] {
    Result<const CairoApi*, SharedString> loaded = cairo_api();
    if (loaded.is_err()) fatal(loaded.error().view());
    return loaded.value();
  }();
  return *api;
}

}  // namespace runel
