/*
 * Evaluates the world's main file on a fresh route and turns the outcome into text: errors first,
 * then delayed errors, then warnings, and the content's representation if all went well.
 */
#include "runel/eval/main_report.h"

#include "runel/eval/eval.h"
#include "runel/library/file_error.h"

namespace runel {

MainReport eval_main(const World& world, const FileNamer& name) {
  MainReport report;
  FileResult<Source> source = world.source(world.main());
  if (source.is_err()) {
    report.diagnostics = "error: " + source.error().fmt().str() + "\n";
    return report;
  }

  Sink sink;
  TraceTarget nothing;
  Route route = Route::root();
  SourceResult<Module> module = eval(world, world.library(), nothing, sink, route, source.value());
  if (module.is_err()) {
    for (const CompilerDiagnostic& error : module.error()) report.diagnostics += diagnostic_text(world, error, name);
  }
  for (const CompilerDiagnostic& error : sink.delayed()) report.diagnostics += diagnostic_text(world, error, name);
  for (const CompilerDiagnostic& warning : sink.warnings()) {
    report.diagnostics += diagnostic_text(world, warning, name);
  }
  // Delayed errors count as failure even when a module was made: an ok module with one delayed
  // error sets no output.
  report.ok = module.is_ok() && sink.delayed().empty();
  if (report.ok) report.output = Value(module.value().content()).repr().str() + "\n";
  return report;
}

}  // namespace runel
