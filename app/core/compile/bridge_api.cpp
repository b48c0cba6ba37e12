/*
 * Routes bridge calls through one process-wide table pointer that can be swapped atomically.
 * Callers go through current() for each call, which falls back to the real table while nothing is
 * installed. The pointer is not owned, and a swap does not wait for calls already running through
 * the old table.
 */
#include "core/compile/bridge_api.h"

#include <atomic>

namespace {
// Null stands for the real table, so current() works without any setup.
std::atomic<const BridgeApi*> installed{nullptr};
}

const BridgeApi& BridgeApi::real() {
  // Designated, so each entry stays paired with its member as the table grows.
  static const BridgeApi api{
      .compileInProject = &runel_compile_in_project,
      .compileToPdfInProject = &compile_runel_to_pdf_in_project,
      .compileToPdfForExport = &runel_compile_pdf_for_export,
      .cancelCompile = &runel_cancel_compile,
      .freePdfBuffer = &free_pdf_buffer,
      .getDiagnostics = &runel_get_diagnostics,
      .freeDiagnosticsResult = &runel_free_diagnostics_result,
      .invalidateFiles = &runel_invalidate_files,
      .freeImageBuffer = &free_image_buffer,
      .freeString = &runel_free_string,
      .documentOutline = &runel_document_outline,
      .freeDocumentOutlineResult = &runel_free_document_outline_result,
      .outline = &runel_outline,
      .freeOutlineResult = &runel_free_outline_result,
      .highlight = &runel_highlight,
      .freeHighlightResult = &runel_free_highlight_result,
      .cursorMode = &runel_cursor_mode,
      .findMatchingBracket = &runel_find_matching_bracket,
      .textRanges = &runel_text_ranges,
      .freeTextRanges = &runel_free_text_ranges,
      .autocomplete = &runel_autocomplete,
      .freeAutocompleteResult = &runel_free_autocomplete_result,
      .symbols = &runel_symbols,
      .freeSymbolsResult = &runel_free_symbols_result,
      .pageCount = &runel_page_count,
      .pageSize = &runel_page_size,
      .pageRevision = &runel_page_revision,
      .pageDisplayList = &runel_page_display_list,
      .fontData = &runel_font_data,
      .imageData = &runel_image_data,
      .imagePdfData = &runel_image_pdf_data,
      .pageTextJson = &runel_page_text_json,
      .jumpFromCursor = &runel_jump_from_cursor,
      .jumpFromClick = &runel_jump_from_click,
      .renderSvg = &runel_render_svg,
      .setLocalNamespaces = &runel_set_local_namespaces,
      .loadPackageIndex = &runel_load_package_index,
      .downloadPackage = &runel_download_package,
      .removePackage = &runel_remove_package,
      .packageCacheDir = &runel_package_cache_dir,
      .registerCompatVersion = &runel_register_compat_version,
      .unregisterCompatVersion = &runel_unregister_compat_version,
      .bibParse = &runel_bib_parse,
  };
  return api;
}

const BridgeApi& BridgeApi::current() {
  // Acquire pairs with the release in install(), so a thread that sees a new pointer also sees the
  // table's filled-in entries.
  const BridgeApi* api = installed.load(std::memory_order_acquire);
  return api ? *api : real();
}

const BridgeApi* BridgeApi::install(const BridgeApi* api) {
  const BridgeApi* previous = installed.exchange(api, std::memory_order_acq_rel);
  // Never null, so a test can pass the result back to install() to restore what was there before.
  return previous ? previous : &real();
}
