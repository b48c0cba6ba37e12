/*
 * Shows the project tree as a flat list of painted rows and turns keys, clicks, menu choices and
 * drops into calls on the controller, whose tree holds the selection, the expanded folders and the
 * rename. The controller answers by signals: a change syncs the rename field and repaints, others
 * scroll, take the focus or ask before a deletion. At each paint the delegate builds a
 * NavigatorRow from the model and that tree, so the view keeps little state of its own: the press,
 * the drop target and the field. Drags started here come back through the same drop handlers as
 * those from outside.
 */
#include "ui/navigator/project_navigator_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <cmath>

#include "core/navigator/navigator_menus.h"
#include "core/navigator/navigator_row_look.h"
#include "core/workspace/system_log.h"
#include "core/shell/keys.h"
#include "core/workspace/workspace.h"
#include "render/sidebar/custom_rounded_rectangle.h"
#include "ui/navigator/navigator_row.h"
#include "ui/navigator/rename_text_field.h"
#include "ui/shell/file_manager.h"
#include "ui/shell/panels.h"
#include "ui/sidebar/sidebar_style.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

// Seconds since the first call, which itself returns about 0. Only differences between two
// readings mean anything, and a change of the system's wall clock does not disturb them.
double monotonicSeconds() {
  static QElapsedTimer timer;
  if (!timer.isValid()) timer.start();
  return double(timer.nsecsElapsed()) / 1e9;
}

// The pending fill is the label colour at 6% opacity, so it follows the theme. The delegate skips
// the clear fill before calling this; transparent is the fallback.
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

// Empty when the clipboard holds nothing or no text, in which case New File from Clipboard passes
// the same empty content as New File.
QString systemClipboardText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasText() ? data->text() : QString();
}

}  // namespace

// Paints one row: the background from the row look, then the row itself.
class NavigatorRowDelegate : public QStyledItemDelegate {
public:
  explicit NavigatorRowDelegate(ProjectNavigatorView& view) : QStyledItemDelegate(&view), m_view(view) {}

  // Only the height matters to the layout: the list stretches its rows to the viewport. Uniform
  // item sizes let one hint serve for the whole list, so the height must not come to depend on the
  // index.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {100, int(NavigatorRow::height())};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    ++m_view.m_paintedRows;
    const QRectF rect = option.rect;
    // Focus and drop target are read at paint time, which is why a change of either must repaint
    // the viewport.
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

