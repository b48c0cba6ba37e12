#include "core/compile/bridge_api.h"

#include <atomic>

namespace {
std::atomic<const BridgeApi*> installed{nullptr};
}

const BridgeApi& BridgeApi::real() {
  static const BridgeApi api{
      &runel_compile_in_project, &compile_runel_to_pdf_in_project, &free_pdf_buffer,
      &runel_get_diagnostics,    &runel_free_diagnostics_result,   &runel_invalidate_files,
      &free_image_buffer,        &runel_free_string,
      &runel_page_display_list,  &runel_font_data,                 &runel_image_data,
      &runel_image_pdf_data,
  };
  return api;
}

const BridgeApi& BridgeApi::current() {
  const BridgeApi* api = installed.load(std::memory_order_acquire);
  return api ? *api : real();
}

const BridgeApi* BridgeApi::install(const BridgeApi* api) {
  const BridgeApi* previous = installed.exchange(api, std::memory_order_acq_rel);
  return previous ? previous : &real();
}
