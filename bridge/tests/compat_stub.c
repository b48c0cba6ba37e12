/* A stand-in for an older compiler library: fixed answers, and counters the tests read through
 * the stub_ functions. Built once whole and once without compat_free_string. */
#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef struct CompatDiagnostic {
  uint32_t start, end, severity;
  uint8_t in_package;
  const char* message;
  const char* path;
} CompatDiagnostic;

typedef struct CompatCompileResult {
  uint8_t* pdf;
  uint64_t pdf_length;
  CompatDiagnostic* items;
  uint64_t item_count;
} CompatCompileResult;

typedef char* (*Resolver)(const char*, const char*, uint32_t, uint32_t, uint32_t);

static int releases;
static Resolver resolver;

int stub_release_count(void) { return releases; }

char* stub_resolve(const char* namespace_, const char* name, uint32_t major, uint32_t minor, uint32_t patch) {
  return resolver ? resolver(namespace_, name, major, minor, patch) : NULL;
}

/* A source "no pdf" claims success without bytes; any other gives "%PDF-stub" and one warning. */
uint8_t compat_compile(const char* root, const char* main_path, const char* source, const char* preview_path,
                       const char* preview, CompatCompileResult* out) {
  (void)root, (void)main_path, (void)preview_path, (void)preview;
  CompatDiagnostic* item = malloc(sizeof *item);
  item->start = 1;
  item->end = 3;
  /* "stale": an error, with a PDF all the same, as a library that keeps its last document. */
  int stale = source != NULL && strcmp(source, "stale") == 0;
  item->severity = stale ? 0 : 1;
  item->in_package = 1;
  item->message = stale ? "stub error" : "stub warning";
  item->path = NULL;
  out->items = item;
  out->item_count = 1;
  if (source != NULL && strcmp(source, "no pdf") == 0) return 1;
  out->pdf = malloc(9);
  memcpy(out->pdf, "%PDF-stub", 9);
  out->pdf_length = 9;
  return 1;
}

/* Page 7 says yes without a path. */
uint8_t compat_jump_from_click(uint64_t page, float x, float y, uint32_t* offset, char** path) {
  (void)x, (void)y;
  if (page == 7) return 1;
  *offset = 5;
  *path = strdup("/stub/main.rnl");
  return 1;
}

uint8_t compat_jump_from_cursor(uint32_t offset, uint64_t* page, float* x, float* y) {
  *page = offset;
  *x = 3;
  *y = 4;
  return 1;
}

void compat_free_result(CompatCompileResult result) {
  free(result.pdf);
  free(result.items);
}

#ifndef STUB_WITHOUT_FREE_STRING
void compat_free_string(char* text) { free(text); }
#endif

void compat_release(void) { releases++; }

void compat_set_resolver(Resolver given) { resolver = given; }
