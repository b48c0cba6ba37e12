/*
 * Places the panes by hand instead of through a Qt layout. A resize, a new preview and a changed
 * fraction all end in layoutPanes(), which turns the model's fraction into geometry. Mouse events
 * on the drag area go the other way, through eventFilter() into the model, so a drag moves no
 * widget directly: the panes follow when the model signals.
 */
#include "ui/window/editor_preview_split.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <cmath>

EditorPreviewSplit::EditorPreviewSplit(QWidget* editor, EditorSplitModel& model, QWidget* parent)
    : QWidget(parent), editor_(editor), model_(model), divider_(new QWidget(this)), dragArea_(new QWidget(this)) {
  editor_->setParent(this);
  divider_->setAutoFillBackground(true);
  QPalette palette = divider_->palette();
  QColor separator = palette.color(QPalette::WindowText);
  separator.setAlphaF(0.1f);
  palette.setColor(QPalette::Window, separator);
  divider_->setPalette(palette);
  dragArea_->setCursor(Qt::SplitHCursor);
  dragArea_->setAttribute(Qt::WA_NoSystemBackground);
  dragArea_->installEventFilter(this);
  divider_->hide();
  dragArea_->hide();
  connect(&model_, &EditorSplitModel::fractionChanged, this, &EditorPreviewSplit::layoutPanes);
  layoutPanes();
}

void EditorPreviewSplit::setPreview(QWidget* preview) {
  if (preview == preview_) return;
  if (preview_) preview_->deleteLater();
  preview_ = preview;
  if (preview_) {
    preview_->setParent(this);
    // A child added to a parent that is already visible stays hidden until it is shown.
    preview_->show();
  }
  layoutPanes();
}

void EditorPreviewSplit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPanes();
}

void EditorPreviewSplit::layoutPanes() {
  // preview_ is a QPointer, so a preview deleted elsewhere reads as null here and the editor is
  // laid out alone.
  const bool show = preview_ != nullptr;
  const SplitWidths widths = splitWidths(width(), model_.fraction(), dividerWidth, show);
  const int h = height();
  // The row is centred when it is wider than the split (an editor held at its minimum).
  const double row = widths.editor + widths.divider + widths.preview;
  // With a width of 300 and a row of 400, left is -50 and the row overhangs equally on both sides.
  const double left = (width() - row) / 2;
  const int editorLeft = int(std::lround(left));
  // Edges are rounded, not widths, so neighbours share an edge without gap or overlap. With left 0
  // and an editor 100.5 wide, the divider runs from 101 to 102.
  const int editorRight = int(std::lround(left + widths.editor));
  editor_->setGeometry(editorLeft, 0, editorRight - editorLeft, h);
  divider_->setVisible(show);
  dragArea_->setVisible(show);
  if (!show) return;
  const int dividerRight = int(std::lround(left + widths.editor + widths.divider));
  divider_->setGeometry(editorRight, 0, dividerRight - editorRight, h);
  preview_->setGeometry(dividerRight, 0, int(std::lround(left + row)) - dividerRight, h);
  dragArea_->setGeometry(editorRight, 0, int(dividerWidth + dividerHitWidth), h);
  divider_->raise();
  // Raised last: the drag area overlaps the preview and must lie above it to get the mouse.
  dragArea_->raise();
}

bool EditorPreviewSplit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != dragArea_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      // Mapped into the split's coordinates, because the drag area itself moves during the drag
      // and its local positions would shift with it.
      const QPointF at = mapFromGlobal(mouse->globalPosition());
      model_.press(at.x(), at.y());
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPointF at = mapFromGlobal(mouse->globalPosition());
      model_.move(at.x(), at.y(), width(), dividerWidth);
      return true;
    }
    case QEvent::MouseButtonRelease:
      model_.release();
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
