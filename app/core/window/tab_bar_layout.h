// TabBarLayout: the editor tab strip as plain values: where the track, the slots, the capsule
// behind the shown active tab and the dividers go for a strip width and a tab count, where an
// item puts its close button, icon and title, which tab the strip shows as active and which as
// pending while a switch is frozen, when a pinned width lapses, and how a press on a tab turns
// into a drag and where the drag moves the tab. Coordinates grow downwards from the strip's top
// left corner, in points. Pure; any thread.
#pragma once

#include <QList>
#include <QRectF>
#include <QUuid>
#include <optional>

namespace TabBarLayout {

inline constexpr double stripHeight = 35;
// Below this tabs no longer shrink; the later slots then run past the track.
inline constexpr double minimumTabWidth = 44;
// Horizontal travel after which a press on a tab becomes a drag.
inline constexpr double dragThreshold = 3;
inline constexpr double settleSeconds = 0.2;
// Slides while a press is in progress, and the widening after a pin lapses.
inline constexpr double pressSeconds = 0.25;

QRectF trackFrame(double stripWidth);
// The track inset by 2 on every side: the area the slots fill.
QRectF innerArea(double stripWidth);
QRectF hairlineFrame(double stripWidth, double stripHeight);
// A pinned width wins over the shared one; neither exceeds the inner area.
double tabWidth(double innerWidth, qsizetype count, std::optional<double> pinnedWidth);
QRectF slotFrame(qsizetype index, double tabWidth);
// The line between slots `index` and `index` + 1.
QRectF dividerFrame(qsizetype index, double tabWidth);

struct StripInput {
  double width = 0;
  double height = stripHeight;
  qsizetype count = 0;
  std::optional<qsizetype> activeIndex;  // the first item showing the displayed active tab
  std::optional<double> pinnedWidth;
  // The pressed item while a press or drag is in progress, and its current frame.
  std::optional<qsizetype> pressedIndex;
  QRectF pressedFrame;
};

struct Divider {
  QRectF frame;
  bool hidden = false;
  bool operator==(const Divider&) const = default;
};

struct StripFrames {
  bool laidOut = false;  // false for a strip under 1 point wide: nothing moves
  QRectF track;
  QRectF hairline;
  double tabWidth = 0;
  QList<QRectF> slotFrames;
  std::optional<QRectF> capsule;  // absent: no item shows the active tab
  QList<Divider> dividers;
};

StripFrames layoutStrip(const StripInput& input);

// The active tab the strip shows: while frozen, the one it settled on before the switch (when
// that tab is still open); otherwise the workspace's.
std::optional<QUuid> displayedActiveTabID(bool frozen, const std::optional<QUuid>& settledTabID,
                                          const QList<QUuid>& tabIDs, const QUuid& activeTabID);
// The tab being switched to while the strip still shows the old one.
std::optional<QUuid> pendingTabID(bool frozen, const std::optional<QUuid>& displayed, const QUuid& activeTabID);
// A pin lapses with fewer than two tabs or when a tab was added since the last pass.
bool pinLapses(qsizetype tabCount, qsizetype renderedCount);

struct ItemFrames {
  QRectF close;
  std::optional<QRectF> icon;
  QRectF title;
};

// An item `width` × `height` whose title measures `titleSize`: icon and title form one centred
// group; the close button sits at the left end.
ItemFrames layoutItem(double width, double height, QSizeF titleSize, bool hasIcon);

// One press on a tab, from the mouse going down to its release.
struct TabPress {
  QUuid tabID;
  double startX = 0;    // where it went down, in strip coordinates
  QRectF startFrame;    // the item's frame then
  bool started = false; // it has become a drag
};

struct DragStep {
  bool lifts = false;             // this event turned the press into a drag
  double x = 0;                   // the item's new left edge
  std::optional<qsizetype> target;  // the index to move the tab to, when it changes
};

// Halves go away from zero.
qsizetype roundHalfAway(double value);
// The slot index under a dragged item whose left edge is at `x`, or absent when the tab stays.
std::optional<qsizetype> dragTarget(double x, double innerMinX, double tabWidth, qsizetype currentIndex,
                                    qsizetype count);
// Absent while the press is still a click. `currentIndex` is the tab's place in the workspace now
// (-1 when it is gone, which moves nothing).
std::optional<DragStep> dragStep(TabPress& press, double eventX, const QRectF& innerArea, double tabWidth,
                                 qsizetype currentIndex, qsizetype count);

}  // namespace TabBarLayout
