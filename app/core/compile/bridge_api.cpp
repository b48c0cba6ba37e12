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
      // Outlines and the editor's syntax services.
      &runel_document_outline, &runel_free_document_outline_result, &runel_outline, &runel_free_outline_result,
      &runel_highlight, &runel_free_highlight_result, &runel_cursor_mode, &runel_find_matching_bracket,
      &runel_text_ranges, &runel_free_text_ranges,
      &runel_page_count,         &runel_page_size,                 &runel_page_revision,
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
