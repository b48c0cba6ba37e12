/* The bridge as the app sees it: the header and the shared library alone. Compiles a heading and two
 * paragraphs in a fresh project folder below WORK and writes WORK/bridge.pdf; the CTest script reads
 * the file, the timing line and the library's exported symbols. */
#define _POSIX_C_SOURCE 200809L

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "runel_bridge.h"

_Static_assert(sizeof(DiagnosticsResult) == 24, "DiagnosticsResult is 24 bytes");
_Static_assert(offsetof(DiagnosticsResult, items) == 0, "items at 0");
_Static_assert(offsetof(DiagnosticsResult, count) == 8, "count at 8");
_Static_assert(offsetof(DiagnosticsResult, ok) == 16, "ok at 16");
_Static_assert(sizeof(DiagnosticItemRecord) == 32, "DiagnosticItemRecord is 32 bytes");
_Static_assert(offsetof(DiagnosticItemRecord, start) == 0, "start at 0");
_Static_assert(offsetof(DiagnosticItemRecord, end) == 4, "end at 4");
_Static_assert(offsetof(DiagnosticItemRecord, severity) == 8, "severity at 8");
_Static_assert(offsetof(DiagnosticItemRecord, message) == 16, "message at 16");
_Static_assert(offsetof(DiagnosticItemRecord, path) == 24, "path at 24");
_Static_assert(sizeof(HighlightSpanRecord) == 12, "HighlightSpanRecord is 12 bytes");
_Static_assert(sizeof(HeadingRecord) == 16, "HeadingRecord is 16 bytes");
_Static_assert(offsetof(HeadingRecord, title) == 8, "title at 8");
_Static_assert(sizeof(ProseRangeRecord) == 8, "ProseRangeRecord is 8 bytes");
_Static_assert(sizeof(OutlineItemRecord) == 40, "OutlineItemRecord is 40 bytes");
_Static_assert(offsetof(OutlineItemRecord, x) == 12, "x at 12");
_Static_assert(offsetof(OutlineItemRecord, title) == 24, "title at 24");
_Static_assert(offsetof(OutlineItemRecord, path) == 32, "path at 32");
_Static_assert(sizeof(HighlightResult) == 32, "HighlightResult is four words");
_Static_assert(offsetof(HighlightResult, ok) == 24, "ok in the fourth word");
_Static_assert(sizeof(OutlineResult) == 32, "OutlineResult is four words");
_Static_assert(sizeof(TextRangesResult) == 16, "TextRangesResult is two words");
_Static_assert(sizeof(DocumentOutlineResult) == 24, "DocumentOutlineResult is three words");
_Static_assert(sizeof(CompletionItemRecord) == 32, "CompletionItemRecord is 32 bytes");
_Static_assert(offsetof(CompletionItemRecord, kind) == 24, "kind at 24");
_Static_assert(sizeof(AutocompleteResult) == 32, "AutocompleteResult is four words");
_Static_assert(offsetof(AutocompleteResult, items) == 8, "items in the second word");
_Static_assert(offsetof(AutocompleteResult, ok) == 24, "ok in the fourth word");
_Static_assert(sizeof(SymbolPairRecord) == 16, "SymbolPairRecord is 16 bytes");
_Static_assert(sizeof(SymbolTableResult) == 32, "SymbolTableResult is four words");
_Static_assert(offsetof(SymbolTableResult, error) == 16, "error in the third word");
_Static_assert(offsetof(SymbolTableResult, ok) == 24, "ok in the fourth word");

static const char kSource[] = "= Heading\n\nFirst paragraph.\n\nSecond paragraph.\n";

