/*
 * Both look-ups walk the list from its start and copy matching symbols into a new list, leaving
 * the input unchanged.
 */
#include "core/palette/symbol_filter.h"

#include <QHash>

namespace SymbolFilter {

QList<RunelBridge::MathSymbol> filteredSymbols(const QList<RunelBridge::MathSymbol>& symbols, const QString& query) {
  const QString needle = query.trimmed().toLower();
  if (needle.isEmpty()) return symbols;
  QList<RunelBridge::MathSymbol> out;
  for (const RunelBridge::MathSymbol& symbol : symbols)
    if (symbol.name.toLower().contains(needle)) out.append(symbol);
  return out;
}

QList<RunelBridge::MathSymbol> candidateSymbols(const QList<RunelBridge::MathSymbol>& symbols,
                                                const QStringList& names) {
  QList<RunelBridge::MathSymbol> out;
  for (const QString& name : names) {
    // Stopping at the first match gives one cell for a name the list holds twice, while a name
    // repeated in the candidates gives a cell each time.
    for (const RunelBridge::MathSymbol& symbol : symbols) {
      if (symbol.name != name) continue;
      out.append(symbol);
      break;
    }
  }
  return out;
}

}  // namespace SymbolFilter
