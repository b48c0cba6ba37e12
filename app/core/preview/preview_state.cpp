/*
 * Stores each value before emitting its signal, so slots read the new one; only the scale factor
 * is altered on the way in, by clamping.
 */
#include "core/preview/preview_state.h"

#include "core/preview/preview_geometry.h"

void PreviewState::setScaleFactor(double value) {
  scaleFactor_ = clampMagnification(value);
  Q_EMIT scaleFactorChanged();
}

void PreviewState::setCurrentPageIndex(int value) {
  currentPageIndex_ = value;
  Q_EMIT currentPageIndexChanged();
}

void PreviewState::setFitLocked(bool value) {
  isFitLocked_ = value;
  Q_EMIT fitLockedChanged();
}

void PreviewState::setFitTrigger(int value) {
  fitTrigger_ = value;
  Q_EMIT fitTriggerChanged();
}
