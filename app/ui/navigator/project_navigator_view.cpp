#include "ui/navigator/project_navigator_view.h"

#include <QElapsedTimer>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "core/navigator/navigator_row_look.h"
#include "core/shell/keys.h"
#include "core/workspace/workspace.h"
#include "render/sidebar/custom_rounded_rectangle.h"
#include "ui/navigator/navigator_row.h"
#include "ui/navigator/rename_text_field.h"
#include "ui/sidebar/sidebar_style.h"

namespace {

double monotonicSeconds() {
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return double(timer.nsecsElapsed()) / 1e9;
}

QColor fillColor(NavigatorRowFill fill) {
  switch (fill) {
    case NavigatorRowFill::accent: return SidebarStyle::color(NamedColor::controlAccent);
    case NavigatorRowFill::unemphasized: return SidebarStyle::color(NamedColor::unemphasizedSelectedContentBackground);
    case NavigatorRowFill::pending: {
      QColor faint = SidebarStyle::color(NamedColor::label);
      faint.setAlphaF(0.06f);
      return faint;
    }
    case NavigatorRowFill::clear: break;
  }
  return Qt::transparent;
}

}  // namespace

// Paints one row: the background from the row look, then the row itself.
class NavigatorRowDelegate : public QStyledItemDelegate {
public:
  explicit NavigatorRowDelegate(ProjectNavigatorView& view) : QStyledItemDelegate(&view), m_view(view) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {100, int(NavigatorRow::height())};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    ++m_view.m_paintedRows;
    const QRectF rect = option.rect;
    const NavigatorRowState state = m_view.m_model->state(index.row(), m_view.hasFocus(), m_view.m_dropTarget);
    const NavigatorRowBackground background = NavigatorRowLook::background(state);
    if (background.fill != NavigatorRowFill::clear) {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      const QRectF inset = rect.adjusted(NavigatorRowLook::sideInset, 0, -NavigatorRowLook::sideInset, 0);
      painter->fillPath(CustomRoundedRectangle{background.topRadius, background.bottomRadius}.path(inset),
                        fillColor(background.fill));
      painter->restore();
    }
    row(index, state).paint(*painter, rect);
  }

  NavigatorRow row(const QModelIndex& index, const NavigatorRowState& state) const {
    const FlatNode& flat = m_view.m_model->rows()[index.row()];
    const NavigatorTree& tree = m_view.m_controller->tree();
    NavigatorRow row;
    row.node = flat.node;
    row.level = flat.level;
    row.isSelected = NavigatorRowLook::isHighlighted(state);
    row.isFocused = state.isFocused;
    row.isExpanded = flat.node->isDirectory && tree.expandedFolders.contains(flat.node->url);
    row.isRenaming = tree.renamingURL && *tree.renamingURL == flat.node->url;
    row.isLocked = m_view.m_workspace.isLocked(flat.node->url);
    return row;
  }

private:
  ProjectNavigatorView& m_view;
};

ProjectNavigatorView::ProjectNavigatorView(Workspace& workspace, QWidget* parent)
    : QListView(parent),
      clock(monotonicSeconds),
      m_workspace(workspace),
      m_controller(std::make_unique<NavigatorController>(workspace)),
      m_model(std::make_unique<NavigatorModel>(*m_controller)) {
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setUniformItemSizes(true);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
  setModel(m_model.get());
  setItemDelegate(new NavigatorRowDelegate(*this));

  connect(m_controller.get(), &NavigatorController::changed, this, &ProjectNavigatorView::followController);
  connect(m_controller.get(), &NavigatorController::scrollRequested, this, &ProjectNavigatorView::scrollToURL);
  connect(m_controller.get(), &NavigatorController::focusRequested, this, &ProjectNavigatorView::takeFocus);
  connect(&workspace, &Workspace::lockedFileURLChanged, viewport(), qOverload<>(&QWidget::update));
}

ProjectNavigatorView::~ProjectNavigatorView() {
  // The field's end of editing must not reach a controller being destroyed.
  if (m_renameField) m_renameField->dismiss();
  setModel(nullptr);
}

void ProjectNavigatorView::setActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
  if (!active && hasFocus()) clearFocus();
  if (active) takeFocus();
}

void ProjectNavigatorView::takeFocus() {
  if (m_active) setFocus(Qt::OtherFocusReason);
}

void ProjectNavigatorView::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  if (m_shownOnce) return;
  m_shownOnce = true;
  takeFocus();
}

QRect ProjectNavigatorView::rowRect(const QUrl& url) const {
  const int row = m_model->rowOf(url);
  return row < 0 ? QRect() : visualRect(m_model->index(row));
}

void ProjectNavigatorView::followController() {
  syncRenameField();
  viewport()->update();
}

void ProjectNavigatorView::scrollToURL(const QUrl& url) {
  const int row = m_model->rowOf(url);
  if (row >= 0) scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
}

// --- the rename field ---

