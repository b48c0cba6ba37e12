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

#include <stdbool.h>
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
 * error. `compiler_version` 0 is the built-in compiler; any other goes to the older compiler
 * registered for it (runel_register_compat_version), whose diagnostics replace the bridge's, and
 * whose unavailability is one error diagnostic. Returns the PDF (release it with free_pdf_buffer)
 * and its byte count through `length`, or NULL when no compile has succeeded yet. Absent `source`
 * for the built-in compiler: NULL, `length` untouched. */
RUNEL_BRIDGE_EXPORT uint8_t* compile_runel_to_pdf_in_project(const char* project_root, const char* main_path,
                                                             const char* source, const char* preview_path,
                                                             const char* preview_source, uint32_t compiler_version,
                                                             size_t* length) RUNEL_BRIDGE_NOEXCEPT;

/* The export's compile: like compile_runel_to_pdf_in_project, but the PDF is this compile's
 * document or nothing. When this compile fails (for an older compiler: reports an error), it
 * returns NULL with `length` set to 0, never the document an earlier compile left; the preview's
 * pages keep that one as before. Release the PDF with free_pdf_buffer. */
RUNEL_BRIDGE_EXPORT uint8_t* runel_compile_pdf_for_export(const char* project_root, const char* main_path,
                                                          const char* source, const char* preview_path,
                                                          const char* preview_source, uint32_t compiler_version,
                                                          size_t* length) RUNEL_BRIDGE_NOEXCEPT;

/* Asks the preview compile running now (runel_compile_in_project or
 * compile_runel_to_pdf_in_project) to stop early: it then returns without compiling further,
 * keeps the previous document, pages and diagnostics, and the same texts asked again compile in
 * full. A request made while no such compile runs is dropped when the next one starts; export
 * compiles (runel_compile_pdf_for_export) are never stopped. Takes no lock, so it returns at once:
 * call it from any thread when a newer request makes the running compile useless. */
RUNEL_BRIDGE_EXPORT void runel_cancel_compile(void) RUNEL_BRIDGE_NOEXCEPT;

/* Releases a buffer of compile_runel_to_pdf_in_project or runel_compile_pdf_for_export. */
RUNEL_BRIDGE_EXPORT void free_pdf_buffer(uint8_t* buffer) RUNEL_BRIDGE_NOEXCEPT;

/* The diagnostics of the last compile, warnings first. With `ignore_package_warnings` exactly 1,
 * warnings inside packages are left out. Release with runel_free_diagnostics_result. */
RUNEL_BRIDGE_EXPORT DiagnosticsResult runel_get_diagnostics(uint8_t ignore_package_warnings) RUNEL_BRIDGE_NOEXCEPT;

/* Releases every text of the result, then its items. */
RUNEL_BRIDGE_EXPORT void runel_free_diagnostics_result(DiagnosticsResult result) RUNEL_BRIDGE_NOEXCEPT;

/* Forgets every file read from disk; the next compile runs in full and reads them again. */
RUNEL_BRIDGE_EXPORT void runel_invalidate_files(void) RUNEL_BRIDGE_NOEXCEPT;

