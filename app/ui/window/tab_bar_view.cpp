/*
 * Draws the strip of open tabs and turns presses, drags and hovers on it into workspace calls. The
 * strip never edits the tab list itself: it asks the workspace to activate, move or close a tab,
 * and the workspace's signals queue one pass that matches the tab widgets to the list and lays
 * them out. Frames come from TabBarLayout; this code applies or animates them. Each tab widget
 * paints its icon and title, while the strip beneath paints the track, the dividers and the active
 * tab's capsule. The pinned width and the settled tab live in the workspace's tab bar state.
 */
#include "ui/window/tab_bar_view.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

#include "core/editor/services/named_colors.h"
#include "core/sidebar/file_icons.h"
#include "core/workspace/workspace.h"
#include "ui/sidebar/file_icon_view.h"
#include "ui/sidebar/sidebar_style.h"

namespace {

// Colours are looked up at paint time and not cached in the widgets, which is why the changeEvent
// handlers need no more than a repaint.
QColor tabColor(NamedColor name, std::optional<double> alpha = std::nullopt) {
  EditorColor colour = namedColor(name);
  if (alpha) colour = colour.withAlpha(*alpha);
  return SidebarStyle::color(colour);
}

// Child widgets sit on whole points; the exact frame stays with the item.
QRect placed(const QRectF& frame) {
  // Edges are rounded, not the width, so neighbours that share an edge still meet. A frame at 10.4
  // with width 20.2 ends at 30.6 and covers 10 to 31, while rounding the width to 20 would end it
  // at 30 and leave a gap before a tab starting at 31.
  const int left = int(std::lround(frame.left()));
  const int top = int(std::lround(frame.top()));
  return QRect(left, top, int(std::lround(frame.right())) - left, int(std::lround(frame.bottom())) - top);
}

// Moves each of x, y, width and height linearly: from x 100 to x 200, a t of 0.25 gives 125. The
// easing is already in t when the animation calls this.
QRectF mixFrames(const QRectF& from, const QRectF& to, double t) {
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return QRectF(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                mix(from.height(), to.height()));
}

void fillCapsule(QPainter& painter, const QRectF& frame, const QColor& colour) {
  QPainterPath path;
  const double radius = frame.height() * 0.5;
  path.addRoundedRect(frame, radius, radius);
  painter.fillPath(path, colour);
}

// A soft shadow below a capsule: the blur's half-way ring, dropped, at half the opacity.
void paintShadow(QPainter& painter, const QRectF& frame, double opacity, double radius, double drop) {
  // For a lifted tab (opacity 0.25, radius 2.5, drop 1) the capsule grows by 1.25 on each side,
  // moves down by 1 and is filled with black at alpha 0.125.
  const double grow = radius * 0.5;
  fillCapsule(painter, frame.translated(0, drop).adjusted(-grow, -grow, grow, grow),
              QColor::fromRgbF(0, 0, 0, float(opacity * 0.5)));
}

QEasingCurve tabEasing() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // The first two points are the control points and the last is the end of the curve, which must
  // be (1, 1). The curve is symmetric: slow at both ends and half way at half time.
  curve.addCubicBezierSegment(QPointF(0.65, 0), QPointF(0.35, 1), QPointF(1, 1));
  return curve;
}

}  // namespace

// --- HoverCircleButton ---

HoverCircleButton::HoverCircleButton(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAccessibleName(tr("Close Tab"));
  setToolTip(QString());
}

// Called by the button's own enter and leave events, and also from outside: by the tab when its
// hover ends and by the strip when tabs have moved under a resting pointer.
void HoverCircleButton::setHovering(bool hovering) {
  hovering_ = hovering;
  update();
}

void HoverCircleButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (hovering_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(tabColor(NamedColor::label, 0.12));
    painter.drawEllipse(QRectF(rect()));
  }
  SidebarStyle::drawSymbol(painter, u"xmark", tabColor(NamedColor::secondaryLabel), 9, QRectF(rect()));
}

void HoverCircleButton::enterEvent(QEnterEvent*) { setHovering(true); }
void HoverCircleButton::leaveEvent(QEvent*) { setHovering(false); }
// The press stays here: it neither activates the tab nor starts a drag.
void HoverCircleButton::mousePressEvent(QMouseEvent* event) { event->accept(); }
void HoverCircleButton::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void HoverCircleButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  // The widget that took the press also gets the release, even outside its bounds, so the position
  // is tested: dragging off the button before letting go cancels the close.
  if (event->button() == Qt::LeftButton && QRectF(rect()).contains(event->position()) && onClick) onClick();
}