  // Also used by the tooltip, so that the badge is looked for where it was painted. The index must
  // be valid, as it is used on the rows unchecked.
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

// The model is constructed from the controller, so the controller has to be initialised first. The
// clock, the file manager call and the clipboard reader are held as replaceable callables, and the
// handlers go through them rather than calling the functions directly.
ProjectNavigatorView::ProjectNavigatorView(Workspace& workspace, QWidget* parent)
    : QListView(parent),
      clock(monotonicSeconds),
      showItems(showInFileManager),
      clipboardText(systemClipboardText),
      m_workspace(workspace),
      m_controller(std::make_unique<NavigatorController>(workspace)),
      m_model(std::make_unique<NavigatorModel>(*m_controller)) {
  setFrameShape(QFrame::NoFrame);
  // Qt's selection stays unused: the selected rows are those of the controller's tree, and a
  // second selection here could disagree with it.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setUniformItemSizes(true);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  // No focus until setActive(true) changes the policy.
  setFocusPolicy(Qt::NoFocus);
  setModel(m_model.get());
  setItemDelegate(new NavigatorRowDelegate(*this));

  connect(m_controller.get(), &NavigatorController::changed, this, &ProjectNavigatorView::followController);
  connect(m_controller.get(), &NavigatorController::scrollRequested, this, &ProjectNavigatorView::scrollToURL);
  connect(m_controller.get(), &NavigatorController::focusRequested, this, &ProjectNavigatorView::takeFocus);
  // The lock belongs to the workspace, not to the controller, so its change needs a repaint of its
  // own to move the badge.
  connect(&workspace, &Workspace::lockedFileURLChanged, viewport(), qOverload<>(&QWidget::update));
  // After the menu or the key that asked has returned.
  connect(m_controller.get(), &NavigatorController::deleteConfirmationRequested, this, &ProjectNavigatorView::confirmDeletion,
          Qt::QueuedConnection);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
}

// Either may be null. Without panels a deletion is cancelled instead of confirmed, and without an
// undo manager the tree leaves the undo and redo keys alone.
void ProjectNavigatorView::setFileOperations(Panels* panels, UndoManager* undoManager) {
  m_panels = panels;
  m_controller->undoManager = undoManager;
}

void ProjectNavigatorView::confirmDeletion() {
  // The call is queued, so the pending deletion may be gone by the time it runs. Otherwise the
  // request is closed by exactly one of confirmDelete and cancelDelete, so it doesn't stay
  // pending.
  if (m_controller->pendingDeletion().isEmpty()) return;
  const QString title = NavigatorMenus::trashConfirmationTitle(m_controller->pendingDeletion());
  if (m_panels && m_panels->confirmMoveToTrash(window(), title))
    m_controller->confirmDelete();
  else
    m_controller->cancelDelete();
}

ProjectNavigatorView::~ProjectNavigatorView() {
  // The field's end of editing must not reach a controller being destroyed.
  if (m_renameField) m_renameField->dismiss();
  // The base class is destroyed after the members, so the model is detached while it still exists.
  setModel(nullptr);
}

void ProjectNavigatorView::setActive(bool active) {
  if (active == m_active) return;
  // Set before takeFocus, which does nothing while the view is inactive. When turned off, the
  // policy alone would not remove a focus already held, hence clearFocus.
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
  // Only the first show takes the focus; showing the view again later leaves it where the user put
  // it.
  if (m_shownOnce) return;
  m_shownOnce = true;
  takeFocus();
}

// In viewport coordinates; empty when the URL has no row, for instance inside a collapsed folder.
QRect ProjectNavigatorView::rowRect(const QUrl& url) const {
  const int row = m_model->rowOf(url);
  return row < 0 ? QRect() : visualRect(m_model->index(row));
}

// The field is synced before the repaint, so the row's painted box and the field over it belong to
// the same state.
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
  // Brings the field in line with the tree's renamingURL. A field for another URL, or for no
  // rename at all, is removed first; then a missing one is made. If the rename passes straight
  // from one file to another, both steps happen in one call.
  const std::optional<QUrl>& renaming = m_controller->tree().renamingURL;
  if (m_renameField && (!renaming || *renaming != m_renameFieldURL)) {
    RenameTextField* field = m_renameField;
    // Cleared and dismissed before hiding, because hiding takes the focus away: that loss must
    // neither end the new state's rename nor find the old field here again.
    m_renameField = nullptr;
    field->dismiss();
    // A field that still holds the keyboard ends by Return, Escape or a key of the tree: the tree
    // takes it back rather than whatever widget comes next.
    const bool hadFocus = field->hasFocus();
    // The focus was read above, as a hidden widget no longer has it. Deletion is deferred because
    // this can run inside the field's own callback, through commitRename or cancelRename and the
    // controller's change signal.
    field->hide();
    field->deleteLater();
    if (hadFocus) takeFocus();
  }
  if (!renaming || m_renameField) {
    placeRenameField();
    return;
  }
  m_renameFieldURL = *renaming;
  // A child of the viewport, so that row rectangles apply to it unconverted and it is clipped with
  // the rows. The text signal is connected after construction, so only later edits reach the
  // controller.
  m_renameField = new RenameTextField(
      m_controller->tree().renameText, [this](bool refocus) { m_controller->commitRename(refocus); },
      [this](bool refocus) { m_controller->cancelRename(refocus); }, viewport());
  connect(m_renameField, &QLineEdit::textChanged, m_controller.get(), &NavigatorController::setRenameText);
  placeRenameField();
}

