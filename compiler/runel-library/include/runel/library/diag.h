// Diagnostic records: every error and warning the compiler core reports, and the results that carry
// them.
//
// A CompilerDiagnostic is a value: a message, the place it points at, hints with places of their own
// and the trace of calls, show rules and imports the error passed on its way out. Its lists are
// SharedVecs, so a copy costs a few reference increments and changing one copy never changes
// another. Operations that know where they run return a SourceResult (a value or a non-empty list
// of diagnostics); operations that do not return a MessageResult or a HintedResult and let the
// caller attach the span.
#pragma once

#include <cstdint>
#include <optional>
#include "runel/utils/source_location.h"
#include <string_view>

#include "runel/syntax/hint.h"
#include "runel/syntax/span.h"
#include "runel/syntax/spanned.h"
#include "runel/utils/hash.h"
#include "runel/utils/result.h"
#include "runel/utils/shared_string.h"
#include "runel/utils/shared_vec.h"

namespace runel {

enum class Severity : uint8_t { Error = 0, Warning = 1 };

// One step of an error's way outward.
struct TracePoint {
  enum class Kind : uint8_t { Call, Show, Import, Include };
  Kind kind;
  // The function's name for a call (absent for an unnamed function); always present otherwise.
  std::optional<SharedString> text;

  friend bool operator==(const TracePoint&, const TracePoint&) = default;
};

struct CompilerDiagnostic {
  DiagSpan span;
  SharedVec<Spanned<TracePoint>> trace;  // innermost step first
  SharedVec<Hint> hints;
  SharedString message;
  Severity severity = Severity::Error;

  static CompilerDiagnostic error_at(Span span, SharedString message);
  static CompilerDiagnostic error_at_str(Span span, std::string_view message);
  static CompilerDiagnostic warning_at(Span span, SharedString message);

  // Hints without a place of their own point at the detached span.
  CompilerDiagnostic and_hint(SharedString hint) &&;
  CompilerDiagnostic and_hint_str(std::string_view hint) &&;
  CompilerDiagnostic with_hints(const SharedVec<SharedString>& hints) &&;
  void push_hint_at(SharedString hint, Span span);
  void push_hint_at_str(std::string_view hint, Span span);

  friend bool operator==(const CompilerDiagnostic&, const CompilerDiagnostic&) = default;
};

using Diagnostics = SharedVec<CompilerDiagnostic>;

// What makes two diagnostics the same report: the two words of the span, then the message; hints,
// trace and severity do not count.
u128 span_message_key(const CompilerDiagnostic& diag);

template <class T>
using SourceResult = Result<T, Diagnostics>;

// A message (entry 0) followed by its hints; never empty.
class HintedString {
 public:
  static HintedString new_(SharedString message);
  explicit HintedString(SharedString message);

  const SharedString& message() const { return m_items[0]; }
  std::span<const SharedString> hints() const { return m_items.as_slice().subspan(1); }
  const SharedVec<SharedString>& items() const { return m_items; }

  HintedString and_hint_str(std::string_view hint) &&;
  HintedString and_hint(SharedString hint) &&;

  // One error at `span` with the message and the hints, each hint at the detached span.
  Diagnostics into_diagnostics(Span span) const;

  friend bool operator==(const HintedString&, const HintedString&) = default;

 private:
  SharedVec<SharedString> m_items;
};

template <class T>
using MessageResult = Result<T, SharedString>;
template <class T>
using HintedResult = Result<T, HintedString>;

namespace diag {

// A violated invariant that the caller reports as an ordinary error instead of ending the process.
HintedString internal_error(std::string_view message,
                            SourceLocation location = SourceLocation::current());
// The same failure, for callers that return it at once.
HintedString panic_internal(std::string_view message,
                            SourceLocation location = SourceLocation::current());
HintedResult<void> assert_internal(bool condition, std::string_view message,
                                   SourceLocation location = SourceLocation::current());

}  // namespace diag

}  // namespace runel
