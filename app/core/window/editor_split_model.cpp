/*
 * Clamps and stores the share, which drags reach through setFraction too.
 */
#include "core/window/editor_split_model.h"

#include <algorithm>
#include <cmath>

void EditorSplitModel::setFraction(double fraction) {
  // NaN would survive the clamp and, never equal to itself, signal on each call.
  if (std::isnan(fraction)) return;
  const double next = std::clamp(fraction, 0.0, 1.0);
  if (next == fraction_) return;
  fraction_ = next;
  Q_EMIT fractionChanged();
}

void EditorSplitModel::move(double x, double y, double width, double dividerWidth) {
  if (std::optional<double> next = drag_.move(x, y, width, dividerWidth)) setFraction(*next);
}