void ProjectNavigatorView::placeRenameField() {
  if (!m_renameField) return;
  const QRect row = rowRect(m_renameFieldURL);
  // The URL has no row now. The field is hidden, not deleted, and shows again when a later call
  // finds the row.
  if (row.isEmpty()) {
    m_renameField->hide();
    return;
  }
  // Only the level is needed to place the field, so the row is left without a node; it must stay
  // unlocked, as the badge's place would need the name.
  NavigatorRow shape;
  shape.level = m_model->rows()[m_model->rowOf(m_renameFieldURL)].level;
  m_renameField->setGeometry(shape.renameFieldRect(QRectF(row)).toAlignedRect());
  m_renameField->show();
}

void ProjectNavigatorView::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  placeRenameField();
}

// The field reaches towards the row's right edge, so a new width changes its size as well as what
// is visible.
void ProjectNavigatorView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  placeRenameField();
}

void ProjectNavigatorView::updateGeometries() {
  QListView::updateGeometries();
  // Room for the empty area below the last row, so a long list still has some to click.
  QScrollBar* bar = verticalScrollBar();
  // Replaces the range the base class has just set, so it must come after it. With 10 rows of 26
  // in a viewport 300 high, the maximum is 260 + fillerHeight - 300, or 0 if that is negative.
  const int content = int(m_model->rows().size()) * int(NavigatorRow::height());
  bar->setRange(0, std::max(0, content + fillerHeight - viewport()->height()));
  placeRenameField();
}

void ProjectNavigatorView::paintEvent(QPaintEvent* event) {
  // The delegate adds one for each row it paints, so after a paint the count covers that paint
  // alone.
  m_paintedRows = 0;
  QListView::paintEvent(event);
}

// --- focus ---

void ProjectNavigatorView::focusInEvent(QFocusEvent* event) {
  QListView::focusInEvent(event);
  // The fill and ink of highlighted rows depend on the focus, so they are repainted when it comes
  // or goes.
  viewport()->update();
}

void ProjectNavigatorView::focusOutEvent(QFocusEvent* event) {
  QListView::focusOutEvent(event);
  viewport()->update();
}

// --- keys ---

bool ProjectNavigatorView::claims(const QKeyEvent& event) const {
  // Tells which combinations the tree takes from the window's shortcuts. Grouping and duplicating
  // need a selection and no rename under way; undo and redo need only a manager, even if it has
  // nothing to undo. Arrows, Return, Escape and Delete are not claimed here, yet keyPressEvent
  // still handles them.
  const std::optional<Keys::NavigatorKey> key = Keys::navigatorKey(event.keyCombination());
  if (!key) return false;
  const NavigatorTree& tree = m_controller->tree();
  switch (*key) {
    case Keys::NavigatorKey::groupIntoFolder:
    case Keys::NavigatorKey::duplicate: return !tree.selection.isEmpty() && !tree.renamingURL;
    // The window's file operations, not the editor's text, while the tree has the keys.
    case Keys::NavigatorKey::undo:
    case Keys::NavigatorKey::redo: return m_controller->undoManager != nullptr;
    default: return false;
  }
}

bool ProjectNavigatorView::event(QEvent* event) {
  // The window's own Ctrl+G and Ctrl+D wait while the tree can group or duplicate.
  if (event->type() == QEvent::ShortcutOverride && claims(*static_cast<QKeyEvent*>(event))) {
    // An accepted ShortcutOverride makes Qt send the combination on as a plain key press, which
    // then reaches keyPressEvent, instead of firing the shortcut.
    event->accept();
    return true;
  }
  return QListView::event(event);
}

