/*
 * Switches between a one-point line and the tab strip according to the workspace's tab count. The
 * constructor refreshes at once; later tabsChanged signals go through scheduleRefresh(), which
 * defers the work. Both widgets sit in one column, where the hidden one takes no room.
 */
#include "ui/window/editor_tab_bar.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/editor/services/named_colors.h"
#include "core/window/tab_bar_layout.h"
#include "core/workspace/workspace.h"
#include "ui/sidebar/sidebar_style.h"
#include "ui/window/tab_bar_view.h"

namespace {

class SeparatorLine : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), SidebarStyle::color(NamedColor::separator));
  }
  void changeEvent(QEvent* event) override {
    // The colour is looked up at paint time, so a repaint is enough to follow a new palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) update();
    QWidget::changeEvent(event);
  }
};

}  // namespace

EditorTabBar::EditorTabBar(Workspace& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace), separator_(new SeparatorLine(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  separator_->setFixedHeight(1);
  column->addWidget(separator_);
  connect(&workspace_, &Workspace::tabsChanged, this, &EditorTabBar::scheduleRefresh);
  refresh();
}

// Asks isHidden(), not isVisible(), so the answer also holds while the window itself is not on
// screen.
bool EditorTabBar::showsStrip() const { return barView_ && !barView_->isHidden(); }

void EditorTabBar::scheduleRefresh() {
  if (refreshQueued_) return;
  refreshQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before refresh(), so a change during the refresh queues another one. Until then
        // further signals are dropped: three in one turn lead to one refresh.
        refreshQueued_ = false;
        refresh();
      },
      Qt::QueuedConnection);
}

void EditorTabBar::refresh() {
  const bool strip = workspace_.tabs().size() >= 2;
  if (strip && !barView_) {
    barView_ = new TabBarView(workspace_, this);
    barView_->setFixedHeight(int(TabBarLayout::stripHeight));
    static_cast<QVBoxLayout*>(layout())->addWidget(barView_);
  }
  separator_->setVisible(!strip);
  if (barView_) barView_->setVisible(strip);
}
