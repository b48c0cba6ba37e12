/*
 * Computes pane widths and turns pointer positions into a share; the drag remembers its press
 * point between calls.
 */
#include "core/window/split_layout.h"

#include <algorithm>
#include <cmath>

SplitWidths splitWidths(double width, double fraction, double dividerWidth, bool showPreview) {
  using namespace SplitLayout;
  if (!showPreview) return {width, 0, 0};
  const double avail = width - dividerWidth;
  // Above 720 the two limits cannot cross. With 1000 beside the divider, a share of 0.8 asks for
  // 800 and gets 600; with 600, half is 300, raised to 320.
  const double editor = avail > wideThreshold ? std::min(std::max(minimumEditor, fraction * avail), avail - minimumPreview)
                                              : std::max(avail * 0.5, minimumEditor);
  return {editor, dividerWidth, std::max(0.0, width - dividerWidth - editor)};
}

void SplitDrag::press(double x, double y) {
  pressed_ = true;
  started_ = false;
  startX_ = x;
  startY_ = y;
}

std::optional<double> SplitDrag::move(double x, double y, double width, double dividerWidth) {
  if (!pressed_) return std::nullopt;
  if (!started_) {
    if (std::hypot(x - startX_, y - startY_) < SplitLayout::minimumDragDistance) return std::nullopt;
    started_ = true;
  }
  const double avail = width - dividerWidth;
  // Written as a negation so that NaN is refused as well.
  if (!(avail > 0)) return std::nullopt;
  return std::clamp(x / avail, 0.0, 1.0);
}
