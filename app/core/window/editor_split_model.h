// EditorSplitModel: the editor's share of the editor and preview split, half until a drag on
// the divider moves it, and that drag. The split widget lays its panes out from the share and
// forwards the divider's presses here; the share outlives a preview hidden and shown again.
// fractionChanged fires once per real change. Main thread.
#pragma once

#include <QObject>

#include "core/window/split_layout.h"

class EditorSplitModel : public QObject {
  Q_OBJECT
public:
  static constexpr double evenFraction = 0.5;

  using QObject::QObject;

  double fraction() const { return fraction_; }
  // Within 0 and 1.
  void setFraction(double fraction);

  // The divider's drag: see SplitDrag; a move past the threshold sets the share.
  void press(double x, double y) { drag_.press(x, y); }
  void move(double x, double y, double width, double dividerWidth);
  void release() { drag_.release(); }
  bool isDragging() const { return drag_.isDragging(); }

Q_SIGNALS:
  void fractionChanged();

private:
  double fraction_ = evenFraction;
  SplitDrag drag_;
};
