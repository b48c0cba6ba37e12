#include "runel/compiler/compile_pdf.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "runel/memo/cache_base.h"
#include "runel/memo/eviction.h"
#include "runel/memo/release.h"
#include "runel/pdf/pdf.h"
#include "runel/realize/realize.h"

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

}  // namespace

ExportAhead::ExportAhead(const PdfOptions& options) : m_options(options) {}
ExportAhead::~ExportAhead() = default;

void ExportAhead::take(const PagedDocument& document) {
  Sink warnings;
  m_pdf = runel_pdf::pdf(document, m_options, warnings);
  m_warnings = std::move(warnings).warnings();
  m_made_for = document.introspector;
}

bool ExportAhead::move_into(const PagedDocument& output, std::optional<SourceResult<std::vector<uint8_t>>>& pdf,
                            Diagnostics& warnings) {
  if (!m_pdf) return false;
  std::optional<SourceResult<std::vector<uint8_t>>> made = std::exchange(m_pdf, std::nullopt);
  if (m_made_for != output.introspector) {
    export_counts().miss();
    return false;
  }
  export_counts().hit();
  pdf = std::move(made);
  warnings = std::move(m_warnings);
  return true;
}

PdfCompile compile_pdf(const World& world) { return compile_pdf(world, PdfOptions::default_()); }

PdfCompile compile_pdf(const World& world, const PdfOptions& options) {
  return compile_pdf(world, options, CacheUse::Keep);
}

PdfCompile compile_pdf(const World& world, const PdfOptions& options, CacheUse caches) {
  Clock::time_point start = Clock::now();
  // Only compiles that keep their caches lay iterations out ahead; an export written to a file as
  // it is made is made once, of the document the compile returns.
  ExportAhead early(options);
  bool ahead = caches == CacheUse::Keep && options.file == nullptr;
  PdfCompile run{compile(world, caches, ahead ? &early : nullptr), std::nullopt, {}};
  if (caches == CacheUse::OneShot) {
    // The caches are freed while the export runs, and their pages go back to the system.
    memo::return_freed_pages_soon();
    memo::evict_later(0);
    forget_realized_sequences();
    // The export asks the document's introspector a few plain calls: the answers the iterations
    // hashed and their queries are read no more.
    if (run.compile.output.is_ok()) run.compile.output.value().introspector->drop_caches();
  }
  run.compile_ms = ms_since(start);
  if (run.compile.output.is_ok()) {
    PagedDocument& document = run.compile.output.value();
    run.pages = document.pages.size();
    start = Clock::now();
    if (!early.move_into(document, run.pdf, run.pdf_warnings)) {
      Sink warnings;
      // No later export draws from a one-shot export's pages: keeping them would hold a second
      // copy of the file's content until the process ends.
      PdfOptions once = options;
      if (caches == CacheUse::OneShot) {
        once.keep_pages = false;
        // Nothing reads the one-shot document's frames after its file: `pages` keeps their count.
        once.drop_drawn_pages = &document.pages;
      }
      run.pdf = runel_pdf::pdf(document, once, warnings);
      run.pdf_warnings = std::move(warnings).warnings();
    }
    run.export_ms = ms_since(start);
  }
  memo::evict_later(3);
  return run;
}

std::string timing_line(double compile_ms, double export_ms, size_t pages) {
  return fmt::format("⏱CORE compile  layout={:.1f}ms  pdfEmit={:.1f}ms  pages={}\n", compile_ms, export_ms, pages);
}

std::string timing_line(const PdfCompile& run) { return timing_line(run.compile_ms, run.export_ms, run.pages); }

}  // namespace runel
