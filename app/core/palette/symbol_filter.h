// The palette's two look-ups in the symbol list: the text search and the cells of recognised
// candidates. Both keep the list's order; pure functions, any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/compile/runel_bridge.h"

namespace SymbolFilter {

// The symbols whose lower-cased name contains the trimmed, lower-cased query; every symbol for a
// query of only white space. The glyphs are not searched.
QList<RunelBridge::MathSymbol> filteredSymbols(const QList<RunelBridge::MathSymbol>& symbols, const QString& query);

// For each candidate name in order, the first symbol of that exact name; unknown names give none.
QList<RunelBridge::MathSymbol> candidateSymbols(const QList<RunelBridge::MathSymbol>& symbols,
                                                const QStringList& names);

}  // namespace SymbolFilter
