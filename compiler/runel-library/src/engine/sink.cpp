#include "runel/library/engine/sink.h"

#include <algorithm>

namespace runel {

void Sink::delayed_error(CompilerDiagnostic diag) { m_delayed.push(std::move(diag)); }

void Sink::delayed_errors(const Diagnostics& diags) { m_delayed.extend(diags.as_slice()); }

void Sink::introspection(IntrospectHandle introspection) { m_introspections.push(std::move(introspection)); }

void Sink::warn(CompilerDiagnostic warning) {
  // Only the place and the text decide sameness: the same warning reached along another call path
  // differs in its trace and would otherwise be reported once per path.
  if (!m_warning_hashes.insert(span_message_key(warning)).second) return;
  m_warnings.push(std::move(warning));
}

void Sink::value(Value value, std::optional<Styles> styles) {
  if (m_values.size() >= MAX_TRACED_VALUES) return;
  m_values.push(TracedValue(std::move(value), std::move(styles)));
}

void Sink::extend(IntrospectionList introspections, Diagnostics delayed, Diagnostics warnings,
                  SharedVec<TracedValue> values) {
  m_introspections.append(std::move(introspections));
  m_delayed.extend(delayed.as_slice());
  for (const CompilerDiagnostic& warning : warnings) warn(warning);
  if (m_values.size() > MAX_TRACED_VALUES) return;
  size_t room = MAX_TRACED_VALUES - m_values.size();
  m_values.extend(values.as_slice().first(std::min(room, values.size())));
}

void Sink::extend_from_sink(Sink other) {
  extend(std::move(other.m_introspections), std::move(other.m_delayed), std::move(other.m_warnings),
         std::move(other.m_values));
}

}  // namespace runel