// --- TabItemView ---

TabItemView::TabItemView(const QUuid& id, TabBarView* bar)
    : QWidget(bar), tabID(id), bar_(bar), closeButton_(new HoverCircleButton(this)) {
  setMouseTracking(true);
  closeButton_->hide();
  // The guarded pointer makes a late click do nothing once the tab item is gone.
  closeButton_->onClick = [item = QPointer<TabItemView>(this)] {
    if (item) item->requestClose();
  };
}

// The weight depends on the active state, and so does the title's width. Measuring, eliding and
// painting all take the font from here so that they agree.
QFont TabItemView::titleFont() const { return SidebarStyle::font(11.5, isActive_ ? QFont::Medium : QFont::Normal); }

void TabItemView::refresh(const QUrl& url, bool isActive, bool isPending, bool isDirty) {
  // The state is stored before contentFrames() runs below, because the active flag picks the font
  // that the title is measured with.
  isActive_ = isActive;
  isPending_ = isPending;
  isDirty_ = isDirty;
  if (url != url_) {
    url_ = url;
    setToolTip(url.isEmpty() ? QString() : url.toLocalFile());
    hasIcon_ = !url.isEmpty();
  }
  // Set outside the block above on purpose: a new item's URL is empty already, so a tab without a
  // file sees no change of URL and would otherwise never get its "No File" title.
  titleText_ = url_.isEmpty() ? tr("No File") : QFileInfo(url_.path()).fileName();
  closeButton_->setVisible(hovering_);
  const TabBarLayout::ItemFrames frames = contentFrames();
  closeButton_->setGeometry(placed(frames.close));
  update();
}

// Measures the full title, not the elided one, so that shownTitle() can take its room from the
// resulting title frame without a circle.
TabBarLayout::ItemFrames TabItemView::contentFrames() const {
  const QFontMetricsF metrics(titleFont());
  const QSizeF size(metrics.horizontalAdvance(titleText_), metrics.height());
  return TabBarLayout::layoutItem(width(), height(), size, hasIcon_);
}

// Cutting in the middle keeps both the start of the name and its extension readable. A title frame
// narrower than 4 points gives a room of 0, not a negative one.
QString TabItemView::shownTitle() const {
  const QFontMetricsF metrics(titleFont());
  // The label keeps a little room at either end, as a text field does.
  const double room = std::max(0.0, contentFrames().title.width() - 4);
  return metrics.elidedText(titleText_, Qt::ElideMiddle, room);
}

// The lifted look wins over the rest. An active tab at rest stays transparent, since the strip
// paints the capsule beneath it and a hover tint would cover that.
QColor TabItemView::backgroundColor() const {
  if (isLifted_) return tabColor(NamedColor::controlBackground, 0.85);
  if ((hovering_ || isPending_) && !isActive_) return tabColor(NamedColor::label, 0.04);
  return Qt::transparent;
}

void TabItemView::setFrame(const QRectF& frame) {
  // The unrounded frame is kept because animations and drags continue from it; reading the rounded
  // geometry back would add a rounding error at each step.
  frame_ = frame;
  setGeometry(placed(frame));
}

void TabItemView::setLifted(bool lifted) {
  isLifted_ = lifted;
  // Raised above its siblings so that the dragged tab passes over its neighbours, not behind them.
  if (lifted) raise();
  update();
}

void TabItemView::setHovering(bool hovering) {
  hovering_ = hovering;
  closeButton_->setVisible(hovering);
  // The button is hidden with the hover, so its own highlight is cleared here; otherwise the
  // circle could still be there when the button is next shown.
  if (!hovering) closeButton_->setHovering(false);
  update();
}

void TabItemView::requestClose() {
  Workspace& workspace = bar_->workspace();
  // The item can outlive its tab for a moment, until the queued pass removes it, so a menu entry
  // or a button may fire for a tab that is already closed.
  const bool open = std::any_of(workspace.tabs().cbegin(), workspace.tabs().cend(),
                                [&](const EditorTab& tab) { return tab.id == tabID; });
  if (!open) return;
  // Taken before the close, while the width still follows from the old tab count. With the width
  // pinned, the remaining tabs do not widen and the next one can slide under the pointer.
  workspace.tabBarState.pinnedWidth = bar_->tabWidth();
  workspace.closeTab(tabID);
}

