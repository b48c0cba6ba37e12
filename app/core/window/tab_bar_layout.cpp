/*
 * Computes the geometry of the tab strip, its items and its drags, without drawing. Frames nest:
 * the track lies in the strip, the inner area in the track, and slots of equal width run from the
 * inner area's left edge. layoutStrip combines these for a whole strip, while dragStep turns
 * pointer moves into a tab position and, through dragTarget, an index to move to.
 */
#include "core/window/tab_bar_layout.h"

#include <algorithm>
#include <cmath>

namespace TabBarLayout {

QRectF trackFrame(double stripWidth) { return QRectF(8, 3, std::max(0.0, stripWidth - 16), 28); }

// A strip 400 wide has a track from 8 to 392 and an inner area from 10 to 390, 380 wide.
QRectF innerArea(double stripWidth) {
  const QRectF track = trackFrame(stripWidth);
  return QRectF(track.x() + 2, track.y() + 2, std::max(0.0, track.width() - 4), track.height() - 4);
}

QRectF hairlineFrame(double stripWidth, double stripHeight) { return QRectF(0, stripHeight - 1, stripWidth, 1); }

// A count of 0 is treated as 1 to avoid dividing by zero. A pinned width bypasses the minimum, but
// neither kind exceeds the inner width.
double tabWidth(double innerWidth, qsizetype count, std::optional<double> pinnedWidth) {
  const double shared = std::max(innerWidth / double(std::max<qsizetype>(count, 1)), minimumTabWidth);
  return std::min(innerWidth, pinnedWidth.value_or(shared));
}

QRectF slotFrame(qsizetype index, double tabWidth) {
  // Only the origin and height are used, and these do not depend on the strip width, so 0 will do.
  // At a tab width of 100, slot 2 starts at 210.
  const QRectF inner = innerArea(0);
  return QRectF(inner.x() + double(index) * tabWidth, inner.y(), tabWidth, inner.height());
}

QRectF dividerFrame(qsizetype index, double tabWidth) {
  const QRectF inner = innerArea(0);
  // Centred on the boundary between slots: at a tab width of 100, the divider after slot 0 spans
  // 109.5 to 110.5.
  return QRectF(slotFrame(index, tabWidth).right() - 0.5, inner.center().y() - 6, 1, 12);
}

StripFrames layoutStrip(const StripInput& input) {
  StripFrames frames;
  if (input.width < 1) return frames;
  frames.laidOut = true;
  frames.track = trackFrame(input.width);
  frames.hairline = hairlineFrame(input.width, input.height);
  const double w = tabWidth(innerArea(input.width).width(), input.count, input.pinnedWidth);
  frames.tabWidth = w;
  frames.slotFrames.reserve(input.count);
  for (qsizetype i = 0; i < input.count; ++i) frames.slotFrames.append(slotFrame(i, w));
  // An index out of range becomes none, which keeps the slotFrames lookup below within bounds.
  const std::optional<qsizetype> active =
      input.activeIndex && *input.activeIndex >= 0 && *input.activeIndex < input.count ? input.activeIndex
                                                                                       : std::nullopt;
  if (active)
    frames.capsule = input.pressedIndex == active ? input.pressedFrame : frames.slotFrames[*active];
  const qsizetype dividers = std::max<qsizetype>(0, input.count - 1);
  frames.dividers.reserve(dividers);
  for (qsizetype i = 0; i < dividers; ++i) {
    // Divider i stands between tabs i and i + 1, so with tab 1 of three active both dividers touch
    // it. Any press sets the flag on all of them.
    const bool touchesActive = active && (*active == i || *active == i + 1);
    frames.dividers.append(Divider{dividerFrame(i, w), input.pressedIndex.has_value() || touchesActive});
  }
  return frames;
}

std::optional<QUuid> displayedActiveTabID(bool frozen, const std::optional<QUuid>& settledTabID,
                                          const QList<QUuid>& tabIDs, const QUuid& activeTabID) {
  // A settled tab that has since been closed is no longer in the list, and the active one is shown
  // instead.
  if (frozen && settledTabID && tabIDs.contains(*settledTabID)) return settledTabID;
  if (activeTabID.isNull()) return std::nullopt;
  return activeTabID;
}

std::optional<QUuid> pendingTabID(bool frozen, const std::optional<QUuid>& displayed, const QUuid& activeTabID) {
  // An empty `displayed` never equals an id, so the active tab then counts as pending.
  if (!frozen || activeTabID.isNull() || displayed == activeTabID) return std::nullopt;
  return activeTabID;
}

bool pinLapses(qsizetype tabCount, qsizetype renderedCount) { return tabCount < 2 || renderedCount < tabCount; }

ItemFrames layoutItem(double width, double height, QSizeF titleSize, bool hasIcon) {
  ItemFrames frames;
  frames.close = QRectF(6, (height - 16) / 2, 16, 16);
  const double g = hasIcon ? 14 : 0;
  // The 44 keeps 22 clear on both sides, where the close button ends, so the centred title misses
  // it. At width 120 with an icon and a title 50.2 wide, t is min(62, 61) = 61, the group is 75
  // wide, the icon starts at 22.5 and the title at 36.5.
  const double t = std::min(std::max(width - 44, 0.0) - g, std::ceil(titleSize.width()) + 10);
  double x = (width - (g + t)) * 0.5;
  if (hasIcon) {
    frames.icon = QRectF(x, (height - 11) / 2, 11, 11);
    x += 14;
  }
  const double textHeight = std::ceil(titleSize.height());
  // t goes negative in a very narrow tab: width 50 with an icon gives 6 - 14 = -8.
  frames.title = QRectF(x, (height - textHeight) / 2, std::max(t, 0.0), textHeight + 2);
  return frames;
}

qsizetype roundHalfAway(double value) { return qsizetype(std::round(value)); }

std::optional<qsizetype> dragTarget(double x, double innerMinX, double tabWidth, qsizetype currentIndex,
                                    qsizetype count) {
  if (tabWidth <= 0 || currentIndex < 0 || count < 1) return std::nullopt;
  // With the inner edge at 10 and tabs 100 wide, x = 165 gives 1.55 and so slot 2. Only the upper
  // end is capped here; a negative slot is handled next.
  qsizetype target = std::min(count - 1, roundHalfAway((x - innerMinX) / tabWidth));
  if (target < 0) {
    if (currentIndex == 0) return std::nullopt;
    target = 0;
  }
  if (target == currentIndex) return std::nullopt;
  return target;
}

// Changes `press`: the first move past the threshold marks it started, and only that step lifts.
// Later steps skip the threshold, so the tab follows the pointer even back to its start.
std::optional<DragStep> dragStep(TabPress& press, double eventX, const QRectF& innerArea, double tabWidth,
                                 qsizetype currentIndex, qsizetype count) {
  const double dx = eventX - press.startX;
  DragStep step;
  if (!press.started) {
    if (std::abs(dx) < dragThreshold) return std::nullopt;
    press.started = true;
    step.lifts = true;
  }
  // Offset from the frame at the press, not from the last step, so errors do not add up. The left
  // edge is applied last and wins if the tab is wider than the area.
  step.x = std::max(innerArea.left(), std::min(innerArea.right() - press.startFrame.width(), press.startFrame.left() + dx));
  step.target = dragTarget(step.x, innerArea.left(), tabWidth, currentIndex, count);
  return step;
}

}  // namespace TabBarLayout