void ProjectNavigatorView::keyPressEvent(QKeyEvent* event) {
  const std::optional<Keys::NavigatorKey> key = Keys::navigatorKey(event->keyCombination());
  // The base class is not asked, so its type-to-search and its own moving of the current item stay
  // out of the tree. An ignored key goes on to the parent widget.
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
      // Asked again because a press can arrive although its override was declined; an unclaimed
      // one must then be passed on.
      if ((result.handled = claims(*event))) m_controller->groupSelection();
      break;
    case Keys::NavigatorKey::duplicate:
      if ((result.handled = claims(*event))) m_controller->duplicate(std::nullopt);
      break;
    case Keys::NavigatorKey::delete_: result.handled = m_controller->requestDelete(); break;
    case Keys::NavigatorKey::undo:
      if ((result.handled = claims(*event))) m_controller->undo();
      break;
    case Keys::NavigatorKey::redo:
      if ((result.handled = claims(*event))) m_controller->redo();
      break;
  }
  if (result.handled)
    event->accept();
  else
    event->ignore();
}

void ProjectNavigatorView::keyReleaseEvent(QKeyEvent* event) {
  // A held key sends a release before each repeated press. Those are left out, so holding Down
  // over ten rows calls releaseArrow once, when the key really comes up.
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !event->isAutoRepeat()) {
    m_controller->releaseArrow();
    return event->accept();
  }
  QListView::keyReleaseEvent(event);
}

// --- the mouse ---

void ProjectNavigatorView::mousePressEvent(QMouseEvent* event) {
  // Other buttons are swallowed without touching the selection or the pressed row; the context
  // menu has its own event.
  if (event->button() != Qt::LeftButton) return event->accept();
  event->accept();
  const QPoint at = event->position().toPoint();
  const QModelIndex index = indexAt(at);
  // Forgotten before the test for a row, so a press on the empty area can't start a drag of the
  // row pressed before it.
  m_pressedURL = QUrl();
  if (!index.isValid()) return m_controller->tapEmptyArea();
  const FlatNode& flat = m_model->rows()[index.row()];
  m_pressPoint = at;
  m_pressedURL = flat.node->url;
  NavigatorRow shape;
  shape.level = flat.level;
  // A folder's chevron toggles without selecting. With no indentation it covers x from 4 to 16 of
  // the row, 12 high around the middle; a press elsewhere on the row is a tap. The pressed URL is
  // already set, so a drag may start from either place.
  if (flat.node->isDirectory && shape.chevronRect(QRectF(visualRect(index))).contains(event->position())) {
    std::shared_ptr<FileNode> node = flat.node;  // the rows are rebuilt by the toggle
    return m_controller->toggleExpand(*node);
  }
  m_controller->tapRow(flat.node->url, event->modifiers(), clock());
}

// The second press of a double click is one more click: the tree's own window decides.
void ProjectNavigatorView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }
void ProjectNavigatorView::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!(event->buttons() & Qt::LeftButton) || m_pressedURL.isEmpty()) return;
  // The distance is the sum of both axes: with a threshold of 10, a move of 6 across and 4 down
  // starts the drag, one of 5 and 4 does not.
  if ((event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance()) return;
  // Taken out before the drag, which runs an event loop of its own, so one press starts at most
  // one drag.
  const QUrl url = std::exchange(m_pressedURL, QUrl());
  startDrag(url);
}

void ProjectNavigatorView::mouseReleaseEvent(QMouseEvent* event) {
  m_pressedURL = QUrl();
  event->accept();
}

// --- the menus ---