// The caller owns the menu, which has no parent. The last remaining tab cannot be closed from
// here: the entry is enabled from two tabs up.
QMenu* TabItemView::makeMenu() {
  auto* menu = new QMenu;
  QAction* close = menu->addAction(tr("Close Tab"));
  close->setEnabled(bar_->workspace().tabs().size() > 1);
  connect(close, &QAction::triggered, this, &TabItemView::requestClose);
  return menu;
}

void TabItemView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  if (isLifted_) {
    // Painting is clipped to the widget, so the capsule is inset by 1 to keep more of the shadow
    // inside: the shadow itself grows by 1.25 and drops by 1.
    paintShadow(painter, bounds.adjusted(1, 1, -1, -1), 0.25, 2.5, 1);
  }
  const QColor background = backgroundColor();
  if (background.alpha() > 0) fillCapsule(painter, bounds, background);
  const TabBarLayout::ItemFrames frames = contentFrames();
  if (hasIcon_ && frames.icon) paintFileIcon(painter, *frames.icon, FileIcons::icon(url_), std::nullopt, 11, 9.5);
  painter.setFont(titleFont());
  painter.setPen(tabColor(isActive_ ? NamedColor::label : NamedColor::secondaryLabel));
  painter.drawText(frames.title, Qt::AlignCenter | Qt::TextSingleLine, shownTitle());
}

// The strip's animation changes the width on many frames, and the close button's place depends on
// that width, so it is set again with each resize.
void TabItemView::resizeEvent(QResizeEvent*) { closeButton_->setGeometry(placed(contentFrames().close)); }

void TabItemView::enterEvent(QEnterEvent*) { setHovering(true); }
void TabItemView::leaveEvent(QEvent*) { setHovering(false); }

void TabItemView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  // Positions go to the strip in the strip's own coordinates. The item moves with the pointer
  // during a drag, so an x measured inside the item would shift along with it.
  bar_->beginPress(this, bar_->mapFromGlobal(event->globalPosition()));
}

void TabItemView::mouseMoveEvent(QMouseEvent* event) {
  // Mouse tracking also delivers moves with no button held. A move event has no button of its own,
  // so the held buttons are tested.
  if (!(event->buttons() & Qt::LeftButton)) return;
  bar_->handleDrag(bar_->mapFromGlobal(event->globalPosition()));
}

void TabItemView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  bar_->endPress(this);
}

void TabItemView::contextMenuEvent(QContextMenuEvent* event) {
  // exec() runs a nested event loop, in which a queued pass can drop this tab. The menu is
  // therefore held by a local, and nothing after the call reads a member.
  std::unique_ptr<QMenu> menu(makeMenu());
  menu->exec(event->globalPos());
}

void TabItemView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) update();
  QWidget::changeEvent(event);
}

// --- TabBarView ---

TabBarView::TabBarView(Workspace& workspace, QWidget* parent) : QWidget(parent), workspace_(workspace) {
  // A replaceable function, so the pointer's global position can come from somewhere other than
  // the real cursor.
  pointerSource = [] { return QCursor::pos(); };
  setMouseTracking(true);
  // This state belongs to the workspace and may carry a pin from an earlier strip. It is cleared
  // before the first reconcile() so that it cannot shape the first layout.
  workspace_.tabBarState.pinnedWidth.reset();
  for (auto signal : {&Workspace::tabsChanged, &Workspace::activeTabIDChanged, &Workspace::dirtyURLsChanged})
    connect(&workspace_, signal, this, &TabBarView::scheduleReconcile);
  // Freezing or unfreezing changes which tab is shown as active even when the tab list stays the
  // same, so it needs a pass too.
  connect(&workspace_.switchFreezeGate, &SwitchFreezeGate::isFrozenChanged, this, &TabBarView::scheduleReconcile);
  reconcile();
}

TabBarView::~TabBarView() {
  // Stopping reports the end, which must not reach a strip being torn down.
  if (!animation_) return;
  animation_->disconnect(this);
  animation_->stop();
}

void TabBarView::scheduleReconcile() {
  // Joins a burst of signals into one pass: closing the active tab may report both the tabs and
  // the active id, yet the strip is matched once.
  if (needsReconcile_) return;
  needsReconcile_ = true;
  // A signal fires before every listener has seen the change: the pass reads the workspace later.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!needsReconcile_) return;
        // Cleared before the pass, so that a signal raised during it queues another one and is not
        // lost.
        needsReconcile_ = false;
        reconcile();
      },
      Qt::QueuedConnection);
}