/* ---- Pages of the last successful compile ------------------------------------------------------
 *
 * Every page entry answers from the document of the last successful compile; a failed compile
 * leaves it in place. Page indexes start at 0; lengths are points (float). Byte buffers are
 * released with free_image_buffer.
 *
 * Display list: one page's drawing as a bare sequence of records, no header. Little-endian, no
 * padding; f32 is an IEEE single float; coordinates have their origin at the top-left corner, y
 * down, each record in the coordinates of its innermost group. Each record starts with its tag:
 *   0x01 group start: f32 a, b, c, d, tx, ty (x' = a x + c y + tx, y' = b x + d y + ty);
 *        u8 clip (0 or 1); with 1 a path, filled by the non-zero rule, in the group's coordinates;
 *        then the group's records, then a group end. Transform and clip end with the group.
 *   0x02 group end.
 *   0x10 glyph run: u32 font index (runel_font_data); f32 font size; colour; u32 glyph count n;
 *        n times {u16 glyph id, f32 x, f32 y}: each glyph's origin on the baseline.
 *   0x20 shape: u8 fill flag; with 1: colour, u8 fill rule (0 non-zero, 1 even-odd); u8 stroke
 *        flag; with 1: colour, f32 thickness, u8 cap (0 butt, 1 round, 2 square), u8 join (0 miter,
 *        1 round, 2 bevel), f32 miter limit; then a path. The fill is painted first, then the stroke.
 *   0x30 image: u32 image index (runel_image_data); f32 x, y, width, height; the image stretched
 *        over that rectangle.
 * Path: u32 command count, then per command a u8 opcode and its points: 0 move to (x, y), 1 line
 * to (x, y), 2 cubic to (x1, y1, x2, y2, x, y), 3 close (no operands; counted too).
 * Colour: four bytes red, green, blue, alpha, sRGB, straight alpha (u32 with red in the low
 * byte); paints that are not a solid colour arrive as opaque black 00 00 00 FF.
 * A page with a solid or automatic fill starts with its background, a shape over the whole page
 * (white for automatic).
 * Font indexes stay valid, and mean the same file, for the life of the process. An image index
 * means one image and is never given to another, but the image is kept only while a display list
 * the bridge keeps names it. When a compile with something to do starts, the bridge keeps the
 * lists handed out since the compile before (or, when none were, those it kept already) and frees
 * every image they do not name: its index answers as unknown from then on, and should the image
 * return, it gets a new index. So an index read from a list handed out after a compile answers at
 * least until the second compile after that one starts; asking for every page's revision after
 * each compile, as the preview does, keeps the images of all current pages. */

/* The page count, 0 without a document. */
RUNEL_BRIDGE_EXPORT size_t runel_page_count(void) RUNEL_BRIDGE_NOEXCEPT;

/* Stores the page's width and height in points and returns 1; 0 and nothing stored without a
 * document, for a page past the end, or when either pointer is NULL. */
RUNEL_BRIDGE_EXPORT uint8_t runel_page_size(size_t page, float* width, float* height) RUNEL_BRIDGE_NOEXCEPT;

/* A hash of the page's display list that changes when the drawing does; 0 without such a page.
 * Encodes the page when it is not encoded yet. */
RUNEL_BRIDGE_EXPORT uint64_t runel_page_revision(size_t page) RUNEL_BRIDGE_NOEXCEPT;

/* A copy of the page's display list with its byte count through `length`; NULL with length 0
 * without such a page or when the list is empty; NULL at once when `length` is NULL. */
RUNEL_BRIDGE_EXPORT uint8_t* runel_page_display_list(size_t page, size_t* length) RUNEL_BRIDGE_NOEXCEPT;

/* A copy of the font file behind a display list's font index, its face index within the file
 * through `face_index` (which may be NULL); NULL with length 0 for an unknown index. */
RUNEL_BRIDGE_EXPORT uint8_t* runel_font_data(uint32_t font_index, size_t* length,
                                             int32_t* face_index) RUNEL_BRIDGE_NOEXCEPT;

/* The image's RGBA pixels (straight alpha, rows top to bottom) with their size (either size
 * pointer may be NULL); NULL with length 0 for an unknown or freed index. A raster image comes at
 * its own size; an SVG or PDF page at 3 pixels per point of the placement that first showed it, at
 * most 4000 a side; one that cannot be drawn is one transparent pixel. A PDF page is drawn on the
 * first call (which needs the app's Qt application object) and kept with its image. */
RUNEL_BRIDGE_EXPORT uint8_t* runel_image_data(uint32_t image_index, uint32_t* width, uint32_t* height,
                                              size_t* length) RUNEL_BRIDGE_NOEXCEPT;

/* A copy of the whole PDF file behind a PDF image, its page index (from 0) through `page` (which
 * may be NULL); NULL with length 0 for an unknown or freed index or an image of another kind. */
RUNEL_BRIDGE_EXPORT uint8_t* runel_image_pdf_data(uint32_t image_index, int32_t* page,
                                                  size_t* length) RUNEL_BRIDGE_NOEXCEPT;

/* The page's text runs and links as JSON, released with runel_free_string; NULL without such a
 * page. {"runs":[{"x","y","size","text","cx":[..],"cw":[..],"cc":[..]}..],"links":[{"x","y","w",
 * "h", then "url", or "page", "px", "py", or nothing}..]}: runs at their baseline origin in page
 * points, "cx" and "cw" each glyph's pen offset and advance, "cc" each glyph's UTF-16 offset in
 * "text"; a link's box, and its URL or target page (from 0) and point. */
