// The project window's model and the split's: what each action changes, one signal per real
// change and none for a value that stays, the keyboard waiting for an opened file, the newest
// preview click, and the split's drag.
#include "core/window/project_window_model.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <cmath>
#include <functional>
#include <utility>

namespace project_window_model_test {

// Every signal of the model, in order, by name.
struct Recorder {
  ProjectWindowModel model;
  QStringList names;
  QList<std::pair<QUrl, QUrl>> shown;

  // The slots hold a pointer to this recorder, so it has to stay where it was built. Connecting
  // here, before a test can act on the model, leaves no signal of its steps out.
  Recorder() {
    QObject::connect(&model, &ProjectWindowModel::shownFileChanged, [this](const QUrl& from, const QUrl& to) {
      names << "shown";
      shown.append({from, to});
    });
    QObject::connect(&model, &ProjectWindowModel::contentChanged, [this] { names << "content"; });
    QObject::connect(&model, &ProjectWindowModel::sidebarVisibleChanged, [this] { names << "sidebar"; });
    QObject::connect(&model, &ProjectWindowModel::selectedSidebarTabChanged, [this] { names << "tab"; });
    QObject::connect(&model, &ProjectWindowModel::liveViewEnabledChanged, [this] { names << "live"; });
    QObject::connect(&model, &ProjectWindowModel::editorFocusedChanged, [this] { names << "focus"; });
  }
  // Empties the list as it hands it over, so each step is compared with its own signals alone.
  QStringList take() { return std::exchange(names, {}); }
};

const QUrl mainFile = QUrl::fromLocalFile("/p/main.rnl");
const QUrl notesFile = QUrl::fromLocalFile("/p/notes.rnl");

TEST(ProjectWindowModel, SignalsEachRealChangeOnce) {
  Recorder r;
  ProjectWindowModel& m = r.model;
  EXPECT_TRUE(m.liveViewEnabled());
  EXPECT_TRUE(m.isSidebarVisible());
  EXPECT_EQ(m.selectedSidebarTab(), SidebarTab::explorer);
  EXPECT_EQ(m.content(), ActiveFileContent::noFile);

  // The steps share one model and depend on their order. Revealing search gives two signals, the
  // sidebar's first, because the step before it hid the sidebar; revealing problems gave one, as
  // the sidebar was still visible.
  const struct {
    const char* name;
    std::function<void(ProjectWindowModel&)> act;
    QStringList names;
  } steps[] = {
      {"show a file", [](ProjectWindowModel& w) { w.showFile(mainFile); }, {"shown"}},
      {"the same file", [](ProjectWindowModel& w) { w.showFile(mainFile); }, {}},
      {"editor content", [](ProjectWindowModel& w) { w.setContent(ActiveFileContent::editor); }, {"content"}},
      {"the same content", [](ProjectWindowModel& w) { w.setContent(ActiveFileContent::editor); }, {}},
      {"live off", [](ProjectWindowModel& w) { w.toggleLiveView(); }, {"live"}},
      {"live off again", [](ProjectWindowModel& w) { w.setLiveViewEnabled(false); }, {}},
      {"problems", [](ProjectWindowModel& w) { w.revealSidebarTab(SidebarTab::problems); }, {"tab"}},
      {"hide the sidebar", [](ProjectWindowModel& w) { w.setSidebarVisible(false); }, {"sidebar"}},
      {"search shows it", [](ProjectWindowModel& w) { w.revealSidebarTab(SidebarTab::search); }, {"sidebar", "tab"}},
      {"search again", [](ProjectWindowModel& w) { w.revealSidebarTab(SidebarTab::search); }, {}},
      {"editor focused", [](ProjectWindowModel& w) { w.setEditorFocused(true); }, {"focus"}},
      {"still focused", [](ProjectWindowModel& w) { w.setEditorFocused(true); }, {}},
      {"another file", [](ProjectWindowModel& w) { w.showFile(notesFile); }, {"shown"}},
      {"nothing shown", [](ProjectWindowModel& w) { w.showFile(QUrl()); }, {"shown"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(m);
    EXPECT_EQ(r.take(), step.names);
  }
  EXPECT_FALSE(m.liveViewEnabled());
  EXPECT_EQ(m.selectedSidebarTab(), SidebarTab::search);
  EXPECT_TRUE(m.isSidebarVisible());
  // Each entry pairs the file before with the file after, so the end of one is the start of the
  // next, and an empty URL stands for no file. The repeated showFile has left no entry.
  const QList<std::pair<QUrl, QUrl>> expected{{QUrl(), mainFile}, {mainFile, notesFile}, {notesFile, QUrl()}};
  EXPECT_EQ(r.shown, expected);
}

TEST(ProjectWindowModel, HandsBackTheLockBeforeEvenWhenItStays) {
  Recorder r;
  // showLock returns the lock that was shown before the call: empty at first, then main.rnl both
  // when it is set again and when it is cleared. It sends none of the recorded signals.
  EXPECT_EQ(r.model.showLock(mainFile), QUrl());
  EXPECT_EQ(r.model.showLock(mainFile), mainFile);
  EXPECT_EQ(r.model.showLock(QUrl()), mainFile);
  EXPECT_EQ(r.model.shownLockURL(), QUrl());
  EXPECT_TRUE(r.take().isEmpty());
}

TEST(ProjectWindowModel, TheKeyboardWaitsForTheOpenedFileOnce) {
  ProjectWindowModel m;
  EXPECT_FALSE(m.takeFocusFor(QUrl()));  // nothing waits, not even for no file
  m.focusWhenShown(notesFile);
  // Asking for another file leaves the wait in place. The matching file ends it, so the second
  // request for notes.rnl is refused.
  EXPECT_FALSE(m.takeFocusFor(mainFile));
  EXPECT_EQ(m.pendingFocus(), notesFile);
  EXPECT_TRUE(m.takeFocusFor(notesFile));
  EXPECT_FALSE(m.takeFocusFor(notesFile));
  EXPECT_TRUE(m.pendingFocus().isEmpty());
}

TEST(ProjectWindowModel, OnlyTheNewestPreviewClickCounts) {
  ProjectWindowModel m;
  // Each click gets a number that makes the earlier ones stale, so work begun for the first click
  // can find out that a second has followed.
  const quint64 first = m.beginPreviewClick();
  EXPECT_TRUE(m.isNewestPreviewClick(first));
  const quint64 second = m.beginPreviewClick();
  EXPECT_FALSE(m.isNewestPreviewClick(first));
  EXPECT_TRUE(m.isNewestPreviewClick(second));
}

TEST(EditorSplitModel, ADragPastItsThresholdSetsTheShareWithinItsBounds) {
  EditorSplitModel split;
  int changes = 0;
  QObject::connect(&split, &EditorSplitModel::fractionChanged, [&changes] { ++changes; });
  EXPECT_EQ(split.fraction(), 0.5);
  split.move(100, 0, 1001, 1);  // no press: nothing
  split.press(500, 100);
  split.move(508, 100, 1001, 1);  // under 10 points
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(split.isDragging());
  // 300 points from the press, this move starts the drag. 1001 less 1 leaves a length of 1000, so
  // position 200 is a share of 0.2.
  split.move(200, 100, 1001, 1);
  EXPECT_TRUE(split.isDragging());
  EXPECT_EQ(split.fraction(), 0.2);
  split.move(200, 140, 1001, 1);  // the same share
  split.move(-300, 100, 1001, 1);
  split.move(-400, 100, 1001, 1);  // held at 0
  EXPECT_EQ(split.fraction(), 0.0);
  // The two changes are 0.5 to 0.2 and 0.2 to 0.0. The move that shifted only the second
  // coordinate and the one further below 0 left the share as it was and sent nothing.
  EXPECT_EQ(changes, 2);
  split.release();
  split.move(700, 100, 1001, 1);
  EXPECT_EQ(split.fraction(), 0.0);

  split.setFraction(2);
  EXPECT_EQ(split.fraction(), 1.0);
  // NaN compares unequal to everything, itself included, so a plain test for a changed value would
  // let it through. It has to leave the share at 1 and send no signal.
  split.setFraction(std::nan(""));
  split.setFraction(1);
  EXPECT_EQ(split.fraction(), 1.0);
  EXPECT_EQ(changes, 3);
}

}  // namespace project_window_model_test
