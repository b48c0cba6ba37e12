// SidebarList: the list of a sidebar panel over a flat model of its visible rows, painted by the
// panel's delegate (no widget per row). It draws no frame or focus ring, takes the keyboard only
// while its tab is selected, and hands the arrow keys, Return and clicks to the panel, consuming
// them. Main thread.
#pragma once

#include <QListView>
#include <functional>

class SidebarList : public QListView {
  Q_OBJECT
public:
  explicit SidebarList(QWidget* parent = nullptr);

  // Space above the first row and below the last.
  void setPadding(int top, int bottom) { setViewportMargins(0, top, 0, bottom); }
  // Only an active list can hold the keyboard.
  void setActive(bool active);

  // Qt::Key_Up, Key_Down, Key_Left, Key_Right or Key_Return.
  std::function<void(int key)> onKey;
  // A click on a row, with the point in the row's coordinates.
  std::function<void(int row, QPointF inRow)> onClick;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
