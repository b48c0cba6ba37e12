// BridgeApi: the table of the compiler bridge's entries through which the app calls it. The real
// table points at the bridge library; tests install their own to hand in records and count
// releases. Install a table before the calls it should serve; reading it is safe from any thread.
#pragma once

#include <runel_bridge.h>

struct BridgeApi {
  decltype(&runel_compile_in_project) compileInProject;
  decltype(&compile_runel_to_pdf_in_project) compileToPdfInProject;
  // The export's: no PDF when its own compile fails.
  decltype(&runel_compile_pdf_for_export) compileToPdfForExport;
  decltype(&runel_cancel_compile) cancelCompile;
  decltype(&free_pdf_buffer) freePdfBuffer;
  decltype(&runel_get_diagnostics) getDiagnostics;
  decltype(&runel_free_diagnostics_result) freeDiagnosticsResult;
  decltype(&runel_invalidate_files) invalidateFiles;
  decltype(&free_image_buffer) freeImageBuffer;
  decltype(&runel_free_string) freeString;
  // Outlines and the editor's syntax services.
  decltype(&runel_document_outline) documentOutline;
  decltype(&runel_free_document_outline_result) freeDocumentOutlineResult;
  decltype(&runel_outline) outline;
  decltype(&runel_free_outline_result) freeOutlineResult;
  decltype(&runel_highlight) highlight;
  decltype(&runel_free_highlight_result) freeHighlightResult;
  decltype(&runel_cursor_mode) cursorMode;
  decltype(&runel_find_matching_bracket) findMatchingBracket;
  decltype(&runel_text_ranges) textRanges;
  decltype(&runel_free_text_ranges) freeTextRanges;
  decltype(&runel_autocomplete) autocomplete;
  decltype(&runel_free_autocomplete_result) freeAutocompleteResult;
  decltype(&runel_symbols) symbols;
  decltype(&runel_free_symbols_result) freeSymbolsResult;
  // Pages of the last successful compile.
  decltype(&runel_page_count) pageCount;
  decltype(&runel_page_size) pageSize;
  decltype(&runel_page_revision) pageRevision;
  decltype(&runel_page_display_list) pageDisplayList;
  decltype(&runel_font_data) fontData;
  decltype(&runel_image_data) imageData;
  decltype(&runel_image_pdf_data) imagePdfData;
  decltype(&runel_page_text_json) pageTextJson;
  decltype(&runel_jump_from_cursor) jumpFromCursor;
  decltype(&runel_jump_from_click) jumpFromClick;
  // SVG files of the project, released with freeImageBuffer.
  decltype(&runel_render_svg) renderSvg;
  // Packages and the older compilers.
  decltype(&runel_set_local_namespaces) setLocalNamespaces;
  decltype(&runel_load_package_index) loadPackageIndex;
  decltype(&runel_download_package) downloadPackage;
  decltype(&runel_remove_package) removePackage;
  decltype(&runel_package_cache_dir) packageCacheDir;
  decltype(&runel_register_compat_version) registerCompatVersion;
  decltype(&runel_unregister_compat_version) unregisterCompatVersion;
  // Bibliography texts as JSON, released with freeString.
  decltype(&runel_bib_parse) bibParse;

  // The entries of the bridge library.
  static const BridgeApi& real();
  // The table in use: the real one unless a test installed another.
  static const BridgeApi& current();
  // Installs `api`, which must outlive its use, or the real table again for null; returns the
  // table that was in use.
  static const BridgeApi* install(const BridgeApi* api);
};
