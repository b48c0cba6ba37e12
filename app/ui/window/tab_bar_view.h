// TabBarView: the strip of a window's open tabs: one TabItemView per workspace tab, reused by tab
// id, over a grey track with a raised capsule behind the shown active tab and thin dividers
// between inactive neighbours. It follows the workspace through its signals, each of which asks
// for one reconcile pass on a later turn of the event loop, and never changes the tab list
// itself: clicks, closes and drags go to the workspace as requests. The geometry and the press
// rules are TabBarLayout's; the widgets only apply and paint them. Frames are kept exact (half
// points included) and rounded only when applied to a child widget.
//
// The window keeps one strip for its workspace, hidden below two tabs. Main thread.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/window/tab_bar_layout.h"

class QMenu;
class TabBarView;
class Workspace;

// The round close button at an item's left end, shown while the item is hovered. A press on it
// goes no further; the release closes only when it stays inside.
class HoverCircleButton : public QWidget {
  Q_OBJECT
public:
  explicit HoverCircleButton(QWidget* parent = nullptr);
  std::function<void()> onClick;
  bool hovering() const { return hovering_; }
  void setHovering(bool hovering);

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  bool hovering_ = false;
};

class TabItemView : public QWidget {
  Q_OBJECT
public:
  TabItemView(const QUuid& tabID, TabBarView* bar);

  const QUuid tabID;
  // Flags, icon, tooltip and title; the icon and tooltip change only with the url.
  void refresh(const QUrl& url, bool isActive, bool isPending, bool isDirty);
  void requestClose();
  // The tab's context menu, owned by the caller.
  QMenu* makeMenu();

  const QUrl& url() const { return url_; }
  bool isActive() const { return isActive_; }
  bool isPending() const { return isPending_; }
  bool isDirty() const { return isDirty_; }
  bool hovering() const { return hovering_; }
  bool isLifted() const { return isLifted_; }
  bool hasIcon() const { return hasIcon_; }
  const QString& titleText() const { return titleText_; }
  // What fits of the title in its frame.
  QString shownTitle() const;
  TabBarLayout::ItemFrames contentFrames() const;
  HoverCircleButton* closeButton() const { return closeButton_; }
  // The background colour the item paints now; transparent for none.
  QColor backgroundColor() const;

  const QRectF& frame() const { return frame_; }
  void setFrame(const QRectF& frame);
  void setLifted(bool lifted);
  void setHovering(bool hovering);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  QFont titleFont() const;
  TabBarView* bar_;
  QUrl url_;
  bool isActive_ = false;
  bool isPending_ = false;
  bool isDirty_ = false;
  bool hovering_ = false;
  bool isLifted_ = false;
  bool hasIcon_ = false;
  QString titleText_;
  QRectF frame_;
  HoverCircleButton* closeButton_;
};

class TabBarView : public QWidget {
  Q_OBJECT
public:
  explicit TabBarView(Workspace& workspace, QWidget* parent = nullptr);
  ~TabBarView() override;

  Workspace& workspace() const { return workspace_; }

  void scheduleReconcile();
  void reconcile();
  std::optional<QUuid> displayedActiveTabID() const;
  std::optional<QUuid> pendingTabID() const;
  void layoutTabs(bool animated, double duration);
  double tabWidth() const;
  QRectF slotFrame(qsizetype index) const;
  QRectF innerArea() const;

  // A press on an item, its drags and its release; positions in the strip's coordinates.
  void beginPress(TabItemView* item, QPointF position);
  void handleDrag(QPointF position);
  void endPress(TabItemView* item);
  TabItemView* dragItem() const { return dragItem_; }
  bool dragStarted() const { return press_.started; }

  // Clears a pinned width once the pointer is outside the strip.
  void releasePinnedWidthIfMouseOutside();
  // Where the pointer is, in global coordinates; QCursor::pos() unless a test replaces it.
  std::function<QPoint()> pointerSource;

  // What the strip shows, for tests.
  const QList<TabItemView*>& itemViews() const { return itemViews_; }
  TabItemView* item(const QUuid& tabID) const;
  const std::optional<QRectF>& capsuleFrame() const { return capsule_; }
  const QList<TabBarLayout::Divider>& dividers() const { return dividers_; }
  QRectF trackFrame() const { return track_; }
  int reconcileCount() const { return reconcileCount_; }
  QVariantAnimation* animation() const { return animation_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void endDrag(TabItemView* item);
  void syncHoverWithPointer();
  std::optional<qsizetype> displayedIndex() const;

  Workspace& workspace_;
  QList<TabItemView*> itemViews_;
  QList<QUuid> renderedOrder_;
  std::optional<QUuid> renderedDisplayedActive_;
  bool needsReconcile_ = false;
  int reconcileCount_ = 0;
  QRectF track_;
  QRectF hairline_;
  std::optional<QRectF> capsule_;
  QList<TabBarLayout::Divider> dividers_;
  QPointer<TabItemView> dragItem_;
  TabBarLayout::TabPress press_;
  QPointer<QVariantAnimation> animation_;
};