RUNEL_BRIDGE_EXPORT char* runel_page_text_json(size_t page) RUNEL_BRIDGE_NOEXCEPT;

/* One heading of the last successful compile. Both texts belong to the result. */
typedef struct OutlineItemRecord {
  uint32_t location; /* UTF-16 offset of the heading in its file; 0 when unknown */
  uint32_t level;    /* from 1 */
  uint32_t page;     /* from 0; 0 when unknown */
  float x;           /* the heading's point on its page; 0 when unknown */
  float y;
  char* title; /* never NULL */
  char* path;  /* the file on disk; NULL for package files and unknown ones */
} OutlineItemRecord;

typedef struct DocumentOutlineResult {
  OutlineItemRecord* items; /* NULL when count is 0 */
  size_t count;
  uint8_t ok; /* 0 without a document */
} DocumentOutlineResult;

/* The headings of the last successful compile, in document order. Release with
 * runel_free_document_outline_result. */
RUNEL_BRIDGE_EXPORT DocumentOutlineResult runel_document_outline(void) RUNEL_BRIDGE_NOEXCEPT;

/* Releases every text of the result, then its items. */
RUNEL_BRIDGE_EXPORT void runel_free_document_outline_result(DocumentOutlineResult result) RUNEL_BRIDGE_NOEXCEPT;

/* ---- Syntax services ----------------------------------------------------------------------------
 *
 * These read only the text they are given (NULL or invalid UTF-8 gives the empty result) and never
 * wait for a compile. Offsets and lengths are UTF-16 units; what does not fit in 32 bits is left
 * out. */

/* One coloured stretch. Kinds: 0 comment, 1 punctuation, 2 escape, 3 strong, 4 emphasis, 5 link,
 * 6 raw, 7 label, 8 reference, 9 heading, 10 list marker, 11 list term, 12 math delimiter, 13 math
 * operator, 14 keyword, 15 operator, 16 number, 17 string, 18 function, 19 interpolated, 20 error,
 * 21 no colour (parentheses in math). */
typedef struct HighlightSpanRecord {
  uint32_t start;
  uint32_t length; /* never 0 */
  uint32_t kind;
} HighlightSpanRecord;

typedef struct HighlightResult {
  HighlightSpanRecord* items; /* NULL when count is 0 */
  uint64_t count;
  void* reserved; /* always NULL */
  bool ok;        /* false for an absent text */
} HighlightResult;

/* The text's spans in order of their starts; an enclosing span (a heading, strong text) comes
 * before the spans inside it. Reuses the previous call's syntax tree, so an edit reparses only
 * what changed. Release with runel_free_highlight_result. */
RUNEL_BRIDGE_EXPORT HighlightResult runel_highlight(const char* source) RUNEL_BRIDGE_NOEXCEPT;

RUNEL_BRIDGE_EXPORT void runel_free_highlight_result(HighlightResult result) RUNEL_BRIDGE_NOEXCEPT;

/* The mode at the caret: 0 markup, 1 code, 2 math, 3 none, 4 a string inside math. An absent
 * text gives 0. */
RUNEL_BRIDGE_EXPORT uint32_t runel_cursor_mode(const char* source, uint32_t cursor) RUNEL_BRIDGE_NOEXCEPT;

/* For a bracket, brace, parenthesis or dollar sign at the caret (after it, else before it), stores
 * where its partner starts and returns true. */
RUNEL_BRIDGE_EXPORT bool runel_find_matching_bracket(const char* source, uint32_t cursor,
                                                     uint32_t* partner) RUNEL_BRIDGE_NOEXCEPT;

/* A stretch of prose to spell-check. */
typedef struct ProseRangeRecord {
  uint32_t start;
  uint32_t length; /* never 0 */
} ProseRangeRecord;

typedef struct TextRangesResult {
  ProseRangeRecord* items; /* NULL when count is 0 */
  uint64_t count;
} TextRangesResult;

/* The stretches of prose to spell-check: text and smart quotes, merged where they touch, so a word
 * with an apostrophe is one range; spaces, markup and code split ranges, raw blocks give none.
 * Release with runel_free_text_ranges. */
RUNEL_BRIDGE_EXPORT TextRangesResult runel_text_ranges(const char* source) RUNEL_BRIDGE_NOEXCEPT;