// During a freeze the active id may already name the next tab, while the settled id, which
// reconcile() writes just outside a freeze, still names the previous one. Both are passed on, with
// the open ids, for TabBarLayout to choose.
std::optional<QUuid> TabBarView::displayedActiveTabID() const {
  QList<QUuid> ids;
  ids.reserve(workspace_.tabs().size());
  for (const EditorTab& tab : workspace_.tabs()) ids.append(tab.id);
  return TabBarLayout::displayedActiveTabID(workspace_.switchFreezeGate.isFrozen(),
                                            workspace_.tabBarState.settledTabID, ids, workspace_.activeTabID());
}

std::optional<QUuid> TabBarView::pendingTabID() const {
  return TabBarLayout::pendingTabID(workspace_.switchFreezeGate.isFrozen(), displayedActiveTabID(),
                                    workspace_.activeTabID());
}

TabItemView* TabBarView::item(const QUuid& tabID) const {
  for (TabItemView* view : itemViews_)
    if (view->tabID == tabID) return view;
  return nullptr;
}

void TabBarView::reconcile() {
  ++reconcileCount_;
  const QList<EditorTab>& tabs = workspace_.tabs();
  QList<QUuid> ids;
  ids.reserve(tabs.size());
  for (const EditorTab& tab : tabs) ids.append(tab.id);
  TabBarState& state = workspace_.tabBarState;
  // Compares the new tab count with the last rendered one, so it must run before renderedOrder_ is
  // replaced at the end of the pass.
  if (TabBarLayout::pinLapses(ids.size(), renderedOrder_.size())) state.pinnedWidth.reset();
  if (!workspace_.switchFreezeGate.isFrozen())
    state.settledTabID = workspace_.activeTabID().isNull() ? std::nullopt : std::optional(workspace_.activeTabID());

  QHash<QUuid, TabItemView*> existing;
  existing.reserve(itemViews_.size());
  for (TabItemView* view : itemViews_) existing.insert(view->tabID, view);
  QList<TabItemView*> next;
  next.reserve(ids.size());
  for (const QUuid& id : ids) {
    // Taking a view out of the map marks it as kept, along with its frame and hover state. With
    // views A, B, C and ids C, A, D, the pass reuses C and A, creates D and leaves B in the map to
    // be removed below.
    TabItemView* view = existing.take(id);
    if (!view) {
      view = new TabItemView(id, this);
      // A child created after its parent was shown stays hidden until it is shown explicitly.
      view->show();
    }
    next.append(view);
  }
  itemViews_ = std::move(next);
  for (TabItemView* gone : std::as_const(existing)) {
    // A tab can be closed while it is pressed. The drag must end first, or the layout below would
    // look for the pressed item in a list that no longer holds it.
    if (gone == dragItem_) endDrag(gone);
    gone->hide();
    // It may be inside one of its own handlers (a menu's loop runs this pass).
    gone->deleteLater();
  }

  const std::optional<QUuid> displayed = displayedActiveTabID();
  const std::optional<QUuid> pending = pendingTabID();
  const QSet<QUrl>& dirty = workspace_.dirtyURLs();
  for (qsizetype i = 0; i < tabs.size() && i < itemViews_.size(); ++i) {
    const EditorTab& tab = tabs[i];
    // The displayed and pending ids are optional; an empty one equals no tab id, so then no tab is
    // marked.
    itemViews_[i]->refresh(tab.url, tab.id == displayed, tab.id == pending,
                           !tab.url.isEmpty() && dirty.contains(tab.url));
  }
  // Slides only when tabs were added, removed or reordered on a visible strip; a change of title
  // or active tab is applied at once. This must come before the two assignments below, since
  // layoutTabs() compares with the old displayed tab.
  layoutTabs(ids != renderedOrder_ && isVisible(),
             dragItem_ ? TabBarLayout::pressSeconds : TabBarLayout::settleSeconds);
  renderedOrder_ = std::move(ids);
  renderedDisplayedActive_ = displayed;
}

std::optional<qsizetype> TabBarView::displayedIndex() const {
  const std::optional<QUuid> displayed = displayedActiveTabID();
  if (!displayed) return std::nullopt;
  for (qsizetype i = 0; i < itemViews_.size(); ++i)
    if (itemViews_[i]->tabID == *displayed) return i;
  return std::nullopt;
}

double TabBarView::tabWidth() const {
  return TabBarLayout::tabWidth(innerArea().width(), itemViews_.size(), workspace_.tabBarState.pinnedWidth);
}

