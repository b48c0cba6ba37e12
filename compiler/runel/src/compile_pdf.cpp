#include "runel/compiler/compile_pdf.h"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "runel/memo/cache.h"
#include "runel/memo/release.h"
#include "runel/pdf/pdf.h"

namespace runel {

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

PdfCompile compile_pdf(const World& world) { return compile_pdf(world, PdfOptions::default_()); }

PdfCompile compile_pdf(const World& world, const PdfOptions& options) {
  return compile_pdf(world, options, CacheUse::Keep);
}

PdfCompile compile_pdf(const World& world, const PdfOptions& options, CacheUse caches) {
  Clock::time_point start = Clock::now();
  PdfCompile run{compile(world, caches), std::nullopt, {}};
  if (caches == CacheUse::OneShot) {
    // The caches are freed while the export runs.
    memo::evict_later(0);
  }
  run.compile_ms = ms_since(start);
  if (run.compile.output.is_ok()) {
    const PagedDocument& document = run.compile.output.value();
    run.pages = document.pages.size();
    start = Clock::now();
    Sink warnings;
    // No later export draws from a one-shot export's pages: keeping them would hold a second copy
    // of the file's content until the process ends.
    PdfOptions once = options;
    if (caches == CacheUse::OneShot) once.keep_pages = false;
    run.pdf = runel_pdf::pdf(document, once, warnings);
    run.pdf_warnings = std::move(warnings).warnings();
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
