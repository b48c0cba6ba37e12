/* The compiler bridge: the C entries through which the desktop app compiles the editor's text.
 *
 * Texts in are NUL-terminated UTF-8 and are copied before an entry returns; NULL or invalid UTF-8
 * counts as absent. Texts out are new NUL-terminated UTF-8 (a text that would hold a NUL arrives
 * empty). Positions in source texts are UTF-16 code-unit offsets. Byte buffers come from malloc,
 * with their length through a size_t out-parameter; an empty result is NULL. Every result has one
 * release entry, and every release entry accepts NULL and empty results.
 *
 * Entries may be called from any thread; the project's state is process-wide and behind one lock,
 * so compiles and the queries about their result run one at a time. A fault inside an entry ends
 * the process; expected failures are results only. */
#ifndef RUNEL_BRIDGE_H
#define RUNEL_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define RUNEL_BRIDGE_EXPORT __attribute__((visibility("default")))
#else
#define RUNEL_BRIDGE_EXPORT
#endif

#ifdef __cplusplus
#define RUNEL_BRIDGE_NOEXCEPT noexcept
extern "C" {
#else
#define RUNEL_BRIDGE_NOEXCEPT
#endif

/* One diagnostic of the last compile. Both texts belong to the DiagnosticsResult that holds it. */
typedef struct DiagnosticItemRecord {
  uint32_t start;    /* UTF-16 offset in the file's text; 0 without a file */
  uint32_t end;      /* UTF-16 offset; 0 without a file */
  uint32_t severity; /* 0 error, 1 warning */
  char* message;     /* the message, then each hint after a line feed */
  char* path;        /* the file on disk, or the empty text */
} DiagnosticItemRecord;

typedef struct DiagnosticsResult {
  DiagnosticItemRecord* items; /* NULL when count is 0 */
  uint64_t count;
  uint8_t ok; /* always 1 */
} DiagnosticsResult;

/* Compiles the editor's text `source` as the main file `main_path` (relative to `project_root`;
 * "main.rnl" when absent), starting from the preview file `preview_path` with the text
 * `preview_source` when one is given. Without a root only the two given texts exist. Returns the
 * page count of the last successful compile, 0 when there is none; 0 at once when `source` is
 * absent. Unchanged arguments compile nothing. Borrows every text for the call only. */
RUNEL_BRIDGE_EXPORT size_t runel_compile_in_project(const char* project_root, const char* main_path, const char* source,
                                                    const char* preview_path,
                                                    const char* preview_source) RUNEL_BRIDGE_NOEXCEPT;

/* The same compile, then the stored document as tagged PDF, with one timing line on standard
 * error. `compiler_version` 0 is the built-in compiler. Returns the PDF (release it with
 * free_pdf_buffer) and its byte count through `length`, or NULL when no compile has succeeded yet.
 * Absent `source`: NULL, `length` untouched. */
RUNEL_BRIDGE_EXPORT uint8_t* compile_runel_to_pdf_in_project(const char* project_root, const char* main_path,
                                                             const char* source, const char* preview_path,
                                                             const char* preview_source, uint32_t compiler_version,
                                                             size_t* length) RUNEL_BRIDGE_NOEXCEPT;

/* Releases a buffer of compile_runel_to_pdf_in_project. */
RUNEL_BRIDGE_EXPORT void free_pdf_buffer(uint8_t* buffer) RUNEL_BRIDGE_NOEXCEPT;

/* The diagnostics of the last compile, warnings first. With `ignore_package_warnings` exactly 1,
 * warnings inside packages are left out. Release with runel_free_diagnostics_result. */
RUNEL_BRIDGE_EXPORT DiagnosticsResult runel_get_diagnostics(uint8_t ignore_package_warnings) RUNEL_BRIDGE_NOEXCEPT;

/* Releases every text of the result, then its items. */
RUNEL_BRIDGE_EXPORT void runel_free_diagnostics_result(DiagnosticsResult result) RUNEL_BRIDGE_NOEXCEPT;

/* Forgets every file read from disk; the next compile runs in full and reads them again. */
RUNEL_BRIDGE_EXPORT void runel_invalidate_files(void) RUNEL_BRIDGE_NOEXCEPT;

/* Releases a byte buffer of the page, font and image entries. Never give it a text. */
RUNEL_BRIDGE_EXPORT void free_image_buffer(uint8_t* buffer) RUNEL_BRIDGE_NOEXCEPT;

/* Releases a text returned by an entry. Never give it a byte buffer. */
RUNEL_BRIDGE_EXPORT void runel_free_string(char* text) RUNEL_BRIDGE_NOEXCEPT;

/* ---- Jumps between source and preview ----
 * Both read the document of the last successful compile and run under the state's lock. A compiler
 * version other than 0 answers false: older compilers cannot be loaded yet. Every failure is a
 * false result that writes nothing (apart from the path pointer, see below). */
#include <stdbool.h>

/* The source position under the point (`x`, `y`), in points from the top-left corner of page
 * `page_index` (from 0); NaN counts as 0. On success writes the UTF-16 offset into the file's text
 * and the file's path on disk (release it with runel_free_string) and returns true. Links, files
 * of packages and items without a source answer false. Sets `*out_path` to NULL first whenever
 * both out-pointers are given. */
RUNEL_BRIDGE_EXPORT bool runel_jump_from_click(uint64_t page_index, uint32_t compiler_version, float x, float y,
                                               uint32_t* out_offset, char** out_path) RUNEL_BRIDGE_NOEXCEPT;

/* Where the text at the caret (a UTF-16 offset into the main file's text) was set: the page index
 * (from 0) and the left edge of its first glyph on the baseline, in points. A caret in white space
 * takes the text before it, else the text after it. */
RUNEL_BRIDGE_EXPORT bool runel_jump_from_cursor(uint32_t offset, uint32_t compiler_version, uint64_t* out_page_index,
                                                float* out_x, float* out_y) RUNEL_BRIDGE_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
