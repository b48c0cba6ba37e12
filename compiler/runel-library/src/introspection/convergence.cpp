/*
 * Asks every recorded introspection whether it failed to settle over the given history and puts a
 * summary before the warnings that come back. When no record warns, the result is empty and no
 * summary is made.
 */
#include "runel/library/introspection/convergence.h"

#include <string>

#include "runel/library/docs.h"
#include "runel/timing/timing.h"

namespace runel {

Diagnostics analyze(Engine& env, const IntrospectorHistory& history, const SharedVec<IntrospectHandle>& records) {
  TimingScope scope("analyze introspections");
  // The warnings gather in a sink of their own, so that they can be counted before the summary is
  // written.
  Sink local;
  for (const IntrospectHandle& record : records) {
    if (std::optional<CompilerDiagnostic> warning = record->check(env, history)) local.warn(std::move(*warning));
  }
  Diagnostics warnings = std::move(local).warnings();
  size_t n = warnings.size();
  if (n == 0) return {};

  // One warning reads "1 additional warning", three read "3 additional warnings".
  std::string more = "see " + std::to_string(n) + " additional warning" + (n == 1 ? "" : "s") + " for more details";
  std::string help = "see " + std::string(kDocsAddress) + "/help/convergence" + " for help";
  CompilerDiagnostic summary = CompilerDiagnostic::warning_at(Span::detached(),
                                                              SharedString("document did not converge within five attempts"))
                                   .and_hint_str(more)
                                   .and_hint_str(help);
  Diagnostics out;
  out.push(std::move(summary));
  for (const CompilerDiagnostic& warning : warnings) out.push(warning);
  return out;
}

}  // namespace runel
