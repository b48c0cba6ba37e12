#include "runel/library/engine/engine.h"

namespace runel {

void EngineWarningSink::emit(HintedString warning) {
  SharedVec<SharedString> hints;
  hints.extend(warning.hints());
  m_engine.sink.warn(CompilerDiagnostic::warning_at(m_span, warning.message()).with_hints(hints));
}

}  // namespace runel