QRectF TabBarView::slotFrame(qsizetype index) const { return TabBarLayout::slotFrame(index, tabWidth()); }
QRectF TabBarView::innerArea() const { return TabBarLayout::innerArea(width()); }

void TabBarView::layoutTabs(bool animated, double duration) {
  if (width() < 1) return;
  const std::optional<QUuid> displayed = displayedActiveTabID();
  const std::optional<qsizetype> active = displayedIndex();

  TabBarLayout::StripInput input;
  input.width = width();
  input.height = height();
  input.count = itemViews_.size();
  input.activeIndex = active;
  input.pinnedWidth = workspace_.tabBarState.pinnedWidth;
  // The held tab passes its current frame, which follows the pointer, so the strip is laid out
  // around where it is and not around its slot.
  if (dragItem_) {
    input.pressedIndex = itemViews_.indexOf(dragItem_.data());
    input.pressedFrame = dragItem_->frame();
  }
  const TabBarLayout::StripFrames frames = TabBarLayout::layoutStrip(input);
  track_ = frames.track;
  hairline_ = frames.hairline;

  // A new item starts in its slot rather than sliding in from the corner.
  for (qsizetype i = 0; i < itemViews_.size(); ++i)
    if (itemViews_[i]->frame().isNull() && itemViews_[i] != dragItem_) itemViews_[i]->setFrame(frames.slotFrames[i]);
  // A change of active tab never slides the capsule across the strip.
  if (displayed != renderedDisplayedActive_ && active) capsule_ = itemViews_[*active]->frame();

  // The old animation is removed at once so that it cannot write further frames. The tabs stay
  // where it left them, and the new moves start from there without a jump.
  if (animation_) {
    animation_->stop();
    delete animation_.data();
  }
  struct Move {
    QPointer<TabItemView> item;
    QRectF from;
    QRectF to;
  };
  QList<Move> moves;
  moves.reserve(itemViews_.size());
  // The held tab is left out because the pointer sets its frame; an animation would pull it back
  // to its slot.
  for (qsizetype i = 0; i < itemViews_.size(); ++i)
    if (itemViews_[i] != dragItem_) moves.append({itemViews_[i], itemViews_[i]->frame(), frames.slotFrames[i]});
  const std::optional<QRectF> capsuleFrom = capsule_;
  const std::optional<QRectF> capsuleTo = frames.capsule;
  dividers_ = frames.dividers;

  // Without both a start and an end there is nothing to interpolate, so the capsule jumps to its
  // target, or vanishes when there is none.
  if (!animated || !capsuleFrom || !capsuleTo) capsule_ = capsuleTo;
  if (!animated) {
    for (const Move& move : moves) move.item->setFrame(move.to);
    update();
    syncHoverWithPointer();
    return;
  }
  // When the held tab is the active one, the capsule copies that tab's frame on each step and is
  // not interpolated.
  const bool capsuleFollowsDrag = dragItem_ && active && itemViews_[*active] == dragItem_;
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(int(std::lround(duration * 1000)));
  animation->setEasingCurve(tabEasing());
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this, moves, capsuleFrom, capsuleTo, capsuleFollowsDrag](const QVariant& value) {
            const double t = value.toDouble();
            for (const Move& move : moves)
              if (move.item && !(move.item == dragItem_ && press_.started)) move.item->setFrame(mixFrames(move.from, move.to, t));
            if (capsuleFollowsDrag && dragItem_)
              capsule_ = dragItem_->frame();
            else if (capsuleFrom && capsuleTo)
              capsule_ = mixFrames(*capsuleFrom, *capsuleTo, t);
            update();
          });
  connect(animation, &QVariantAnimation::finished, this, &TabBarView::syncHoverWithPointer);
  animation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Items that slide under a resting pointer get no enter event: after a close, the tab moving into
// the closed one's place must show its close button under the pointer for the next click.
void TabBarView::syncHoverWithPointer() {
  // Skipped during a drag, where the held tab passes over others that should not light up.
  if (!isVisible() || dragItem_) return;
  const QPoint pointer = mapFromGlobal(pointerSource());
  if (!rect().contains(pointer)) return;
  for (TabItemView* view : std::as_const(itemViews_)) {
    const bool inside = view->isVisible() && view->geometry().contains(pointer);
    if (inside != view->hovering()) view->setHovering(inside);
    if (inside) {
      HoverCircleButton* close = view->closeButton();
      // The button's geometry is in the tab's coordinates, so the pointer is mapped from the strip
      // into the tab first. Tabs not under the pointer had their button's highlight cleared when
      // their hover ended.
      close->setHovering(close->geometry().contains(view->mapFrom(this, pointer)));
    }
  }
}