void ProjectNavigatorView::syncRenameField() {
  const std::optional<QUrl>& renaming = m_controller->tree().renamingURL;
  if (m_renameField && (!renaming || *renaming != m_renameFieldURL)) {
    RenameTextField* field = m_renameField;
    m_renameField = nullptr;
    field->dismiss();
    // A field that still holds the keyboard ends by Return, Escape or a key of the tree: the tree
    // takes it back rather than whatever widget comes next.
    const bool hadFocus = field->hasFocus();
    field->hide();
    field->deleteLater();
    if (hadFocus) takeFocus();
  }
  if (!renaming || m_renameField) {
    placeRenameField();
    return;
  }
  m_renameFieldURL = *renaming;
  m_renameField = new RenameTextField(
      m_controller->tree().renameText, [this](bool refocus) { m_controller->commitRename(refocus); },
      [this](bool refocus) { m_controller->cancelRename(refocus); }, viewport());
  connect(m_renameField, &QLineEdit::textChanged, m_controller.get(), &NavigatorController::setRenameText);
  placeRenameField();
}

void ProjectNavigatorView::placeRenameField() {
  if (!m_renameField) return;
  const QRect row = rowRect(m_renameFieldURL);
  if (row.isEmpty()) {
    m_renameField->hide();
    return;
  }
  NavigatorRow shape;
  shape.level = m_model->rows()[m_model->rowOf(m_renameFieldURL)].level;
  m_renameField->setGeometry(shape.renameFieldRect(QRectF(row)).toAlignedRect());
  m_renameField->show();
}

void ProjectNavigatorView::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  placeRenameField();
}

void ProjectNavigatorView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  placeRenameField();
}

void ProjectNavigatorView::updateGeometries() {
  QListView::updateGeometries();
  // Room for the empty area below the last row, so a long list still has some to click.
  QScrollBar* bar = verticalScrollBar();
  const int content = int(m_model->rows().size()) * int(NavigatorRow::height());
  bar->setRange(0, std::max(0, content + fillerHeight - viewport()->height()));
  placeRenameField();
}

void ProjectNavigatorView::paintEvent(QPaintEvent* event) {
  m_paintedRows = 0;
  QListView::paintEvent(event);
}

// --- focus ---

void ProjectNavigatorView::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  viewport()->update();
}

void ProjectNavigatorView::focusOutEvent(QFocusEvent* event) {
  QListView::focusOutEvent(event);
  viewport()->update();
}

// --- keys ---

bool ProjectNavigatorView::claims(const QKeyEvent& event) const {
  const std::optional<Keys::NavigatorKey> key = Keys::navigatorKey(event.keyCombination());
  if (!key) return false;
  const NavigatorTree& tree = m_controller->tree();
  switch (*key) {
    case Keys::NavigatorKey::groupIntoFolder:
    case Keys::NavigatorKey::duplicate: return !tree.selection.isEmpty() && !tree.renamingURL;
    default: return false;
  }
}

bool ProjectNavigatorView::event(QEvent* event) {
  // The window's own Ctrl+G and Ctrl+D wait while the tree can group or duplicate.
  if (event->type() == QEvent::ShortcutOverride && claims(*static_cast<QKeyEvent*>(event))) {
    event->accept();
    return true;
  }
  return QListView::event(event);
}

void ProjectNavigatorView::keyPressEvent(QKeyEvent* event) {
  const std::optional<Keys::NavigatorKey> key = Keys::navigatorKey(event->keyCombination());
  if (!key) return event->ignore();
  NavigatorTree::KeyResult result;
  switch (*key) {
    case Keys::NavigatorKey::up: result = m_controller->pressArrow(-1); break;
    case Keys::NavigatorKey::down: result = m_controller->pressArrow(+1); break;
    case Keys::NavigatorKey::right: result = m_controller->pressRight(); break;
    case Keys::NavigatorKey::left: result = m_controller->pressLeft(); break;
    case Keys::NavigatorKey::escape: result = m_controller->pressEscape(); break;
    case Keys::NavigatorKey::return_: result = m_controller->pressReturn(); break;
    case Keys::NavigatorKey::groupIntoFolder:
    case Keys::NavigatorKey::duplicate: result.handled = claims(*event); break;
  }
  if (result.handled)
    event->accept();
  else
    event->ignore();
}

void ProjectNavigatorView::keyReleaseEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !event->isAutoRepeat()) {
    m_controller->releaseArrow();
    return event->accept();
  }
  QListView::keyReleaseEvent(event);
}

// --- the mouse ---

void ProjectNavigatorView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QListView::mousePressEvent(event);
  event->accept();
  const QPoint at = event->position().toPoint();
  const QModelIndex index = indexAt(at);
  if (!index.isValid()) return m_controller->tapEmptyArea();
  const FlatNode& flat = m_model->rows()[index.row()];
  NavigatorRow shape;
  shape.level = flat.level;
  if (flat.node->isDirectory && shape.chevronRect(QRectF(visualRect(index))).contains(event->position())) {
    std::shared_ptr<FileNode> node = flat.node;  // the rows are rebuilt by the toggle
    return m_controller->toggleExpand(*node);
  }
  m_controller->tapRow(flat.node->url, event->modifiers(), clock());
}

// The second press of a double click is one more click: the tree's own window decides.
void ProjectNavigatorView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }
void ProjectNavigatorView::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void ProjectNavigatorView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

bool ProjectNavigatorView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  if (index.isValid()) {
    auto* delegate = static_cast<NavigatorRowDelegate*>(itemDelegate());
    const NavigatorRow row = delegate->row(index, m_model->state(index.row(), hasFocus(), m_dropTarget));
    if (row.lockRect(QRectF(visualRect(index))).adjusted(-2, -2, 2, 2).contains(help->pos())) {
      QToolTip::showText(help->globalPos(), NavigatorRow::lockTip, viewport());
      return true;
    }
  }
  QToolTip::hideText();
  event->ignore();
  return true;
}
