/*
 * Turns plain navigation keys and left clicks into the onKey and onClick callbacks, and leaves
 * other keys and button presses to QListView. It keeps no selection of its own: the panel's model
 * holds it and the delegate paints it.
 */
#include "ui/sidebar/sidebar_list.h"

#include <QKeyEvent>
#include <QMouseEvent>

SidebarList::SidebarList(QWidget* parent) : QListView(parent) {
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  // Rows are laid out in batches, so a long list shows before all of it is measured.
  setLayoutMode(QListView::Batched);
  setBatchSize(200);
  setMouseTracking(false);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  // Starts without keyboard focus until setActive(true).
  setFocusPolicy(Qt::NoFocus);
}

void SidebarList::setActive(bool active) {
  setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
  // Changing the policy does not drop a focus already held.
  if (!active && hasFocus()) clearFocus();
}

void SidebarList::keyPressEvent(QKeyEvent* event) {
  int key = event->key();
  // The keypad's Enter counts as Return.
  if (key == Qt::Key_Enter) key = Qt::Key_Return;
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Return:
      // Arrow keys can carry the keypad modifier on macOS, so it is ignored; Shift+Down still goes
      // to QListView.
      if (event->modifiers() & ~Qt::KeypadModifier) break;
      if (onKey) onKey(key);
      event->accept();
      return;
    default:
      break;
  }
  QListView::keyPressEvent(event);
}

void SidebarList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QListView::mousePressEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  event->accept();
  if (!index.isValid() || !onClick) return;
  const QRect row = visualRect(index);
  // For a row whose top is at 48, a click at y 53 reports 5.
  onClick(index.row(), event->position() - QPointF(row.topLeft()));
}

// A second click of a double click is one more click.
void SidebarList::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }
void SidebarList::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void SidebarList::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
