// PreviewState: what a preview screen shares with its preview view and toolbar: the scale
// factor the toolbar asks for (1.0 is 100 %, kept within 0.1 to 10), the page under the
// viewport's centre, whether the magnification follows the viewport's width, the fit button's
// counter, each change of which asks for one fit, and the visible area, the magnification and
// scroll origin the view shows now. Every assignment of the first four notifies, equal values
// too; the visible area notifies real changes only. Main thread only.
#pragma once

#include <QObject>

#include "core/preview/preview_visible_area.h"

class PreviewState : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  double scaleFactor() const { return scaleFactor_; }
  int currentPageIndex() const { return currentPageIndex_; }
  bool isFitLocked() const { return isFitLocked_; }
  int fitTrigger() const { return fitTrigger_; }
  PreviewVisibleArea& visibleArea() { return visibleArea_; }
  const PreviewVisibleArea& visibleArea() const { return visibleArea_; }

  void setScaleFactor(double value);
  void setCurrentPageIndex(int value);
  void setFitLocked(bool value);
  void setFitTrigger(int value);
  void requestFit() { setFitTrigger(fitTrigger_ + 1); }

Q_SIGNALS:
  void scaleFactorChanged();
  void currentPageIndexChanged();
  void fitLockedChanged();
  void fitTriggerChanged();

private:
  double scaleFactor_ = 1;
  int currentPageIndex_ = 0;
  bool isFitLocked_ = true;
  int fitTrigger_ = 0;
  PreviewVisibleArea visibleArea_;
};
