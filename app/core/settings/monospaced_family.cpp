#include "core/settings/monospaced_family.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

bool isHiddenFamily(const QString& family) { return family.startsWith(QLatin1Char('.')); }

bool isMonospacedFamily(const FamilyProbe& probe) {
  if (probe.resolved.isEmpty() || probe.resolved != probe.requested) return false;
  // Hinted advances of one monospaced face agree to well under a hundredth of a point.
  const auto same = [](double a, double b) { return std::abs(a - b) < 0.01; };
  return probe.advanceI > 0 && same(probe.advanceI, probe.advanceM) && same(probe.advanceM, probe.advanceW);
}

void sortFamilies(QStringList& families) {
  // By code point: UTF-16 order would put astral characters before U+E000 to U+FFFF.
  std::vector<std::pair<QList<uint>, QString>> keyed;
  keyed.reserve(std::size_t(families.size()));
  for (const QString& family : std::as_const(families)) keyed.emplace_back(family.toUcs4(), family);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  families.clear();
  for (auto& [key, family] : keyed) families.append(std::move(family));
}
