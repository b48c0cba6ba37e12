/*
 * Keeps one long-lived state for the process and turns the editor's texts into a paged document,
 * diagnostics and PDF bytes. lock_state hands out that state with its mutex held, and
 * compile_driver then compares the request with the texts, root and file ids of the last run,
 * compiling when something differs or a recompile is forced. A successful run replaces the stored
 * document, while a failed one replaces the diagnostics and leaves the earlier document for
 * export_pdf. The cancel flag lives outside the mutex, so it can be set while a compile holds the
 * lock.
 */
#include "arena.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "runel/compiler/compile.h"
#include "runel/compiler/compile_pdf.h"
#include "runel/compiler/library.h"
#include "runel/library/engine/trace.h"
#include "runel/library/file_error.h"
#include "runel/memo/eviction.h"
#include "runel/memo/release.h"
#include "runel/pdf/pdf.h"
#include "runel/syntax/path.h"
#include "runel/syntax/try_intern.h"
#include "packages.h"
#include "render.h"
#include "utf16.h"

namespace runel::bridge {

namespace {

constexpr std::string_view kDefaultMain = "main.rnl";

// Two absent roots match, and an absent one never matches a present one. The comparison is purely
// textual: "/a//b/" equals "/a/b", but "/a/./b" does not, and links are not followed.
bool same_root(const std::optional<std::filesystem::path>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  // Component by component, so a trailing or doubled separator makes no difference.
  auto components = [](const std::filesystem::path& path) {
    std::vector<std::string> out;
    for (const std::filesystem::path& part : path) {
      if (!part.empty()) out.push_back(part.native());
    }
    return out;
  };
  return components(*a) == components(std::filesystem::path(*b));
}

// Edits the kept source in place while the file id stays the same. A different id needs a new
// source, since the old one is tied to its file.
void replace_or_make(std::optional<Source>& kept, FileId id, std::string_view text) {
  if (kept && kept->id() == id) {
    kept->replace(text);
  } else {
    kept = Source::new_(id, std::string(text));
  }
}

// Each file's source, kept alive for its index, which reads its text.
struct FileOffsets {
  std::optional<Source> source;
  Utf16Index index;
};
using Utf16Cache = std::unordered_map<FileId, FileOffsets>;

void record_diagnostic(const ArenaWorld& world, const BridgeState& state, Utf16Cache& tables,
                       std::vector<DiagnosticRecord>& out, const CompilerDiagnostic& diagnostic) {
  DiagnosticRecord record;
  record.message = std::string(diagnostic.message.view());
  // Hints are folded into the message, one per line, so a diagnostic with two hints adds two lines
  // to its text.
  for (const Hint& hint : diagnostic.hints) {
    record.message += '\n';
    record.message += hint.text.view();
  }
  record.severity = diagnostic.severity == Severity::Warning ? 1 : 0;
  std::optional<FileId> id = diagnostic.span.get().id();
  if (id) {
    // A span that resolves to no range is reported at 0 to 0, but still with its file.
    std::optional<IndexRange> range = diag_span_range(&world, diagnostic.span);
    uint64_t start = range ? range->first : 0;
    uint64_t end = range ? range->second : 0;
    record.in_package = id->get().root.package_spec().has_value() ? 1 : 0;
    // Diagnostics of one compile share this table, so a file with ten errors is loaded and indexed
    // once.
    auto offsets = tables.find(*id);
    if (offsets == tables.end()) {
      // A file that cannot be loaded indexes as the empty text: every position is 0.
      auto loaded = world.source(*id);
      std::optional<Source> source;
      if (loaded.is_ok()) source = loaded.release_value();
      Utf16Index index(source ? source->text() : std::string_view());
      offsets = tables.emplace(*id, FileOffsets{std::move(source), std::move(index)}).first;
    }
    record.start = narrow_offset(offsets->second.index.at(start));
    record.end = narrow_offset(offsets->second.index.at(end));
    auto path = resolve_file_path(state, *id);
    if (path.is_ok()) record.path = display_path(path.value());
  }
  out.push_back(std::move(record));
}

}  // namespace

BridgeState::BridgeState(Library library, FileId main)
    : library(std::move(library)), main_id(main), preview_id(main) {}

// A path that is malformed or cannot be interned yields the id of main.rnl instead of an error, so
// callers always get a usable id, and two such paths get the same one.
FileId project_file_id(std::string_view text) {
  // Interned before any other name of the editor's, so it exists when every identifier is taken.
  static const FileId fallback = FileId::new_(RootedPath{PathRoot::project(), VirtualPath::new_(kDefaultMain).release_value()});
  auto path = VirtualPath::new_(text);
  if (path.is_err()) return fallback;
  return try_intern(RootedPath{PathRoot::project(), path.release_value()}).value_or(fallback);
}

std::unique_ptr<BridgeState> new_bridge_state() {
  auto state = std::make_unique<BridgeState>(default_library(), project_file_id(kDefaultMain));
  attach_fonts(*state);
  return state;
}

// The reference may be used only while the returned lock is held. The mutex is not recursive, so a
// thread that already holds a StateAccess must not call this again.
StateAccess lock_state() {
  // Never destroyed: entries may run on other threads while the process exits.
  static std::mutex* const lock = new std::mutex;
  static BridgeState* const state = new_bridge_state().release();
  return StateAccess{std::unique_lock(*lock), *state};
}

std::atomic<bool>& compile_cancel_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

// Returns the page count of the stored document, not a success code. If a 5-page document is
// followed by a compile with errors, the result is still 5 and document_current turns false.
size_t compile_driver(BridgeState& state, std::optional<std::string> root, std::optional<std::string> main_path,
                      std::string source, std::optional<std::string> preview_path,
                      std::optional<std::string> preview_source, DocumentAhead* ahead, bool cancellable) {
  std::string main_text = main_path.value_or(std::string(kDefaultMain));
  FileId main_id = project_file_id(main_text);
  FileId preview_id = main_id;
  // An absent, empty or identical preview path means the main file is previewed.
  if (preview_path && !preview_path->empty() && *preview_path != main_text) preview_id = project_file_id(*preview_path);

  // Reading the flag also clears it, so one request forces one compile.
  bool forced = std::exchange(state.force_recompile, false);
  auto pages = [&] { return state.document ? state.document->pages.size() : size_t{0}; };
  if (!forced && same_root(state.root, root) && state.main_id == main_id && state.preview_id == preview_id &&
      state.main_source && state.main_source->text() == source &&
      (preview_id == main_id ||
       (state.preview_source && preview_source && state.preview_source->text() == *preview_source))) {
    return pages();
  }

  // Files read from disk are kept while their stamps hold; another project's are not.
  if (!same_root(state.root, root)) {
    std::lock_guard lock(state.file_slots_lock);
    state.file_slots.clear();
    state.rescan_packages = true;
  }
  // Assigned only after the comparison above, which needs the previous root.
  state.root = root ? std::optional<std::filesystem::path>(*root) : std::nullopt;
  state.main_id = main_id;
  state.preview_id = preview_id;
  state.compile_round++;
  // The flag is tested first, so it is cleared on every pass and a requested rescan skips the
  // manifest check.
  if (std::exchange(state.rescan_packages, false) || !project_manifests_unchanged()) scan_project_packages(state.root);
  if (std::vector<KnownPackage> own = project_package_list(); own != state.project_packages) {
    state.project_packages = std::move(own);
    rebuild_known_packages(state, collect_known_packages());
  }
  retire_display_lists(state);
  {
    std::lock_guard lock(state.package_dirs_lock);
    state.package_dirs.clear();
  }
  replace_or_make(state.main_source, main_id, source);
  if (preview_id == main_id) {
    state.preview_source.reset();
  } else {
    // A preview file sent without text compiles as empty. It also never passes the unchanged test
    // above, which requires a text.
    replace_or_make(state.preview_source, preview_id, preview_source.value_or(std::string()));
  }

  ArenaWorld world(state);
  // A request made before this compile was meant for one that has ended.
  std::atomic<bool>* cancel = cancellable ? &compile_cancel_flag() : nullptr;
  if (cancel != nullptr) cancel->store(false);
  CompileResult result = compile(world, CacheUse::Keep, ahead, cancel);
  if (result.cancelled) {
    // Nothing of it is reported; the same texts asked again compile in full. It counts as no
    // round of eviction, so quick typing ages no entry.
    state.force_recompile = true;
    // The stored document and diagnostics still belong to the last finished compile. The sources
    // already hold the new texts, so without the forced flag an identical request would be taken
    // as unchanged and never compile.
    return pages();
  }
  std::vector<DiagnosticRecord> records;
  Utf16Cache tables;
  for (const CompilerDiagnostic& warning : result.warnings) record_diagnostic(world, state, tables, records, warning);
  if (result.output.is_err()) {
    for (const CompilerDiagnostic& error : result.output.error()) record_diagnostic(world, state, tables, records, error);
  }
  state.diagnostics = std::move(records);
  state.document_current = result.output.is_ok();
  if (result.output.is_ok()) {
    // Replacing the shared pointer leaves the old document alive for anyone still holding it.
    state.document = std::make_shared<const PagedDocument>(result.output.release_value());
  } else {
    const Diagnostics& errors = result.output.error();
    std::string report = fmt::format("Runel compilation failed with {} errors\n", errors.size());
    for (const CompilerDiagnostic& error : errors) report += fmt::format("Error: {}\n", error.message.view());
    std::fputs(report.c_str(), stderr);
  }
  // Failed compiles count as a round too; unchanged requests return before this point.
  memo::evict_later(3);
  return pages();
}

// The caller owns the returned buffer and must release it with free. Null means no document, a
// failed export or no memory; length may have been written even then, so test the pointer first.
uint8_t* export_pdf(const BridgeState& state, size_t* length, ExportAhead* early) {
  if (!state.document) return nullptr;
  std::optional<SourceResult<std::vector<uint8_t>>> pdf;
  Diagnostics ignored;
  // Work done ahead is used only if it can be moved out for this document; otherwise the whole PDF
  // is produced here.
  if (early == nullptr || !early->move_into(*state.document, pdf, ignored))
    pdf = runel_pdf::pdf(*state.document, PdfOptions::default_());
  if (pdf->is_err()) return nullptr;
  const std::vector<uint8_t>& bytes = pdf->value();
  *length = bytes.size();
  // malloc(0) may return null, which would look like a failure, so at least one byte is requested.
  auto* buffer = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (buffer == nullptr) return nullptr;
  std::memcpy(buffer, bytes.data(), bytes.size());
  return buffer;
}

}  // namespace runel::bridge
