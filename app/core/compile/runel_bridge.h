// RunelBridge: the app's typed wrappers of the compiler bridge, and the pure helpers that shape
// what the editor inserts. A wrapper calls its entry through BridgeApi, copies what it needs into
// the app's own values and hands the record to its release entry exactly once before returning,
// also when the record is unusable. A failing call reads as an empty or absent result, never as an
// error. No state; any thread (the bridge serialises its entries).
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "core/editor/text_range.h"

namespace RunelBridge {

struct Diagnostic {
  enum class Severity : quint32 { error = 0, warning = 1 };

  TextRange range;  // UTF-16, in the file of fileURL; length 0 when the end lies before the start
  Severity severity = Severity::error;
  QString message;
  QUrl fileURL;  // empty when the diagnostic points into no file
  bool operator==(const Diagnostic&) const = default;
};

// The last compile's diagnostics in the compiler's order; with the flag the bridge leaves out
// warnings from package files. Items of an unknown severity are dropped.
QList<Diagnostic> diagnostics(bool ignorePackageWarnings);

// What the text at the cursor is, as the bridge's cursor-mode code tells it.
enum class CursorMode : quint32 { markup = 0, code = 1, math = 2, none = 3, mathString = 4 };

// The mode of a code; absent for 5 and above.
inline std::optional<CursorMode> cursorModeFromCode(quint32 code) {
  if (code > quint32(CursorMode::mathString)) return std::nullopt;
  return CursorMode(code);
}
inline bool isMath(CursorMode mode) { return mode == CursorMode::math || mode == CursorMode::mathString; }

// A completion's snippet as plain text with its tab stops (UTF-16 ranges in the text): numbered
// stops in ascending order, then the final "$0" stop.
struct SnippetExpansion {
  QString text;
  QList<TextRange> stops;
};

// Expands placeholders ("${}", "${name}", "${1}", "${2:default}", "${3|a,b|}", "$4", "$0"); a
// backslash makes the next character literal. Linear in the snippet's length.
SnippetExpansion expandSnippet(const QString& snippet);

// The caret inside the first of "()", "[]", "{}" and a pair of double quotes that the text holds
// at all (the order of the four decides, not their positions); absent when it holds none.
std::optional<TextRange> bracketPairCaret(const QString& text);

}  // namespace RunelBridge
