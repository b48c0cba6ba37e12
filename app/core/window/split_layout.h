// The editor and preview split: how wide each side is for the offered width and the requested
// editor share, and how a drag on the divider moves that share. Pure.
#pragma once

#include <optional>

struct SplitWidths {
  double editor = 0;
  double divider = 0;
  double preview = 0;
};

namespace SplitLayout {
constexpr double wideThreshold = 720;
constexpr double minimumEditor = 320;
constexpr double minimumPreview = 400;  // wide splits only
constexpr double minimumDragDistance = 10;
}  // namespace SplitLayout

// Without the preview the editor takes `width`. Otherwise a wide split (more than 720 points
// beside the divider) gives the editor `fraction` of it within 320 and all but 400; a narrow one
// halves it, the editor never under 320 (the preview then gets what is left, at least 0).
SplitWidths splitWidths(double width, double fraction, double dividerWidth, bool showPreview);

// A press on the divider's drag area: nothing moves until the pointer has gone 10 points from
// where it was pressed; after that every move sets the share to the pointer's x over the width
// beside the divider, within 0 and 1.
class SplitDrag {
public:
  void press(double x, double y);
  // The new share, or none while the drag has not started or there is no width.
  std::optional<double> move(double x, double y, double width, double dividerWidth);
  void release() { pressed_ = false; }
  bool isDragging() const { return started_; }

private:
  bool pressed_ = false;
  bool started_ = false;
  double startX_ = 0;
  double startY_ = 0;
};
