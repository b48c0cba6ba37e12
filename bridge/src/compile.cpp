// The C entries of compiling, exporting and reporting. Each converts its texts before it takes
// the state's lock; none lets anything but its result reach the caller.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "arena.h"
#include "c_results.h"
#include "compat_loader.h"
#include "runel/compiler/compile_pdf.h"
#include "runel/pdf/pdf.h"
#include "runel/utils/fatal.h"
#include "runel/utils/utf8.h"
#include "runel_bridge.h"

namespace runel::bridge {

namespace {

// NULL and invalid UTF-8 are absent.
std::optional<std::string> text_arg(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::string_view view(text);
  if (validate_utf8(view).is_err()) return std::nullopt;
  return std::string(view);
}

// Paths count as absent when empty too.
std::optional<std::string> path_arg(const char* text) {
  std::optional<std::string> path = text_arg(text);
  if (path && path->empty()) return std::nullopt;
  return path;
}

// One call's arguments as owned copies, so that nothing later depends on the caller's buffers. An
// absent `source` means there is nothing to compile, and each entry returns on it before it takes
// the lock.
struct Texts {
  std::optional<std::string> root;
  std::optional<std::string> main_path;
  std::optional<std::string> source;
  std::optional<std::string> preview_path;
  std::optional<std::string> preview_source;
};

Texts texts_of(const char* root, const char* main_path, const char* source, const char* preview_path,
               const char* preview_source) {
  // Paths and contents differ in what empty means: an empty source or preview source is kept as a
  // real, empty text, while an empty path is treated like NULL.
  return Texts{path_arg(root), path_arg(main_path), text_arg(source), path_arg(preview_path), text_arg(preview_source)};
}

// Needs `texts.source` to be present, as it is dereferenced without a test, and the state's lock
// to be held by the caller. The texts are moved out, so `texts` must not be read again afterwards.
size_t drive(BridgeState& state, Texts& texts, DocumentAhead* ahead = nullptr, bool cancellable = false) {
  return compile_driver(state, std::move(texts.root), std::move(texts.main_path), std::move(*texts.source),
                        std::move(texts.preview_path), std::move(texts.preview_source), ahead, cancellable);
}

// The steady clock keeps the figure right when the system's time is set during a compile.
double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Severity 0 is an error; a list with nothing but other severities, or an empty one, counts as a
// success.
bool has_error(const std::vector<DiagnosticRecord>& diagnostics) {
  for (const DiagnosticRecord& record : diagnostics)
    if (record.severity == 0) return true;
  return false;
}

// The two PDF entries. Only `own_document` decides what a failed compile exports: the previous
// document, or nothing.
uint8_t* compile_to_pdf(const char* project_root, const char* main_path, const char* source, const char* preview_path,
                        const char* preview_source, uint32_t compiler_version, size_t* length, bool own_document) {
  // Runs for version 0 as well, before the branch: going back from an older compiler to the
  // built-in one also has to be noted, or the older one's compile state would stay.
  note_active_version(compiler_version);
  if (compiler_version != 0) {
    // Called without the state's lock, which is taken only afterwards to read the diagnostics that
    // this compile left.
    uint8_t* pdf = compat_compile_pdf(compiler_version, project_root, main_path, source, preview_path, preview_source,
                                      length);
    // An older compiler may hand back its previous document too; its errors tell.
    if (pdf != nullptr && own_document && has_error(lock_state().state.diagnostics)) {
      // The dropped buffer never reaches the caller, so it is freed here, and the length is reset
      // because the call above was given the same pointer to fill.
      std::free(pdf);
      if (length != nullptr) *length = 0;
      return nullptr;
    }
    return pdf;
  }
  Texts texts = texts_of(project_root, main_path, source, preview_path, preview_source);
  if (!texts.source) return nullptr;
  StateAccess access = lock_state();
  // An edit's export starts on its likely output while the compile still checks it.
  const PdfOptions options = PdfOptions::default_();
  // Declared after `access`, so it is destroyed first, while the state's lock is still held. Both
  // the compile and the export below get its address, which is why it lives across the two.
  ExportAhead early(options);
  auto start = std::chrono::steady_clock::now();
  // The last argument makes only the preview's compile cancellable; an export the user asked for
  // is not given up when a newer edit raises the cancel flag.
  size_t pages = drive(access.state, texts, &early, !own_document);
  double compile_ms = ms_since(start);
  // Suppose one compile succeeds and the next fails: the state still has the first document, but
  // `document_current` is false. With `own_document` the caller gets NULL and length 0; without it
  // the code goes on and exports what the state holds.
  if (own_document && !access.state.document_current) {
    if (length != nullptr) *length = 0;
    return nullptr;
  }
  start = std::chrono::steady_clock::now();
  // The caller may pass NULL for the length; the export still gets a place to write it.
  size_t ignored = 0;
  uint8_t* pdf = export_pdf(access.state, length != nullptr ? length : &ignored, &early);
  double export_ms = ms_since(start);
  std::fputs(timing_line(compile_ms, export_ms, pages).c_str(), stderr);
  return pdf;
}

}  // namespace

}  // namespace runel::bridge

