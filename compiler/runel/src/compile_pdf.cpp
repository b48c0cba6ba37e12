#include "runel/compiler/compile_pdf.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "document_ahead.h"
#include "runel/memo/cache.h"
#include "runel/memo/release.h"
#include "runel/pdf/pdf.h"

namespace runel {

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// How many exports made ahead were taken (hits) and made in vain (misses). Never destroyed: it
// stays registered until the process ends.
memo::Tally& export_counts() {
  static auto* const counts = new memo::Tally("export_ahead");
  return *counts;
}

// The export of the document a compile hands on ahead, made beside the layouts and checks it still
// runs: an edit's export then waits for no more than the slowest of them.
class ExportAhead final : public DocumentAhead {
 public:
  explicit ExportAhead(const PdfOptions& options) : m_options(options) {}

  void take(const PagedDocument& document) override {
    Sink warnings;
    m_pdf = runel_pdf::pdf(document, m_options, warnings);
    m_warnings = std::move(warnings).warnings();
    m_made_for = document.introspector;
  }

  // The export of `output` into `run`, when it is the document taken; false otherwise.
  bool move_into(PdfCompile& run, const PagedDocument& output) {
    if (!m_pdf) return false;
    if (m_made_for != output.introspector) {
      export_counts().miss();
      return false;
    }
    export_counts().hit();
    run.pdf = std::move(m_pdf);
    run.pdf_warnings = std::move(m_warnings);
    return true;
  }

 private:
  const PdfOptions& m_options;
  std::optional<SourceResult<std::vector<uint8_t>>> m_pdf;
  Diagnostics m_warnings;
  // Held only to be compared.
  std::shared_ptr<const PagedIntrospector> m_made_for;
};

}  // namespace

PdfCompile compile_pdf(const World& world) { return compile_pdf(world, PdfOptions::default_()); }

PdfCompile compile_pdf(const World& world, const PdfOptions& options) {
  return compile_pdf(world, options, CacheUse::Keep);
}

PdfCompile compile_pdf(const World& world, const PdfOptions& options, CacheUse caches) {
  Clock::time_point start = Clock::now();
  // Only compiles that keep their caches lay iterations out ahead.
  ExportAhead early(options);
  PdfCompile run{compile(world, caches, caches == CacheUse::Keep ? &early : nullptr), std::nullopt, {}};
  if (caches == CacheUse::OneShot) {
    // The caches are freed while the export runs.
    memo::evict_later(0);
  }
  run.compile_ms = ms_since(start);
  if (run.compile.output.is_ok()) {
    const PagedDocument& document = run.compile.output.value();
    run.pages = document.pages.size();
    start = Clock::now();
    if (!early.move_into(run, document)) {
      Sink warnings;
      // No later export draws from a one-shot export's pages: keeping them would hold a second
      // copy of the file's content until the process ends.
      PdfOptions once = options;
      if (caches == CacheUse::OneShot) once.keep_pages = false;
      run.pdf = runel_pdf::pdf(document, once, warnings);
      run.pdf_warnings = std::move(warnings).warnings();
    }
    run.export_ms = ms_since(start);
  }
  memo::evict_later(3);
  if (caches == CacheUse::OneShot) memo::wait_released();
  return run;
}

std::string timing_line(double compile_ms, double export_ms, size_t pages) {
  return fmt::format("⏱CORE compile  layout={:.1f}ms  pdfEmit={:.1f}ms  pages={}\n", compile_ms, export_ms, pages);
}

std::string timing_line(const PdfCompile& run) { return timing_line(run.compile_ms, run.export_ms, run.pages); }

}  // namespace runel
