/*
 * Decides which magnification the zoom surface should apply, returning a value to apply or nothing
 * when it should stay as it is. The fit mode and the last picture size are the shared state:
 * startNewFile zeroes the size so that the next picture counts as new, and layout refits only in
 * fit mode.
 */
#include "core/preview/media/media_zoom_rules.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFitMargin = 28;
constexpr double kApplyTolerance = 0.0001;

}  // namespace

std::optional<double> mediaFitMagnification(QSizeF content, QSizeF visible) {
  // Written so that NaN sizes fail too.
  if (!(content.width() > 0) || !(content.height() > 0) || !(visible.width() > 1) || !(visible.height() > 1))
    return std::nullopt;
  // The tighter side decides: content of 1000 by 500 in a view of 856 by 656 gives the smaller of
  // 0.8 and 1.2, which is 0.8.
  return std::min(std::max(visible.width() - 2 * kFitMargin, 1.0) / content.width(),
                  std::max(visible.height() - 2 * kFitMargin, 1.0) / content.height());
}

void MediaFitState::startNewFile() {
  fitMode_ = true;
  contentSize_ = QSizeF(0, 0);
}

std::optional<double> MediaFitState::refit(QSizeF visible, double magnification) const {
  const std::optional<double> fit = mediaFitMagnification(contentSize_, visible);
  if (!fit || std::abs(*fit - magnification) <= kApplyTolerance) return std::nullopt;
  return fit;
}

std::optional<double> MediaFitState::showPicture(QSizeF size, QSizeF visible, double magnification) {
  // Exact comparison on purpose, so that a NaN size always counts as new.
  if (size.width() == contentSize_.width() && size.height() == contentSize_.height()) return std::nullopt;
  contentSize_ = size;
  fitMode_ = true;
  // Size and mode are already recorded, but no magnification is returned that would cut into the
  // running animation.
  if (animatingToFit_) return std::nullopt;
  return refit(visible, magnification);
}

std::optional<double> MediaFitState::layout(QSizeF visible, double magnification) const {
  if (!fitMode_ || animatingToFit_) return std::nullopt;
  return refit(visible, magnification);
}

// Alternates between magnification 1 and fit; without a usable size the mode stays unchanged.
std::optional<double> MediaFitState::doubleClick(QSizeF visible) {
  const std::optional<double> fit = mediaFitMagnification(contentSize_, visible);
  if (!fit) return std::nullopt;
  if (fitMode_) {
    fitMode_ = false;
    return 1.0;
  }
  fitMode_ = true;
  animatingToFit_ = true;
  return fit;
}

std::optional<double> MediaFitState::settled(double magnification, double backingScale) {
  const double change = std::abs(magnification - lastNotified_);
  // Counts a change of more than a tenth: from 2, 2.1 is ignored and 2.3 reported. The fixed
  // divisor avoids dividing by zero. Ignored steps leave the reference alone, so small ones add
  // up.
  const bool moved = lastNotified_ <= 0.01 ? change / 0.01 > 0.1 : change / lastNotified_ > 0.1;
  if (!moved) return std::nullopt;
  lastNotified_ = magnification;
  return magnification * backingScale;
}
