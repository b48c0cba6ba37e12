/*
 * Turns hinted warnings into diagnostics at the span the sink holds, and checks that a routine
 * table has every entry set before it is used.
 */
#include "runel/library/engine/engine.h"

#include <string>
#include <utility>

#include "runel/library/engine/routines.h"
#include "runel/utils/fatal.h"

namespace runel {

void EngineWarningSink::emit(HintedString warning) {
  SharedVec<SharedString> hints;
  hints.extend(warning.hints());
  m_engine.sink.warn(CompilerDiagnostic::warning_at(m_span, warning.message()).with_hints(hints));
}

// A new entry must be named below as well.
static_assert(sizeof(Routines) == 8 * sizeof(void*));

// An entry left out of this list would go unnoticed when null; the size assertion above forces a
// visit here when the table grows.
void check_complete(const Routines& routines) {
  const std::pair<bool, const char*> entries[] = {
      {routines.rules != nullptr, "rules"},
      {routines.eval_string != nullptr, "eval_string"},
      {routines.eval_closure != nullptr, "eval_closure"},
      {routines.realize != nullptr, "realize"},
      {routines.layout_frame != nullptr, "layout_frame"},
      {routines.html_module != nullptr, "html_module"},
      {routines.html_mathml_body != nullptr, "html_mathml_body"},
      {routines.html_span_filled != nullptr, "html_span_filled"},
  };
  // Names are gathered first so that one fatal message lists every gap, as in "realize,
  // layout_frame".
  std::string missing;
  for (const auto& [set, name] : entries) {
    if (set) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  if (!missing.empty()) fatal("internal error: the routine table lacks " + missing);
}

}  // namespace runel