RUNEL_BRIDGE_EXPORT void runel_free_text_ranges(ProseRangeRecord* items, uint64_t count) RUNEL_BRIDGE_NOEXCEPT;

/* One heading of a text. The title belongs to the result. */
typedef struct HeadingRecord {
  uint32_t location; /* UTF-16 offset of its first "=" */
  uint32_t level;    /* the number of "=" */
  char* title;       /* its words, single-spaced */
} HeadingRecord;

typedef struct OutlineResult {
  HeadingRecord* items; /* NULL when count is 0 */
  uint64_t count;
  char* error; /* NULL on success */
  bool ok;
} OutlineResult;

/* The headings of one text, without compiling it. Release with runel_free_outline_result. */
RUNEL_BRIDGE_EXPORT OutlineResult runel_outline(const char* source) RUNEL_BRIDGE_NOEXCEPT;

/* Releases every title, the items, then the error text. */
RUNEL_BRIDGE_EXPORT void runel_free_outline_result(OutlineResult result) RUNEL_BRIDGE_NOEXCEPT;

/* Releases a byte buffer of the page, font and image entries. Never give it a text. */
RUNEL_BRIDGE_EXPORT void free_image_buffer(uint8_t* buffer) RUNEL_BRIDGE_NOEXCEPT;

/* Releases a text returned by an entry. Never give it a byte buffer. */
RUNEL_BRIDGE_EXPORT void runel_free_string(char* text) RUNEL_BRIDGE_NOEXCEPT;

/* ---- Jumps between source and preview ----
 * Both read the document of the last successful compile and run under the state's lock. A compiler
 * version other than 0 asks that older compiler about its last document, without the lock; one
 * that cannot be loaded answers false. Every failure is a false result that writes nothing (apart
 * from the path pointer, see below). */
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

/* ---- Completions ---- */

/* One completion. The three texts belong to the AutocompleteResult that holds it. */
typedef struct CompletionItemRecord {
  char* label;  /* what the list shows */
  char* apply;  /* what replaces the text from the apply offset to the caret, maybe with "${}"
                 * placeholders; empty when the label is what to insert */
  char* detail; /* a short description, or the empty text */
  uint32_t kind; /* 0 syntax, 1 function, 2 type, 3 parameter, 4 constant, 5 path, 6 package,
                  * 7 label, 8 font, 9 symbol */
} CompletionItemRecord;

typedef struct AutocompleteResult {
  uint32_t apply_offset;       /* UTF-16 offset where the replaced text starts */
  CompletionItemRecord* items; /* NULL when count is 0 */
  uint64_t count;
  bool ok; /* always true */
} AutocompleteResult;

/* The completions at `caret` (a UTF-16 offset) of `text`, the editor's text of the main file,
 * against the project and document of the last compile. Absent text or no completion at the
 * caret gives count 0 with the caret as apply offset. Runs under the state's lock. Release with
 * runel_free_autocomplete_result. */
RUNEL_BRIDGE_EXPORT AutocompleteResult runel_autocomplete(const char* text, uint32_t caret) RUNEL_BRIDGE_NOEXCEPT;

/* Releases every item's texts, then the items. */
RUNEL_BRIDGE_EXPORT void runel_free_autocomplete_result(AutocompleteResult result) RUNEL_BRIDGE_NOEXCEPT;

/* ---- Symbols ---- */

typedef struct SymbolPairRecord {
  char* name; /* the dotted name, "arrow.r" */
  char* text; /* what it stands for */
} SymbolPairRecord;

typedef struct SymbolTableResult {
  SymbolPairRecord* pairs; /* NULL when count is 0 */
  uint64_t count;
  char* error; /* NULL: building the table cannot fail short of ending the process */
  bool ok;     /* true */
} SymbolTableResult;

/* Every named symbol of the standard library with its text, sorted by name byte-wise, each name
 * once, deprecated variants left out. Needs no project; any thread. Every call gives its own
 * copies: release them with runel_free_symbols_result. */
RUNEL_BRIDGE_EXPORT SymbolTableResult runel_symbols(void) RUNEL_BRIDGE_NOEXCEPT;

/* Releases every pair's texts, the pairs and the error text. */
RUNEL_BRIDGE_EXPORT void runel_free_symbols_result(SymbolTableResult result) RUNEL_BRIDGE_NOEXCEPT;

