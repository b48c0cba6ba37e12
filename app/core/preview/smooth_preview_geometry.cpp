/*
 * Caps the render magnification at 6, and limits a page's reveal position to the scrollable
 * height, which is zero when the document fits.
 */
#include "core/preview/smooth_preview_geometry.h"

#include <algorithm>
#include <cmath>

double smoothRenderScale(double backing, double magnification) { return backing * std::min(6.0, magnification); }

double revealPageTop(double frameTop, double visibleHeight, double documentHeight) {
  return std::min(std::max(0.0, documentHeight - visibleHeight), std::max(0.0, frameTop - 6));
}
