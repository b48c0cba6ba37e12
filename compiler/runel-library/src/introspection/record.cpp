/*
 * Turns introspection fields, observations and errors into the text and hashes that records need,
 * and implements the introspection that finds the location of a measured element.
 */
#include "runel/library/introspection/record.h"

namespace runel {

SharedString format_observation_texts(std::string_view noun, const std::array<std::string, 6>& texts) {
  std::string out = fmt::format("the following {} were observed:", noun);
  for (size_t i = 0; i < texts.size(); i++) {
    // Entries 0 to 4 are labelled run 1 to run 5, and the sixth is labelled final.
    if (i + 1 < texts.size()) {
      out += fmt::format("\n- run {}: {}", i + 1, texts[i]);
    } else {
      out += fmt::format("\n- final: {}", texts[i]);
    }
  }
  return SharedString(out);
}

namespace record_detail {

std::string debug_field(u128 v) {
  // Each half is padded to 16 hex digits, so that zeros at the top of the low half are not lost: 1
  // prints as 31 zeros and a 1.
  return fmt::format("{:016x}{:016x}", static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v));
}
std::string debug_field(Span span) { return fmt::format("Span({})", span.raw()); }
std::string debug_field(const Selector& selector) { return selector.debug(); }

void hash_field(StableHasher& h, Span span) { h.write_u64(span.raw()); }

}  // namespace record_detail

void hash_errors(StableHasher& h, const Diagnostics& errors) {
  // The length goes first to mark where the list ends. Only message and span are hashed after it,
  // so errors that differ just in their hints hash alike.
  h.write_length_prefix(errors.size());
  for (const CompilerDiagnostic& error : errors) {
    h.write_str(error.message.view());
    stable_hash(h, error.span);
  }
}

MeasureIntrospection::Output MeasureIntrospection::introspect(Engine&, const Introspector& introspector) const {
  return introspector.locator(key, base);
}

CompilerDiagnostic MeasureIntrospection::diagnose(const Observations<Output>&) const {
  CompilerDiagnostic warning = CompilerDiagnostic::warning_at(measure_span, "a measured element did not stabilize")
                                   .and_hint_str(
                                       "measurement tries to resolve introspections by finding the closest matching "
                                       "elements in the real document");
  if (!elem_span.is_detached()) warning.push_hint_at_str("the closest match for this element did not stabilize", elem_span);
  return warning;
}

}  // namespace runel
