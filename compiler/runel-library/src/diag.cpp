/*
 * Builds the values in which errors and warnings travel. A CompilerDiagnostic carries a span and a
 * severity, while a HintedString holds only texts, its message stored first and the hints pushed
 * after it. Code that knows no source position returns a HintedString, and into_diagnostics later
 * gives it the span of a caller that does. Internal errors take this second form, with the C++
 * source location written into the message.
 */
#include "runel/library/diag.h"

#include <fmt/format.h>

namespace runel {

CompilerDiagnostic CompilerDiagnostic::error_at(Span span, SharedString message) {
  CompilerDiagnostic diag;
  diag.span = DiagSpan::from(span);
  diag.message = std::move(message);
  diag.severity = Severity::Error;
  return diag;
}

CompilerDiagnostic CompilerDiagnostic::error_at_str(Span span, std::string_view message) {
  return error_at(span, SharedString(message));
}

CompilerDiagnostic CompilerDiagnostic::warning_at(Span span, SharedString message) {
  // Built as an error first, so the severity has to be overwritten afterwards.
  CompilerDiagnostic diag = error_at(span, std::move(message));
  diag.severity = Severity::Warning;
  return diag;
}

// Severity and hints stay out of the key: an error and a warning with the same span and text get
// equal keys.
u128 span_message_key(const CompilerDiagnostic& diag) {
  StableHasher hasher;
  hasher.write_usize(diag.span.span_word());
  hasher.write_u64(diag.span.second_word());
  hasher.write_str(diag.message.view());
  return hasher.finish128();
}

// Appends in place, then moves the whole diagnostic out, so the object it was called on must not
// be used afterwards.
CompilerDiagnostic CompilerDiagnostic::and_hint(SharedString hint) && {
  hints.push(Hint{DiagSpan::from(Span::detached()), std::move(hint)});
  return std::move(*this);
}

CompilerDiagnostic CompilerDiagnostic::and_hint_str(std::string_view hint) && {
  return std::move(*this).and_hint(SharedString(hint));
}

CompilerDiagnostic CompilerDiagnostic::with_hints(const SharedVec<SharedString>& more) && {
  hints.reserve(hints.size() + more.size());
  for (const SharedString& hint : more) hints.push(Hint{DiagSpan::from(Span::detached()), hint});
  return std::move(*this);
}

void CompilerDiagnostic::push_hint_at(SharedString hint, Span at) {
  hints.push(Hint{DiagSpan::from(at), std::move(hint)});
}

void CompilerDiagnostic::push_hint_at_str(std::string_view hint, Span at) { push_hint_at(SharedString(hint), at); }

HintedString::HintedString(SharedString message) { m_items.push(std::move(message)); }

HintedString HintedString::new_(SharedString message) { return HintedString(std::move(message)); }

HintedString HintedString::and_hint(SharedString hint) && {
  m_items.push(std::move(hint));
  return std::move(*this);
}

HintedString HintedString::and_hint_str(std::string_view hint) && { return std::move(*this).and_hint(SharedString(hint)); }

namespace diag {

namespace {

// Builds name sources relative to the checkout, but a compiler cache may hand the compiler paths
// relative to the build directory instead ("../compiler/..."); report both the same way.
std::string_view checkout_relative(std::string_view file) {
  while (file.starts_with("../")) file.remove_prefix(3);
  while (file.starts_with("./")) file.remove_prefix(2);
  // Both "../../compiler/a.cpp" and "./compiler/a.cpp" end as "compiler/a.cpp". The view still
  // points into the caller's characters.
  return file;
}

}  // namespace

HintedString internal_error(std::string_view message, SourceLocation location) {
  std::string text = fmt::format("internal error: {} (occurred at {}:{}:{})", message,
                                 checkout_relative(location.file_name()), location.line, location.column);
  return HintedString(SharedString(text)).and_hint_str("please report this as a bug");
}

HintedString panic_internal(std::string_view message, SourceLocation location) {
  return internal_error(message, location);
}

// A failed condition comes back as an error value and does not stop the program, so the caller has
// to pass it on.
HintedResult<void> assert_internal(bool condition, std::string_view message, SourceLocation location) {
  if (condition) return {};
  return Err(internal_error(message, location));
}

}  // namespace diag

// Yields exactly one error; its hints keep their order and get detached spans, so only the message
// points at the source.
Diagnostics HintedString::into_diagnostics(Span span) const {
  CompilerDiagnostic diag = CompilerDiagnostic::error_at(span, message());
  for (const SharedString& hint : hints()) diag = std::move(diag).and_hint(hint);
  return Diagnostics{std::move(diag)};
}

}  // namespace runel
