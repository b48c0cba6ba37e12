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

#include "core/compile/runel_syntax_token.h"
#include "core/editor/services/completion_item.h"
#include "core/editor/text_range.h"

struct LocalNamespace;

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

// One heading, of the compiled document or of one source text.
struct OutlineEntry {
  qint64 id = 0;        // its position among the entries kept: 0, 1, 2, ...
  qint64 location = 0;  // UTF-16 offset of the heading in its file
  qint64 level = 0;
  QString title;                // never empty
  std::optional<QString> path;  // the file on disk; absent for package files and source-only outlines
  qint64 page = 0;              // from 0; -1 in a source-only outline
  double x = 0;                 // points on the page; 0 in a source-only outline
  double y = 0;
  bool operator==(const OutlineEntry&) const = default;
};

// The headings of the last successful compile in document order; absent while there is none. A
// heading whose position is unknown has page 0 and x, y 0. Headings without a title are dropped.
std::optional<QList<OutlineEntry>> documentOutline();

// The headings of one text, without compiling it; no page positions.
QList<OutlineEntry> headingOutline(const QString& text);

// What the text at the cursor is, as the bridge's cursor-mode code tells it.
enum class CursorMode : quint32 { markup = 0, code = 1, math = 2, none = 3, mathString = 4 };

// The mode of a code; absent for 5 and above.
inline std::optional<CursorMode> cursorModeFromCode(quint32 code) {
  if (code > quint32(CursorMode::mathString)) return std::nullopt;
  return CursorMode(code);
}
inline bool isMath(CursorMode mode) { return mode == CursorMode::math || mode == CursorMode::mathString; }

// The text's coloured stretches in the bridge's order (an enclosing stretch before those inside
// it); syntax the bridge does not colour is left out. The second form adds `base` to every
// location, to place the tokens of a slice at the slice's position in the whole text.
QList<RunelSyntaxToken> highlightTokens(const QString& text);
QList<RunelSyntaxToken> highlightTokens(const QString& text, qint64 base);

// The bridge's cursor-mode code at `offset`. An offset outside the bridge's 32-bit range gives the
// code of `none` without asking it.
quint32 syntaxContextAt(const QString& text, qint64 offset);

// Where the partner of the bracket, brace, parenthesis or dollar sign at `offset` starts; absent
// when there is none or the offset lies outside the bridge's 32-bit range.
std::optional<qint64> matchingBracket(const QString& text, qint64 offset);

// The stretches of prose to spell-check, in text order.
QList<TextRange> textRanges(const QString& text);

// The compiler's completions at a caret: where the replaced word starts (UTF-16) and the
// proposals in the compiler's order, ready to insert.
struct AutocompleteResponse {
  qint64 applyOffset = 0;
  QList<CompletionItem> items;
};

// The completions at `caret` of `text`, against the last compile. A negative caret asks at 0; a
// caret beyond the bridge's 32-bit range gives no items without asking. Items of an unknown kind
// or without a label are dropped.
AutocompleteResponse requestCompletions(const QString& text, qint64 caret);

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

// One named symbol of the symbol table: its full dotted name and the text it stands for, both
// never empty. Lists identify a symbol by its name.
struct MathSymbol {
  QString name;
  QString value;
  bool operator==(const MathSymbol&) const = default;
};

// Every symbol of the table in the bridge's order, asked of the bridge once per process (any
// thread may ask first) and kept. A failed call leaves it empty for good.
const QList<MathSymbol>& mathSymbols();

// The uncached read behind mathSymbols: pairs with a missing or empty name or text are skipped,
// and the record is released in every case.
QList<MathSymbol> loadMathSymbols();

// Replaces the bridge's local package namespaces with `namespaces` as compact JSON, "[]" for none.
void setLocalNamespaces(const QList<LocalNamespace>& namespaces);
// Fills the bridge's registry package list; may block for a download.
void loadPackageIndex();
// The bridge's reply to a package request: absent for none (success), else its message.
std::optional<QString> downloadPackage(const QString& specifier);
std::optional<QString> removePackage(const QString& path);
// The package cache's root folder; absent when the bridge names none.
std::optional<QString> packageCacheDir();

// The older compilers' libraries by their version number (1 to 4).
void registerCompatVersion(quint32 version, const QString& path);
void unregisterCompatVersion(quint32 version);

// The bridge's entries of a bibliography text as its JSON; absent when it gives none.
std::optional<QString> bibParse(const QString& text);

}  // namespace RunelBridge
