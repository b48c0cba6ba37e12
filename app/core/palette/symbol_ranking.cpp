/*
 * Sorts class indices instead of the scores themselves, so that each index can still be mapped to
 * its name afterwards.
 */
#include "core/palette/symbol_ranking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

QStringList rankedClassNames(const QList<float>& logits, const QStringList& classNames, qsizetype limit) {
  QStringList out;
  if (limit <= 0 || logits.isEmpty()) return out;
  std::vector<qsizetype> order(size_t(logits.size()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = qsizetype(i);
  // A NaN would break the sort's ordering; it counts as the lowest score instead.
  auto score = [&](qsizetype i) {
    const float value = logits[i];
    return std::isnan(value) ? -std::numeric_limits<float>::infinity() : value;
  };
  // The indices start in ascending order and the sort is stable, so scores 0.2, 0.9, 0.9 give 1,
  // 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return score(a) > score(b); });
  const size_t taken = size_t(std::min<qsizetype>(limit, qsizetype(order.size())));
  // An index without a name still uses up one of the taken places.
  for (size_t i = 0; i < taken; ++i)
    if (order[i] < classNames.size()) out.append(classNames[order[i]]);
  return out;
}
