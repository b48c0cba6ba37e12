// EditorTabBar: the tab strip's place above a window's editor area. With two or more tabs it shows
// the window's one TabBarView, 35 points high, made the first time it is needed and kept for the
// workspace's life; with fewer it shows a one-point separator under the toolbar row instead,
// since the strip draws its own line. It follows the tab count on a later turn of the event
// loop, as the strip does. Main thread.
#pragma once

#include <QWidget>

class TabBarView;
class Workspace;

class EditorTabBar : public QWidget {
  Q_OBJECT
public:
  explicit EditorTabBar(Workspace& workspace, QWidget* parent = nullptr);

  // Null until the workspace first has two tabs.
  TabBarView* barView() const { return barView_; }
  QWidget* separator() const { return separator_; }
  bool showsStrip() const;

private:
  void scheduleRefresh();
  void refresh();

  Workspace& workspace_;
  TabBarView* barView_ = nullptr;
  QWidget* separator_;
  bool refreshQueued_ = false;
};