/* ---- Bibliographies ---- */

/* The entries of a BibTeX text as compact JSON, released with runel_free_string:
 * [{"key","kind","start","len","fields":[{"name","raw"}..]}..], in text order. "start" and "len"
 * are UTF-16 units from the entry's "@" through its closing "}"; "raw" is a value as written, braces,
 * quotes and trailing blanks included. Abbreviations stay unexpanded; "@string", "@preamble" and
 * "@comment" blocks are no entries. NULL for a NULL text, invalid UTF-8 or any error in the text.
 * Needs no project; any thread. */
RUNEL_BRIDGE_EXPORT char* runel_bib_parse(const char* text) RUNEL_BRIDGE_NOEXCEPT;

/* ---- SVG files ---- */

/* The SVG (or gzip-compressed SVG) document rendered at `scale` pixels per user unit: RGBA pixels,
 * premultiplied alpha, rows top to bottom, released with free_image_buffer. A scale that is not a
 * positive finite number counts as 1. Each side is ceil(size * scale), at least 1 and at most
 * 16000, and the area at most 2^26 pixels (both sides shrink evenly); the drawing fills the bitmap.
 * Stores the bitmap's and the document's size and the byte count only on success; NULL for bytes
 * that are no SVG or any NULL pointer. The document reads no other file. Any thread. */
RUNEL_BRIDGE_EXPORT uint8_t* runel_render_svg(const uint8_t* data, uint64_t length, uint32_t* out_width,
                                              uint32_t* out_height, float* out_svg_width, float* out_svg_height,
                                              float scale, uint64_t* out_length) RUNEL_BRIDGE_NOEXCEPT;

/* ---- Packages ----
 * A package is looked for in the project (a folder below the root with a "runel.toml"), then in
 * the local namespaces, then in the data and cache folders; a "preview" package found nowhere is
 * downloaded into the cache. None of these entries holds the state's lock while it reads files or
 * the network. */

/* Loads the registry's index of "preview" packages for import completion: from the cache file
 * beside the package cache, and from the registry when that file is missing or a day old (a
 * download with any valid entry rewrites it). Silent. */
RUNEL_BRIDGE_EXPORT void runel_load_package_index(void) RUNEL_BRIDGE_NOEXCEPT;

/* Replaces the local namespaces with a JSON array of {"namespace", "path"} objects or
 * [namespace, path] pairs; names lose surrounding white space and leading "@". NULL or any fault
 * empties the table. Silent. */
RUNEL_BRIDGE_EXPORT void runel_set_local_namespaces(const char* json) RUNEL_BRIDGE_NOEXCEPT;

/* Makes the package version ("@namespace/name:version"; the "@" may be left out) present,
 * downloading a "preview" one into the cache. NULL when it is there afterwards, else a message;
 * release it with runel_free_string. */
RUNEL_BRIDGE_EXPORT char* runel_download_package(const char* specifier) RUNEL_BRIDGE_NOEXCEPT;

/* The package cache folder, or NULL without a home folder; release it with runel_free_string. */
RUNEL_BRIDGE_EXPORT char* runel_package_cache_dir(void) RUNEL_BRIDGE_NOEXCEPT;

/* Removes a file or folder strictly inside the package cache or data folder (a link itself, never
 * what it points to), then the folders that left empty. NULL on success, also when nothing was
 * there; else a message, released with runel_free_string. */
RUNEL_BRIDGE_EXPORT char* runel_remove_package(const char* path) RUNEL_BRIDGE_NOEXCEPT;

/* ---- Older compilers ---- */

/* Names the library of an older compiler version (1 and up; "librunel_compat_<version>.so"),
 * which the app checked before. Loaded on the first compile or jump with that version, it stays in
 * use until unregistered; registering again changes only the path a later load takes. Version 0, a
 * NULL, empty or non-UTF-8 path are ignored. */
RUNEL_BRIDGE_EXPORT void runel_register_compat_version(uint32_t version, const char* path) RUNEL_BRIDGE_NOEXCEPT;

/* Drops the version's compile state, unloads its library and forgets its path. */
RUNEL_BRIDGE_EXPORT void runel_unregister_compat_version(uint32_t version) RUNEL_BRIDGE_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