std::unique_ptr<QMenu> ProjectNavigatorView::contextMenu(const QModelIndex& row) {
  // An invalid index means the empty area, where the actions apply to the project root. The caller
  // owns the menu; it is also a child of the view, so it must be released before the view goes.
  auto menu = std::make_unique<QMenu>(this);
  const NavigatorTree& tree = m_controller->tree();
  const bool hasSelection = !tree.selection.isEmpty();
  std::shared_ptr<FileNode> node = row.isValid() ? m_model->rows()[row.row()].node : nullptr;
  const QUrl url = node ? node->url : m_workspace.rootURL;
  // Where new items go: the folder itself, or the folder around a file. For /p/src/a.cpp that is
  // /p/src, without the trailing slash.
  const QUrl folder = !node || node->isDirectory ? url : url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
  const QList<NavigatorMenuItem> items =
      node ? NavigatorMenus::rowMenu(url, node->isDirectory, m_workspace.isLocked(url), hasSelection)
           : NavigatorMenus::emptyAreaMenu(hasSelection);
  for (const NavigatorMenuItem item : items) {
    if (item == NavigatorMenuItem::divider) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(NavigatorMenus::label(item));
    action->setData(int(item));
    if (const QString symbol = NavigatorMenus::symbol(item); !symbol.isEmpty())
      action->setIcon(SymbolCatalog::icon(symbol, SidebarStyle::color(NamedColor::label), 13));
    if (item == NavigatorMenuItem::duplicate) action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_D));
    // Captures copies rather than references into the model's rows, which can be rebuilt while the
    // menu is open. The shared pointer keeps the node alive until then.
    connect(action, &QAction::triggered, this, [this, item, url, folder, node] {
      switch (item) {
        case NavigatorMenuItem::showInFileManager:
          return showItems(node ? m_controller->fileManagerItems(url) : QList<QUrl>{url});
        case NavigatorMenuItem::openInNewTab: return m_workspace.openInNewTab(url);
        case NavigatorMenuItem::lockPreview:
        case NavigatorMenuItem::unlockPreview: return m_workspace.toggleLock(url);
        case NavigatorMenuItem::newFile: return m_controller->createFile(folder, QString());
        // The clipboard is read when the item is chosen, not when the menu is built.
        case NavigatorMenuItem::newFileFromClipboard: return m_controller->createFile(folder, clipboardText());
        case NavigatorMenuItem::newFolder: return m_controller->createFolder(folder);
        case NavigatorMenuItem::newFolderFromSelection: return m_controller->groupSelection();
        case NavigatorMenuItem::rename: return m_controller->startRename(url);
        case NavigatorMenuItem::duplicate: return m_controller->duplicate(url);
        case NavigatorMenuItem::moveToTrash: return m_controller->requestTrash(url);
        case NavigatorMenuItem::divider: return;
      }
    });
  }
  return menu;
}

void ProjectNavigatorView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  const QModelIndex index = indexAt(viewport()->mapFrom(this, event->pos()));
  std::unique_ptr<QMenu> menu = contextMenu(index);
  // Blocks until the menu closes; the chosen action runs within it, and the menu is deleted on
  // return.
  menu->exec(event->globalPos());
}

// --- drag and drop ---

QPixmap ProjectNavigatorView::dragPreview(const QUrl& url) const {
  const int index = m_model->rowOf(url);
  if (index < 0) return {};
  // Level 0 and not selected: the preview drops the row's depth in the tree and uses the normal
  // ink instead of white.
  NavigatorRow row;
  row.node = m_model->rows()[index].node;
  row.isFocused = true;
  // The row's own width: up to the name, the whole name, then the spacing and the trailing space.
  const double nameWidth = std::ceil(QFontMetricsF(SidebarStyle::font(13)).horizontalAdvance(url.fileName()));
  // Only the left edge is taken, so the width of 1000 has no effect on the result.
  const double nameLeft = row.nameRect(QRectF(0, 0, 1000, NavigatorRow::height())).left();
  // Sized so that nameRect leaves the name one point to spare and nothing is elided. With the name
  // starting at 39 and 60 wide, the row is 120 wide and the name gets 39 to 100. The offsets leave
  // a clear margin of 8 at the sides and 6 above and below.
  const QRectF inner(8, 6, nameLeft + nameWidth + NavigatorRow::spacing + NavigatorRow::trailingSpace + 1,
                     NavigatorRow::height());
  const double ratio = devicePixelRatioF();
  // Allocated in device pixels; once the ratio is set, the painter works in the same logical units
  // as the list.
  QPixmap pixmap((QSizeF(inner.width() + 16, inner.height() + 12) * ratio).toSize());
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  row.paint(painter, inner);
  return pixmap;
}

