// PreviewState: what a preview screen shares with its preview view: the magnification (1.0 is
// 100 %, kept within 0.1 to 10), the page under the viewport's centre, whether the magnification
// follows the viewport's width, and the fit button's counter, each change of which asks for one
// fit. Every assignment notifies, equal values too. Main thread only.
#pragma once

#include <QObject>

class PreviewState : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  double scaleFactor() const { return scaleFactor_; }
  int currentPageIndex() const { return currentPageIndex_; }
  bool isFitLocked() const { return isFitLocked_; }
  int fitTrigger() const { return fitTrigger_; }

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
};