static int write_file(const char* path, const void* data, size_t length) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) return 0;
  int ok = fwrite(data, 1, length, file) == length;
  return fclose(file) == 0 && ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: c_api_test WORK\n");
    return 2;
  }
  char root[4096];
  snprintf(root, sizeof root, "%s/rootXXXXXX", argv[1]);
  if (mkdtemp(root) == NULL) return 2;
  char path[4200];
  snprintf(path, sizeof path, "%s/main.rnl", root);
  if (!write_file(path, kSource, strlen(kSource))) return 2;

  size_t length = 0;
  uint8_t* pdf = compile_runel_to_pdf_in_project(root, "main.rnl", kSource, NULL, NULL, 0, &length);
  if (pdf == NULL || length == 0) {
    fprintf(stderr, "no PDF\n");
    return 1;
  }
  DiagnosticsResult diagnostics = runel_get_diagnostics(0);
  if (diagnostics.ok != 1 || diagnostics.count != 0 || diagnostics.items != NULL) {
    fprintf(stderr, "unexpected diagnostics\n");
    return 1;
  }
  runel_free_diagnostics_result(diagnostics);

  /* The pages, the text model and both outlines of that compile. */
  float width = 0, height = 0;
  size_t list_length = 0;
  uint8_t* list = runel_page_display_list(0, &list_length);
  char* json = runel_page_text_json(0);
  DocumentOutlineResult outline = runel_document_outline();
  HighlightResult spans = runel_highlight(kSource);
  OutlineResult headings = runel_outline(kSource);
  int pages_ok = runel_page_count() == 1 && runel_page_size(0, &width, &height) == 1 && width > 0 &&
                 runel_page_revision(0) != 0 && list != NULL && list_length > 0 && json != NULL &&
                 outline.ok == 1 && outline.count == 1 && strcmp(outline.items[0].title, "Heading") == 0 &&
                 spans.ok && spans.count > 0 && headings.ok && headings.count == 1;
  free_image_buffer(list);
  runel_free_string(json);
  runel_free_document_outline_result(outline);
  runel_free_highlight_result(spans);
  runel_free_outline_result(headings);
  if (!pages_ok) {
    fprintf(stderr, "unexpected pages, text model or outlines\n");
    return 1;
  }
  snprintf(path, sizeof path, "%s/bridge.pdf", argv[1]);
  int written = write_file(path, pdf, length);
  free_pdf_buffer(pdf);

  /* The caret in the heading leads into the preview, and a click there leads back to the file. */
  uint64_t page = 9;
  float x = -1, y = -1;
  if (!runel_jump_from_cursor(4, 0, &page, &x, &y) || page != 0 || !(x > 0) || !(y > 0)) {
    fprintf(stderr, "no jump from the caret\n");
    return 1;
  }
  uint32_t offset = 0;
  char* clicked = NULL;
  if (!runel_jump_from_click(page, 0, x + 1, y - 2, &offset, &clicked) || offset < 2 || offset > 9 ||
      clicked == NULL || strlen(clicked) < strlen("/main.rnl") ||
      strcmp(clicked + strlen(clicked) - strlen("/main.rnl"), "/main.rnl") != 0) {
    fprintf(stderr, "no jump from the click\n");
    return 1;
  }
  runel_free_string(clicked);

  /* Completions after a "#" in the edited text; none for an absent text. */
  AutocompleteResult completions = runel_autocomplete("= Heading\n#hea", 14);
  int found_heading = 0;
  for (uint64_t i = 0; i < completions.count; i++) {
    found_heading |= strcmp(completions.items[i].label, "heading") == 0 && completions.items[i].kind == 1;
  }
  if (!completions.ok || completions.apply_offset != 11 || !found_heading) {
    fprintf(stderr, "no completion of \"#hea\"\n");
    return 1;
  }
  runel_free_autocomplete_result(completions);
  AutocompleteResult none = runel_autocomplete(NULL, 3);
  if (!none.ok || none.count != 0 || none.items != NULL || none.apply_offset != 3) {
    fprintf(stderr, "an absent text completes\n");
    return 1;
  }
  runel_free_autocomplete_result(none);

  /* The palette, a bibliography and an SVG need no project. */
  SymbolTableResult symbols = runel_symbols();
  int found_arrow = 0;
  for (uint64_t i = 0; i < symbols.count; i++) {
    found_arrow |= strcmp(symbols.pairs[i].name, "arrow.r") == 0 && strcmp(symbols.pairs[i].text, "\xE2\x86\x92") == 0;
  }
  if (!symbols.ok || symbols.error != NULL || !found_arrow) {
    fprintf(stderr, "no arrow.r among the symbols\n");
    return 1;
  }
  runel_free_symbols_result(symbols);
  char* bib = runel_bib_parse("@misc{k, title = {T}}");
  if (bib == NULL ||
      strcmp(bib, "[{\"key\":\"k\",\"kind\":\"misc\",\"start\":0,\"len\":21,\"fields\":[{\"name\":\"title\",\"raw\":\"{T}\"}]}]") != 0) {
    fprintf(stderr, "unexpected bibliography JSON: %s\n", bib ? bib : "NULL");
    return 1;
  }
  runel_free_string(bib);
  const char* svg = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'/>";
  uint32_t svg_w = 0, svg_h = 0;
  float own_w = 0, own_h = 0;
  uint64_t svg_length = 0;
  uint8_t* pixels = runel_render_svg((const uint8_t*)svg, strlen(svg), &svg_w, &svg_h, &own_w, &own_h, 2.0f, &svg_length);
  if (pixels == NULL || svg_w != 200 || svg_h != 100 || own_w != 100.0f || own_h != 50.0f || svg_length != 80000) {
    fprintf(stderr, "unexpected SVG bitmap\n");
    return 1;
  }
  free_image_buffer(pixels);

  free_pdf_buffer(NULL);
  free_image_buffer(NULL);
  runel_free_string(NULL);
  /* The project folder, for the script's compile of the same file with the tool. */
  printf("%s\n", root);
  return written ? 0 : 2;
}