void ProjectNavigatorView::startDrag(const QUrl& url) {
  auto* data = new QMimeData;
  data->setUrls({url});
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  const QPixmap preview = dragPreview(url);
  if (!preview.isNull()) {
    drag->setPixmap(preview);
    // The pixmap's height is in device pixels and the hot spot in logical ones: 76 pixels at a
    // ratio of 2 give 19.
    drag->setHotSpot(QPoint(20, int(preview.height() / preview.devicePixelRatio() / 2)));
  }
  // Only a move is offered, and the result is not used: a drop in this tree does its work through
  // dropEvent.
  drag->exec(Qt::MoveAction);
}

QList<QUrl> ProjectNavigatorView::fileURLs(const QList<QUrl>& urls) {
  QList<QUrl> files;
  files.reserve(urls.size());
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) {
      // Cleaned so that equal places compare equal: /p/src/ and /p/lib/../src both become /p/src.
      files.append(QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile())));
      continue;
    }
    logSystemLine(QStringLiteral("drop skipped, not a file: ") + url.toString(QUrl::RemovePassword));
  }
  return files;
}

// A drop goes into the folder row under the point. Over a file row, even one deep in the tree, it
// goes to the project root, not to that file's folder. onFolderRow may be null.
QUrl ProjectNavigatorView::dropFolderAt(const QPoint& point, bool* onFolderRow) const {
  const QModelIndex index = indexAt(point);
  const bool folderRow = index.isValid() && m_model->rows()[index.row()].node->isDirectory;
  if (onFolderRow) *onFolderRow = folderRow;
  return folderRow ? m_model->rows()[index.row()].node->url : m_workspace.rootURL;
}

void ProjectNavigatorView::setDropTarget(const QUrl& url) {
  // Drag moves arrive in a stream, so the viewport is repainted only when the hovered folder
  // changes.
  if (url == m_dropTarget) return;
  m_dropTarget = url;
  viewport()->update();
}

void ProjectNavigatorView::hoverDrag(const QPoint& point) {
  bool onFolder = false;
  const QUrl folder = dropFolderAt(point, &onFolder);
  // Only a folder row shows that it is hovered; the rest of the tree takes drops unmarked.
  setDropTarget(onFolder ? folder : QUrl());
}

void ProjectNavigatorView::endHover() { setDropTarget(QUrl()); }

bool ProjectNavigatorView::dropURLs(const QList<QUrl>& urls, const QPoint& point) {
  // The mark goes first, so it is cleared whether or not the drop is taken.
  endHover();
  const QUrl folder = dropFolderAt(point, nullptr);
  const QList<QUrl> payload = m_controller->dropPayload(fileURLs(urls));
  // Nothing is left to move if the list held no local files. True means only that the payload was
  // handed to dropLater; the outcome of the move is not reported here.
  if (payload.isEmpty() || !m_controller->canDrop(payload, folder)) return false;
  m_controller->dropLater(payload, folder);
  return true;
}

void ProjectNavigatorView::dragEnterEvent(QDragEnterEvent* event) {
  // Tests just for URLs of some kind; whether they are files and may go into the folder is decided
  // at the drop.
  if (!event->mimeData()->hasUrls()) return event->ignore();
  event->acceptProposedAction();
}

void ProjectNavigatorView::dragMoveEvent(QDragMoveEvent* event) {
  if (!event->mimeData()->hasUrls()) return event->ignore();
  hoverDrag(event->position().toPoint());
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void ProjectNavigatorView::dragLeaveEvent(QDragLeaveEvent* event) {
  endHover();
  event->accept();
}

void ProjectNavigatorView::dropEvent(QDropEvent* event) {
  // A refused drop is ignored, so the source is not told that a move took place.
  if (!event->mimeData()->hasUrls() || !dropURLs(event->mimeData()->urls(), event->position().toPoint()))
    return event->ignore();
  // Moved, never copied: the item leaves where it was.
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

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
  // Reached when the pointer is on no badge: a tip still showing is removed, and true keeps the
  // base class from handling the event.
  QToolTip::hideText();
  event->ignore();
  return true;
}