namespace bridge = runel::bridge;

// Compiles without exporting, so there is no export to start ahead and `drive` gets a null pointer
// for it. An unusable source gives 0 and leaves the state as it was.
extern "C" size_t runel_compile_in_project(const char* project_root, const char* main_path, const char* source,
                                           const char* preview_path, const char* preview_source) noexcept {
  bridge::Texts texts = bridge::texts_of(project_root, main_path, source, preview_path, preview_source);
  if (!texts.source) return 0;
  bridge::StateAccess access = bridge::lock_state();
  return bridge::drive(access.state, texts, nullptr, true);
}

// Takes no lock on purpose: the running compile holds the state's lock, so waiting for it here
// would mean waiting for the very compile to be stopped.
extern "C" void runel_cancel_compile(void) noexcept { bridge::compile_cancel_flag().store(true); }

// After a failed compile the PDF may be that of the previous document, so a result other than NULL
// does not prove success; the diagnostics tell.
extern "C" uint8_t* compile_runel_to_pdf_in_project(const char* project_root, const char* main_path,
                                                    const char* source, const char* preview_path,
                                                    const char* preview_source, uint32_t compiler_version,
                                                    size_t* length) noexcept {
  return bridge::compile_to_pdf(project_root, main_path, source, preview_path, preview_source, compiler_version,
                                length, false);
}

extern "C" uint8_t* runel_compile_pdf_for_export(const char* project_root, const char* main_path, const char* source,
                                                 const char* preview_path, const char* preview_source,
                                                 uint32_t compiler_version, size_t* length) noexcept {
  return bridge::compile_to_pdf(project_root, main_path, source, preview_path, preview_source, compiler_version,
                                length, true);
}

// Releases what either PDF entry returned; the buffers come from the C allocator, so `delete`
// would be wrong. NULL does nothing.
extern "C" void free_pdf_buffer(uint8_t* buffer) noexcept { std::free(buffer); }

// Counts first and fills second, with the same test and under one lock, so the array fits exactly.
// With an error, a package warning and a warning of the project's own, the argument 1 gives a
// count of 2. Any argument other than 1 filters nothing.
extern "C" DiagnosticsResult runel_get_diagnostics(uint8_t ignore_package_warnings) noexcept {
  bridge::StateAccess access = bridge::lock_state();
  size_t count = 0;
  auto reported = [&](const bridge::DiagnosticRecord& record) {
    return !(ignore_package_warnings == 1 && record.severity == 1 && record.in_package == 1);
  };
  for (const bridge::DiagnosticRecord& record : access.state.diagnostics) count += reported(record) ? 1 : 0;
  DiagnosticsResult result{nullptr, 0, 1};
  if (count == 0) return result;
  auto* items = static_cast<DiagnosticItemRecord*>(std::calloc(count, sizeof(DiagnosticItemRecord)));
  if (items == nullptr) runel::fatal("out of memory");
  size_t at = 0;
  for (const bridge::DiagnosticRecord& record : access.state.diagnostics) {
    if (!reported(record)) continue;
    // The texts are copied for the caller, so the result stays valid when a later compile replaces
    // the diagnostics.
    items[at++] = DiagnosticItemRecord{record.start, record.end, record.severity, bridge::c_text(record.message),
                                       bridge::c_text(record.path)};
  }
  result.items = items;
  result.count = count;
  return result;
}

// Frees the texts before the array, since their pointers are stored in it. The struct comes by
// value, so the caller's copy keeps its old pointers and must not be passed again.
extern "C" void runel_free_diagnostics_result(DiagnosticsResult result) noexcept {
  if (result.items == nullptr || result.count == 0) return;
  for (uint64_t i = 0; i < result.count; ++i) {
    std::free(result.items[i].message);
    std::free(result.items[i].path);
  }
  std::free(result.items);
}

// Makes the next compile look at everything anew. The slots and the package folders have locks of
// their own besides the state's; the inner block releases the first before the second is taken, so
// the two are never held together here.
extern "C" void runel_invalidate_files(void) noexcept {
  bridge::StateAccess access = bridge::lock_state();
  access.state.force_recompile = true;
  {
    std::lock_guard lock(access.state.file_slots_lock);
    access.state.file_slots.clear();
    access.state.rescan_packages = true;
  }
  std::lock_guard lock(access.state.package_dirs_lock);
  access.state.package_dirs.clear();
}

extern "C" void free_image_buffer(uint8_t* buffer) noexcept { std::free(buffer); }

extern "C" void runel_free_string(char* text) noexcept { std::free(text); }
