// CompletionEngine: whether code completion applies at a caret, and the ranking of the compiler's
// candidates against the word already typed. Pure functions without state; any thread. The only
// bridge calls are the cursor-mode query of the trigger test and the request handed to makeContext,
// both made on the calling thread.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/compile/runel_bridge.h"
#include "core/editor/services/completion_item.h"
#include "core/editor/text_range.h"

namespace CompletionEngine {

// The compiler's answer at a caret; no items when it has nothing or the call failed.
using Response = RunelBridge::AutocompleteResponse;

// Asks the compiler for candidates at a caret that is at least 0; RunelBridge::requestCompletions
// outside tests.
using Request = Response (*)(const QString& text, qint64 caret);

struct Context {
  QString prefix;            // the text from replaceRange's start to the caret, as typed
  TextRange replaceRange;    // ends at the caret; length 0 with an empty prefix
  QList<CompletionItem> items;  // ranked; never empty
};

// Place of a kind when items sort by kind: font, symbol, syntax, function, type, constant,
// param, package, label, path.
int kindOrder(CompletionItem::Kind kind);

// The words after which every candidate is still worth listing.
bool isKeyword(const QString& word);

// Whether completion applies at `caret` (UTF-16) of `text`. Asks the bridge for the cursor mode
// only when the scans of the word and line before the caret have not decided.
bool shouldComplete(const QString& text, qint64 caret);

// The ranked candidates at the caret; absent when completion does not apply or nothing matches.
// `request` is not called when the trigger test fails.
std::optional<Context> makeContext(const QString& text, qint64 caret, Request request);

// The items whose label matches `prefix`, best first; equal scores by kind, then in input order.
// After a whole keyword every other item follows in kind order.
QList<CompletionItem> rankItems(const QList<CompletionItem>& items, const QString& prefix);

// How well `label` matches the typed `prefix`; absent when it does not. Prefix matches score
// 10000 or 10100 (same case) minus the label's length; others are subsequence scores far below.
// Compares lowercased, canonically composed grapheme clusters.
std::optional<int> fuzzyScore(const QString& label, const QString& prefix);

}  // namespace CompletionEngine
