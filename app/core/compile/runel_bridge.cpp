/*
 * Turns the bridge's C records into Qt values. The list wrappers follow one path: call the entry,
 * check the record, copy the usable items, then release the record through the same BridgeApi
 * reference. Nothing returned points into a record, so the release must stay after the last read
 * of its items. Completions further pass through expandSnippet and bracketPairCaret, and
 * mathSymbols caches what loadMathSymbols reads.
 */
#include "core/compile/runel_bridge.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include "core/compile/bridge_api.h"

namespace RunelBridge {
namespace {

QString textOf(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// A list record is read only with items, a count that is positive and fits a signed count, and
// the success flag.
template <class Record>
bool readable(const Record& record) {
  // The upper bound keeps the later cast to qsizetype from turning negative in reserve.
  return record.items && record.count > 0 && record.count <= std::uint64_t(std::numeric_limits<qsizetype>::max()) &&
         record.ok;
}

// The bridge takes offsets as unsigned 32-bit values.
bool fitsBridgeOffset(qint64 offset) { return offset >= 0 && offset <= qint64(std::numeric_limits<quint32>::max()); }

// The headings that have a title, numbered by their position among those kept.
template <class Item, class Fill>
QList<OutlineEntry> outlineEntries(const Item* items, std::uint64_t count, Fill fill) {
  QList<OutlineEntry> out;
  out.reserve(qsizetype(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const Item& item = items[i];
    if (!item.title || !*item.title) continue;
    OutlineEntry& entry = out.emplace_back();
    // The new entry is already counted, hence the minus one. Titles "A", "" and "B" give ids 0 and
    // 1, without a gap for the dropped heading.
    entry.id = qint64(out.size() - 1);
    entry.location = qint64(item.location);
    entry.level = qint64(item.level);
    entry.title = QString::fromUtf8(item.title);
    fill(item, entry);
  }
  return out;
}

}  // namespace

QList<Diagnostic> diagnostics(bool ignorePackageWarnings) {
  const BridgeApi& api = BridgeApi::current();
  DiagnosticsResult record = api.getDiagnostics(ignorePackageWarnings ? 1 : 0);
  QList<Diagnostic> out;
  if (readable(record)) {
    out.reserve(qsizetype(record.count));
    // Most diagnostics of a compile point into one or two files: parsing each path into a URL
    // once per run of equal paths halves the cost of a long list.
    const char* lastPath = nullptr;
    QUrl lastURL;
    for (std::uint64_t i = 0; i < record.count; ++i) {
      const DiagnosticItemRecord& item = record.items[i];
      // Tested before the cast below, so no value outside the enum is ever stored.
      if (item.severity > quint32(Diagnostic::Severity::warning)) continue;
      Diagnostic& diagnostic = out.emplace_back();
      diagnostic.severity = Diagnostic::Severity(item.severity);
      diagnostic.message = textOf(item.message);
      if (item.path && *item.path) {
        if (!lastPath || std::strcmp(lastPath, item.path) != 0) {
          lastURL = QUrl::fromLocalFile(QString::fromUtf8(item.path));
          // Borrowed from the record, so it is valid only until the release below; the comparison
          // above is by content, since equal paths may sit at different addresses.
          lastPath = item.path;
        }
        diagnostic.fileURL = lastURL;
      }
      // Raising the end to at least the start keeps the subtraction from going below zero: start
      // 3, end 10 gives length 7, while start 8, end 5 gives 0.
      diagnostic.range = {qint64(item.start), qint64(std::max(item.end, item.start) - item.start)};
    }
  }
  api.freeDiagnosticsResult(record);
  return out;
}

std::optional<QList<OutlineEntry>> documentOutline() {
  const BridgeApi& api = BridgeApi::current();
  DocumentOutlineResult record = api.documentOutline();
  std::optional<QList<OutlineEntry>> out;
  // Success without headings gives a present but empty list; only a failed call gives an absent
  // one.
  if (record.ok == 1) {
    out.emplace();
    if (readable(record)) {
      *out = outlineEntries(record.items, record.count, [](const OutlineItemRecord& item, OutlineEntry& entry) {
        if (item.path) entry.path = QString::fromUtf8(item.path);
        entry.page = qint64(item.page);
        entry.x = double(item.x);
        entry.y = double(item.y);
      });
    }
  }
  api.freeDocumentOutlineResult(record);
  return out;
}

QList<OutlineEntry> headingOutline(const QString& text) {
  const BridgeApi& api = BridgeApi::current();
  // The UTF-8 copy is a temporary that lives until the end of this statement, so its pointer must
  // not be stored for later use.
  OutlineResult record = api.outline(text.toUtf8().constData());
  QList<OutlineEntry> out;
  if (readable(record)) {
    out = outlineEntries(record.items, record.count, [](const HeadingRecord&, OutlineEntry& entry) { entry.page = -1; });
  }
  api.freeOutlineResult(record);
  return out;
}

QList<RunelSyntaxToken> highlightTokens(const QString& text) { return highlightTokens(text, 0); }

QList<RunelSyntaxToken> highlightTokens(const QString& text, qint64 base) {
  QList<RunelSyntaxToken> out;
  // Highlighting follows every edit; an emptied text has nothing to colour.
  if (text.isEmpty()) return out;
  const BridgeApi& api = BridgeApi::current();
  HighlightResult record = api.highlight(text.toUtf8().constData());
  if (readable(record)) {
    out.reserve(qsizetype(record.count));
    for (std::uint64_t i = 0; i < record.count; ++i) {
      const HighlightSpanRecord& item = record.items[i];
      std::optional<RunelSyntaxToken::Kind> kind = RunelSyntaxToken::kindFromCode(item.kind);
      if (!kind) continue;
      // With base 100, a span starting at 5 is placed at 105; the length is unaffected.
      out.append(RunelSyntaxToken{base + qint64(item.start), qint64(item.length), *kind});
    }
  }
  api.freeHighlightResult(record);
  return out;
}

quint32 syntaxContextAt(const QString& text, qint64 offset) {
  if (!fitsBridgeOffset(offset)) return quint32(CursorMode::none);
  return BridgeApi::current().cursorMode(text.toUtf8().constData(), quint32(offset));
}

std::optional<qint64> matchingBracket(const QString& text, qint64 offset) {
  if (!fitsBridgeOffset(offset)) return std::nullopt;
  std::uint32_t partner = 0;
  if (!BridgeApi::current().findMatchingBracket(text.toUtf8().constData(), quint32(offset), &partner)) {
    return std::nullopt;
  }
  return qint64(partner);
}

QList<TextRange> textRanges(const QString& text) {
  QList<TextRange> out;
  if (text.isEmpty()) return out;
  const BridgeApi& api = BridgeApi::current();
  TextRangesResult record = api.textRanges(text.toUtf8().constData());
  // Spelled out because this check, unlike readable(), consults no success flag.
  if (record.items && record.count > 0 && record.count <= std::uint64_t(std::numeric_limits<qsizetype>::max())) {
    out.reserve(qsizetype(record.count));
    for (std::uint64_t i = 0; i < record.count; ++i) {
      out.append(TextRange{qint64(record.items[i].start), qint64(record.items[i].length)});
    }
  }
  // This release entry takes the pointer and count themselves, so both must be passed on as
  // received, even when the check above refused them.
  api.freeTextRanges(record.items, record.count);
  return out;
}

AutocompleteResponse requestCompletions(const QString& text, qint64 caret) {
  AutocompleteResponse response;
  const qint64 at = std::max<qint64>(caret, 0);
  // The answer for the early return below; once the bridge has been asked, its own offset replaces
  // this one, even if the items turn out unreadable.
  response.applyOffset = at;
  if (!fitsBridgeOffset(at)) return response;
  const BridgeApi& api = BridgeApi::current();
  AutocompleteResult record = api.autocomplete(text.toUtf8().constData(), quint32(at));
  response.applyOffset = qint64(record.apply_offset);
  if (readable(record)) {
    response.items.reserve(qsizetype(record.count));
    for (std::uint64_t i = 0; i < record.count; ++i) {
      const CompletionItemRecord& item = record.items[i];
      // Capping before the signed cast keeps a huge code from turning negative: 4294967295 arrives
      // as 10, not as -1.
      std::optional<CompletionItem::Kind> kind = CompletionItem::kindFromCode(qint32(std::min<std::uint32_t>(item.kind, 10)));
      if (!kind || !item.label) continue;
      CompletionItem& out = response.items.emplace_back();
      out.label = QString::fromUtf8(item.label);
      out.detail = textOf(item.detail);
      out.kind = *kind;
      const QString apply = textOf(item.apply);
      // Without an apply text the label goes in as written, never expanded.
      SnippetExpansion expansion = apply.isEmpty() ? SnippetExpansion{out.label, {}} : expandSnippet(apply);
      out.applyText = expansion.text;
      out.tabStops = expansion.stops;
      // A snippet's own stops take precedence. Without any, "sqrt()" gets an empty stop at 5,
      // between the parentheses.
      if (out.tabStops.isEmpty()) {
        if (std::optional<TextRange> pair = bracketPairCaret(out.applyText)) out.tabStops.append(*pair);
      }
    }
  }
  api.freeAutocompleteResult(record);
  return response;
}

QList<MathSymbol> loadMathSymbols() {
  const BridgeApi& api = BridgeApi::current();
  SymbolTableResult record = api.symbols();
  QList<MathSymbol> out;
  // The test of readable() written out, as this record names its list `pairs` and not `items`.
  if (record.pairs && record.count > 0 && record.count <= std::uint64_t(std::numeric_limits<qsizetype>::max()) &&
      record.ok) {
    out.reserve(qsizetype(record.count));
    for (std::uint64_t i = 0; i < record.count; ++i) {
      const SymbolPairRecord& pair = record.pairs[i];
      if (!pair.name || !pair.text || !*pair.name || !*pair.text) continue;
      out.append(MathSymbol{QString::fromUtf8(pair.name), QString::fromUtf8(pair.text)});
    }
  }
  api.freeSymbolsResult(record);
  return out;
}

const QList<MathSymbol>& mathSymbols() {
  static std::once_flag once;
  static QList<MathSymbol> symbols;
  // Threads that arrive during the first load wait here until it is done. The list is not changed
  // afterwards, so the returned reference can be read without a lock.
  std::call_once(once, [] { symbols = loadMathSymbols(); });
  return symbols;
}

std::optional<TextRange> bracketPairCaret(const QString& text) {
  static const char* const pairs[] = {"()", "[]", "{}", "\"\""};
  for (const char* pair : pairs) {
    // Only an adjacent pair matches, so "f(x)" yields nothing. In "f{}()" the parentheses win
    // although the braces come first: they are found at 3 and the caret goes to 4.
    qsizetype at = text.indexOf(QLatin1String(pair));
    if (at >= 0) return TextRange{qint64(at) + 1, 0};
  }
  return std::nullopt;
}

}  // namespace RunelBridge
