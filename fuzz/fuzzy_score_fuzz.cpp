// Bytes as a completion label and a typed prefix, then as a list of candidates: a score is absent or
// within its bounds (a prefix match from 10000 minus the label's length to 10100, any other at most
// 30 plus 45 per prefix character after the first), and ranking returns only input items, each at
// most as often as it came, and every one that matches.
#include <QHash>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "core/editor/services/completion_engine.h"

namespace {

QString textOf(const uint8_t* data, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte splits the rest into a prefix and labels separated by line feeds.
  const size_t cut = std::min<size_t>(data[0] % 16, size - 1);
  const QString prefix = textOf(data + 1, cut);
  const QStringList labels = textOf(data + 1 + cut, size - 1 - cut).split(QLatin1Char('\n'));

  QList<CompletionItem> items;
  QHash<QString, int> given;
  for (const QString& label : labels) {
    const std::optional<int> score = CompletionEngine::fuzzyScore(label, prefix);
    if (score) {
      const bool asPrefix = *score >= 10000 - label.size();
      if (asPrefix && *score > 10100) std::abort();
      if (!asPrefix && *score > 30 + 45 * std::max<qsizetype>(0, prefix.size() - 1)) std::abort();
    }
    CompletionItem item;
    item.label = label;
    item.kind = CompletionItem::Kind(label.size() % 10);
    items.append(item);
    ++given[label];
  }
  const QList<CompletionItem> ranked = CompletionEngine::rankItems(items, prefix);
  QHash<QString, int> seen;
  for (const CompletionItem& item : ranked)
    if (++seen[item.label] > given.value(item.label)) std::abort();
  for (const CompletionItem& item : items)
    if (CompletionEngine::fuzzyScore(item.label, prefix) && !seen.contains(item.label)) std::abort();
  return 0;
}
