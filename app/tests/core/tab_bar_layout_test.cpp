// The tab strip's geometry and rules as plain values: the frames of track, slots, capsule and
// dividers, a golden dump of whole strips, the displayed and pending tabs, the pin, the item's
// centred group, and the press that becomes a drag.
#include <gtest/gtest.h>

#include <QString>

#include "core/window/tab_bar_layout.h"
#include "runel/test_support/golden.h"

namespace tab_bar_layout_test {

using namespace TabBarLayout;

StripFrames strip(double width, qsizetype count, std::optional<qsizetype> active,
                  std::optional<double> pinned = std::nullopt) {
  StripInput input;
  input.width = width;
  input.count = count;
  input.activeIndex = active;
  input.pinnedWidth = pinned;
  return layoutStrip(input);
}

QString rect(const QRectF& r) {
  return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace tab_bar_layout_test

using namespace tab_bar_layout_test;

TEST(TabBarLayout, StripGeometry) {
  const StripFrames four = strip(416, 4, 0);
  ASSERT_TRUE(four.laidOut);
  EXPECT_EQ(four.track, QRectF(8, 3, 400, 28));
  EXPECT_EQ(innerArea(416), QRectF(10, 5, 396, 24));
  EXPECT_EQ(four.hairline, QRectF(0, 34, 416, 1));
  EXPECT_EQ(four.tabWidth, 99);
  EXPECT_EQ(four.slotFrames[2], QRectF(208, 5, 99, 24));
  ASSERT_EQ(four.dividers.size(), 3);
  EXPECT_EQ(four.dividers[0].frame, QRectF(108.5, 11, 1, 12));
  ASSERT_TRUE(four.capsule);
  EXPECT_EQ(*four.capsule, four.slotFrames[0]);

  struct Case {
    const char* name;
    qsizetype active;
    QList<bool> hidden;
  };
  const Case cases[] = {
      {"first active", 0, {true, false, false}},
      {"second active", 1, {true, true, false}},
      {"last active", 3, {false, false, true}},
      {"no such item", -1, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StripFrames frames = strip(416, 4, c.active < 0 ? std::nullopt : std::optional(c.active));
    QList<bool> hidden;
    for (const Divider& d : frames.dividers) hidden.append(d.hidden);
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_EQ(frames.capsule.has_value(), c.active >= 0);
  }
  // An index past the items counts as no active item, not as a capsule off the end.
  EXPECT_FALSE(strip(416, 4, 7).capsule);
}

TEST(TabBarLayout, WidthsNarrowPinnedAndDegenerate) {
  // Twenty tabs in a narrow strip keep the minimum width and run past the track.
  const StripFrames twenty = strip(300, 20, 3);
  EXPECT_EQ(twenty.tabWidth, 44);
  EXPECT_GT(twenty.slotFrames.last().right(), twenty.track.right());
  // An inner area narrower than the minimum caps the width.
  EXPECT_EQ(strip(40, 3, 0).tabWidth, 20);
  // A pin wins over the shared width, up to the inner area.
  EXPECT_EQ(strip(416, 3, 0, 99).tabWidth, 99);
  EXPECT_EQ(strip(416, 3, 0).tabWidth, 132);
  EXPECT_EQ(strip(100, 2, 0, 500).tabWidth, 80);
  // Under one point nothing is laid out; at zero tabs there is no divider and no capsule.
  EXPECT_FALSE(strip(0.5, 4, 0).laidOut);
  const StripFrames none = strip(416, 0, std::nullopt);
  EXPECT_TRUE(none.dividers.isEmpty());
  EXPECT_FALSE(none.capsule);
}

TEST(TabBarLayout, PressHidesDividersAndCarriesTheCapsule) {
  StripInput input;
  input.width = 416;
  input.count = 4;
  input.activeIndex = 1;
  input.pressedIndex = 1;
  input.pressedFrame = QRectF(150, 5, 99, 24);
  StripFrames frames = layoutStrip(input);
  for (const Divider& d : frames.dividers) EXPECT_TRUE(d.hidden);
  EXPECT_EQ(*frames.capsule, input.pressedFrame);
  // An inactive pressed tab leaves the capsule in the active slot.
  input.pressedIndex = 2;
  frames = layoutStrip(input);
  EXPECT_EQ(*frames.capsule, frames.slotFrames[1]);
}

TEST(TabBarLayout, GoldenFrames) {
  QString out;
  for (double width : {416.0, 200.0}) {
    for (qsizetype count : {1, 2, 4, 20}) {
      QList<qsizetype> actives;
      for (qsizetype active : {qsizetype(0), count / 2, count - 1})
        if (!actives.contains(active)) actives.append(active);
      for (qsizetype active : actives) {
        const StripFrames frames = strip(width, count, active);
        out += QStringLiteral("strip width %1 tabs %2 active %3\n").arg(width).arg(count).arg(active);
        for (qsizetype i = 0; i < frames.slotFrames.size(); ++i)
          out += QStringLiteral("  item %1 %2\n").arg(i).arg(rect(frames.slotFrames[i]));
        out += QStringLiteral("  capsule %1\n").arg(frames.capsule ? rect(*frames.capsule) : QStringLiteral("hidden"));
        for (qsizetype i = 0; i < frames.dividers.size(); ++i)
          out += QStringLiteral("  divider %1 %2%3\n")
                     .arg(i)
                     .arg(rect(frames.dividers[i].frame))
                     .arg(frames.dividers[i].hidden ? QStringLiteral(" hidden") : QString());
      }
    }
  }
  const QString path = QStringLiteral(VOREL_CORE_TEST_DATA "/tabbar.frames");
  runel::test_support::expect_golden(path.toStdString(), out.toStdString());
}

TEST(TabBarLayout, DisplayedAndPendingTabs) {
  const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), gone = QUuid::createUuid();
  const QList<QUuid> ids{a, b};
  // Not frozen: the workspace's active tab, nothing pending.
  EXPECT_EQ(displayedActiveTabID(false, a, ids, b), b);
  EXPECT_EQ(pendingTabID(false, b, b), std::nullopt);
  // Frozen: the settled tab shows, the chosen one is pending.
  EXPECT_EQ(displayedActiveTabID(true, a, ids, b), a);
  EXPECT_EQ(pendingTabID(true, a, b), b);
  // A settled tab that was closed meanwhile gives way to the active one.
  EXPECT_EQ(displayedActiveTabID(true, gone, ids, b), b);
  EXPECT_EQ(pendingTabID(true, b, b), std::nullopt);
  EXPECT_EQ(displayedActiveTabID(true, std::nullopt, ids, b), b);
  EXPECT_EQ(displayedActiveTabID(false, std::nullopt, {}, QUuid()), std::nullopt);
}

TEST(TabBarLayout, PinLapses) {
  EXPECT_TRUE(pinLapses(1, 2));   // down to one tab
  EXPECT_TRUE(pinLapses(0, 0));
  EXPECT_TRUE(pinLapses(4, 3));   // a tab was added
  EXPECT_FALSE(pinLapses(3, 4));  // closing keeps it
  EXPECT_FALSE(pinLapses(3, 3));  // a reorder keeps it
}

TEST(TabBarLayout, ItemCentresIconAndTitle) {
  const ItemFrames withIcon = layoutItem(99, 24, QSizeF(30.2, 14.4), true);
  EXPECT_EQ(withIcon.close, QRectF(6, 4, 16, 16));
  // t = min(99 - 44 - 14, 31 + 10) = 41; the group of 55 starts at 22.
  ASSERT_TRUE(withIcon.icon);
  EXPECT_EQ(*withIcon.icon, QRectF(22, 6.5, 11, 11));
  EXPECT_EQ(withIcon.title, QRectF(36, 4.5, 41, 17));
  // Without a file the title is centred without the icon's allowance.
  const ItemFrames noFile = layoutItem(99, 24, QSizeF(30.2, 14.4), false);
  EXPECT_FALSE(noFile.icon);
  EXPECT_EQ(noFile.title, QRectF(29, 4.5, 41, 17));
  // A long title takes only what the item leaves it, never widening it.
  const ItemFrames longTitle = layoutItem(99, 24, QSizeF(6000, 14.4), true);
  EXPECT_EQ(longTitle.title.width(), 41);
  EXPECT_EQ(longTitle.icon->x(), 22);
  // A narrow item gives the title nothing, not a negative width.
  EXPECT_EQ(layoutItem(30, 24, QSizeF(20, 14), true).title.width(), 0);
}

TEST(TabBarLayout, DragRules) {
  const QRectF inner = innerArea(416);  // four tabs of 99
  auto dragFirst = [&](double dx, qsizetype current = 0) {
    TabPress press{QUuid::createUuid(), 30, QRectF(10, 5, 99, 24), false};
    return dragStep(press, 30 + dx, inner, 99, current, 4);
  };
  struct Case {
    const char* name;
    double dx;
    std::optional<qsizetype> target;
    double x;
  };
  const Case cases[] = {
      {"50 points right: half a slot and more", 50, 1, 60},
      {"49 points right: stays", 49, std::nullopt, 59},
      {"far right: last, inside the inner area", 2000, 3, 307},
      {"left of the first: stays first", -200, std::nullopt, 10},
      {"exactly three points starts the drag", 3, std::nullopt, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DragStep> step = dragFirst(c.dx);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->lifts);
    EXPECT_EQ(step->target, c.target);
    EXPECT_EQ(step->x, c.x);
  }
  // A tab further right dragged fully left becomes the first.
  TabPress last{QUuid::createUuid(), 350, QRectF(307, 5, 99, 24), false};
  EXPECT_EQ(dragStep(last, -1000, inner, 99, 3, 4)->target, 0);
  // Under three points the press is still a click, either way.
  for (double dx : {2.9, -2.9, 0.0}) {
    TabPress press{QUuid::createUuid(), 30, QRectF(10, 5, 99, 24), false};
    EXPECT_FALSE(dragStep(press, 30 + dx, inner, 99, 0, 4));
    EXPECT_FALSE(press.started);
  }
  // Once started, small moves keep dragging without lifting again; a tab that is gone moves nothing.
  TabPress press{QUuid::createUuid(), 30, QRectF(10, 5, 99, 24), true};
  const std::optional<DragStep> small = dragStep(press, 31, inner, 99, 0, 4);
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->lifts);
  EXPECT_EQ(small->x, 11);
  EXPECT_EQ(dragStep(press, 200, inner, 99, -1, 4)->target, std::nullopt);
  EXPECT_EQ(dragStep(press, 200, inner, 0, 0, 4)->target, std::nullopt);
  // Halves round away from zero.
  EXPECT_EQ(roundHalfAway(0.5), 1);
  EXPECT_EQ(roundHalfAway(-0.5), -1);
  EXPECT_EQ(roundHalfAway(1.49), 1);
}