// Records where the press began and the tab's frame at that moment. Nothing moves or activates
// yet: handleDrag() or endPress() decides what the press becomes.
void TabBarView::beginPress(TabItemView* item, QPointF position) {
  dragItem_ = item;
  press_ = TabBarLayout::TabPress{item->tabID, position.x(), item->frame(), false};
}

void TabBarView::handleDrag(QPointF position) {
  if (!dragItem_) return;
  const QList<EditorTab>& tabs = workspace_.tabs();
  // The index is looked up by id on each move, because an earlier step of the same drag may have
  // reordered the tabs. It stays -1 if the tab has been closed.
  qsizetype current = -1;
  for (qsizetype i = 0; i < tabs.size(); ++i)
    if (tabs[i].id == press_.tabID) current = i;
  const std::optional<TabBarLayout::DragStep> step =
      TabBarLayout::dragStep(press_, position.x(), innerArea(), tabWidth(), current, tabs.size());
  if (!step) return;
  TabItemView* item = dragItem_;
  if (step->lifts) item->setLifted(true);
  const QRectF frame = item->frame();
  // Just x follows the pointer; the row and the size stay as they were.
  item->setFrame(QRectF(step->x, frame.y(), frame.width(), frame.height()));
  if (item->tabID == displayedActiveTabID()) capsule_ = item->frame();
  update();
  // The move comes back as a workspace signal, and the queued pass then slides the other tabs to
  // their new slots while this one stays under the pointer.
  if (step->target) workspace_.moveTab(item->tabID, tabs[*step->target].id);
}

void TabBarView::endDrag(TabItemView* item) {
  dragItem_ = nullptr;
  press_.started = false;
  if (item) item->setLifted(false);
}

void TabBarView::endPress(TabItemView* item) {
  if (dragItem_) {
    // Read before endDrag() clears it. The drag must also end before the layout, so that the
    // dropped tab counts as an ordinary one and glides from where it was let go into its slot.
    // Without a drag, the release is a click and activates the tab.
    const bool wasDrag = press_.started;
    endDrag(dragItem_);
    if (wasDrag) {
      layoutTabs(true, TabBarLayout::settleSeconds);
      return;
    }
  }
  workspace_.activateTab(item->tabID);
}

// Tests the real pointer position, not the mere fact of a leave event, because showEvent() calls
// this too. Once the pointer is outside, the pin goes and the tabs glide to their unpinned width.
void TabBarView::releasePinnedWidthIfMouseOutside() {
  if (!workspace_.tabBarState.pinnedWidth || !isVisible()) return;
  if (width() <= 1 || height() <= 1) return;
  const QRect global(mapToGlobal(QPoint(0, 0)), size());
  if (global.contains(pointerSource())) return;
  workspace_.tabBarState.pinnedWidth.reset();
  layoutTabs(true, TabBarLayout::pressSeconds);
}

// Painted from back to front. The tab items are child widgets and come on top, so the active tab's
// title lies over the capsule drawn here.
void TabBarView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), tabColor(NamedColor::windowBackground));
  fillCapsule(painter, track_, tabColor(NamedColor::label, 0.06));
  const QColor separator = tabColor(NamedColor::separator);
  for (const TabBarLayout::Divider& divider : dividers_)
    if (!divider.hidden) painter.fillRect(divider.frame, separator);
  if (capsule_) {
    paintShadow(painter, *capsule_, 0.18, 1.0, 0.5);
    fillCapsule(painter, *capsule_, tabColor(NamedColor::controlBackground));
  }
  painter.fillRect(hairline_, separator);
}

// Never animated: the tabs keep up with the window's edge, and the duration passed has no effect.
void TabBarView::resizeEvent(QResizeEvent*) { layoutTabs(false, TabBarLayout::settleSeconds); }

void TabBarView::leaveEvent(QEvent*) { releasePinnedWidthIfMouseOutside(); }

void TabBarView::showEvent(QShowEvent*) {
  // The strip may come back under a pointer that left while it was away.
  QMetaObject::invokeMethod(this, &TabBarView::releasePinnedWidthIfMouseOutside, Qt::QueuedConnection);
}

void TabBarView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) update();
  QWidget::changeEvent(event);
}
