// ProjectNavigatorView: the explorer tab's file tree: a list view with uniform rows over the
// navigator's flat model, painted by a delegate with NavigatorRow. It forwards clicks (with the
// event's own modifiers and the injectable clock) and keys to the NavigatorController, lays the
// rename field over the renaming row, and scrolls and takes the focus when the controller asks.
// It draws the selection emphasized only while it holds the keyboard itself. While it has the
// focus it claims Ctrl+G and Ctrl+D from the window's shortcuts. Main thread.
#pragma once

#include <QListView>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/navigator/navigator_controller.h"
#include "core/navigator/navigator_model.h"
#include "ui/navigator/rename_text_field.h"

class Workspace;

class ProjectNavigatorView : public QListView {
  Q_OBJECT
public:
  // Room below the last row that takes clicks as the empty area.
  static constexpr int fillerHeight = 60;

  explicit ProjectNavigatorView(Workspace& workspace, QWidget* parent = nullptr);
  ~ProjectNavigatorView() override;

  // Whether the explorer tab is the selected one; only then can the tree hold the keyboard, and
  // it takes it when it becomes active.
  void setActive(bool active);
  bool isActive() const { return m_active; }

  NavigatorController& controller() { return *m_controller; }
  const NavigatorModel& navigatorModel() const { return *m_model; }
  // The row of `url` in viewport coordinates; empty when it is not shown.
  QRect rowRect(const QUrl& url) const;
  RenameTextField* renameField() const { return m_renameField; }
  // How many rows the last paint drew.
  int paintedRows() const { return m_paintedRows; }

  // Seconds of a monotonic clock, for the double click; tests replace it.
  std::function<double()> clock;

protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void updateGeometries() override;

private:
  friend class NavigatorRowDelegate;

  // Whether the key is one the tree answers now, for the shortcut claim.
  bool claims(const QKeyEvent& event) const;
  void followController();
  void syncRenameField();
  void placeRenameField();
  void scrollToURL(const QUrl& url);
  void takeFocus();

  Workspace& m_workspace;
  std::unique_ptr<NavigatorController> m_controller;
  std::unique_ptr<NavigatorModel> m_model;
  QPointer<RenameTextField> m_renameField;
  QUrl m_renameFieldURL;
  QUrl m_dropTarget;
  bool m_active = false;
  bool m_shownOnce = false;
  int m_paintedRows = 0;
};
