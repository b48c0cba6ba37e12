// One compile of a world followed by its PDF export, as the command line and the editor bridge run
// it: the compile, on success the export with the given (or the default) options, each timed on a monotonic
// clock, then the eviction of memoised results that went three compiles unused.
//
// Runs on the caller's thread (the compile's layout may use more); the world is only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runel/compiler/compile.h"
#include "runel/compiler/document_ahead.h"

namespace runel {

struct PdfOptions;

struct PdfCompile {
  CompileResult compile;
  // The file, or the export's errors; none when the compile failed. Empty when the options' sink
  // took the file.
  std::optional<SourceResult<std::vector<uint8_t>>> pdf;
  // What the export left out of the file, unique by span and message.
  Diagnostics pdf_warnings;
  // An edit's export may be made beside the compile's last layouts, on the document the compile
  // then returns: its time counts in the compile's, and the export's is only what it added after.
  double compile_ms = 0;
  double export_ms = 0;  // 0 without an export
  size_t pages = 0;      // of the compiled document, 0 without one
};

// The PDF export of the document a compile hands on ahead, made with `options` (which must outlive
// it) beside the layouts and checks the compile still runs: an edit's export then waits for no
// more than the slowest of them.
class ExportAhead final : public DocumentAhead {
 public:
  explicit ExportAhead(const PdfOptions& options);
  ~ExportAhead();
  ExportAhead(const ExportAhead&) = delete;
  ExportAhead& operator=(const ExportAhead&) = delete;

  void take(const PagedDocument& document) override;
  // Moves the export into `pdf` and `warnings` when `output` is the document it was made of;
  // false otherwise (also when none was made). Taken and wasted exports count as the hits and
  // misses of "export_ahead".
  bool move_into(const PagedDocument& output, std::optional<SourceResult<std::vector<uint8_t>>>& pdf,
                 Diagnostics& warnings);

 private:
  const PdfOptions& m_options;
  std::optional<SourceResult<std::vector<uint8_t>>> m_pdf;
  Diagnostics m_warnings;
  // Held only to be compared.
  std::shared_ptr<const PagedIntrospector> m_made_for;
};

PdfCompile compile_pdf(const World& world);
PdfCompile compile_pdf(const World& world, const PdfOptions& options);
// One-shot (`CacheUse::OneShot`): the compile drops stale iterations' results as it goes, and
// every memoised result is freed beside the export, which then holds only the document, keeps no
// page for a later export and lets the document's pages go once it has drawn them (the returned
// document has none; `pages` counts them). The freeing may go on after the return: a caller that measures
// memory waits for it (`memo::wait_released`), one that ends the process stops it
// (`memo::stop_releasing`).
PdfCompile compile_pdf(const World& world, const PdfOptions& options, CacheUse caches);

// "⏱CORE compile  layout=12.3ms  pdfEmit=4.5ms  pages=6" and a line feed, one decimal each.
std::string timing_line(double compile_ms, double export_ms, size_t pages);
std::string timing_line(const PdfCompile& run);

}  // namespace runel
