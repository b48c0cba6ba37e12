/*
 * Shows the outline of the selected file as a list, or a placeholder in the same stack. Text, file
 * and compiler signals lead to scheduleRecompute(), whose loader hands entries to showEntries();
 * that fills the model and then lets refreshPlaceholder() choose the page. Keys and clicks go from
 * the list to the model, which answers with scroll and focus requests. The delegate reads row
 * state from model roles and the accent state from the view, so a change of editor focus needs
 * only a repaint.
 */
#include "ui/sidebar/outline_view.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/compile/document_model.h"
#include "core/preview/preview_file.h"
#include "core/workspace/workspace.h"
#include "render/compile/runel_compiler.h"
#include "ui/sidebar/sidebar_list.h"
#include "ui/sidebar/sidebar_style.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

// Each nesting level: 8 points, a 1-point guide line, 9 points.
constexpr double levelIndent = 18;
// Shared by the painting and the click test, which must agree on where the chevron is.
constexpr double chevronWidth = 12;

class OutlineRowDelegate : public QStyledItemDelegate {
public:
  // The view becomes the delegate's parent and so deletes it, as setItemDelegate() takes no
  // ownership. The cast serves only that; the delegate reads the view through a const reference.
  explicit OutlineRowDelegate(const OutlineView& view) : QStyledItemDelegate(const_cast<OutlineView*>(&view)), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const bool top = index.data(OutlineModel::depthRole).toInt() == 0;
    return {100, top ? 24 : 22};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRectF rect = option.rect;
    const int depth = index.data(OutlineModel::depthRole).toInt();
    const bool selected = index.data(OutlineModel::selectedRole).toBool();
    // White ink goes only on the accent selection; a selected row keeps its usual colours while
    // the editor has the focus.
    const bool ink = selected && view_.emphasized();
    const double left = rect.left() + levelIndent * depth;
    const QColor separator = SidebarStyle::color(NamedColor::separator);
    for (int level = 0; level < depth; ++level)
      painter->fillRect(QRectF(rect.left() + levelIndent * level + 8, rect.top(), 1, rect.height()), separator);
    const QRectF row(left, rect.top(), rect.right() + 1 - left, rect.height());
    if (selected) SidebarStyle::drawSelection(*painter, row, view_.emphasized());
    const QColor white = SidebarStyle::color(NamedColor::white);
    const QColor secondary = SidebarStyle::color(NamedColor::secondaryLabel);
    const QRectF chevron(left + 8, rect.top(), chevronWidth, rect.height());
    // A row without children leaves the chevron's space empty, so titles at one depth line up.
    if (index.data(OutlineModel::hasChildrenRole).toBool()) {
      const bool expanded = index.data(OutlineModel::expandedRole).toBool();
      SidebarStyle::drawSymbol(*painter, u"chevron.right", ink ? white : secondary, 9, chevron, expanded ? 90 : 0);
    }
    const QColor text = ink ? white : depth == 0 ? SidebarStyle::color(NamedColor::label) : secondary;
    const QFont font = depth == 0 ? SidebarStyle::font(13, QFont::DemiBold) : SidebarStyle::font(12);
    // At depth 0 in a row 200 wide, the chevron spans 8 to 20 and the title 24 to 192. The lower
    // bound of zero covers deep rows in a narrow panel, where the indent uses up the width.
    const QRectF title(chevron.right() + 4, rect.top(), std::max(0.0, rect.right() - 8 - chevron.right() - 4),
                       rect.height());
    painter->save();
    painter->setFont(font);
    painter->setPen(text);
    const QString shown =
        QFontMetricsF(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, title.width());
    painter->drawText(title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    painter->restore();
  }

private:
  const OutlineView& view_;
};

// Hands the label back through the reference, since its text changes later with the reason for the
// empty list. The returned widget has no parent until the caller adds it to a layout.
QWidget* makeOutlinePlaceholder(QStringView symbolName, QLabel*& label) {
  auto* view = new QWidget;
  auto* column = new QVBoxLayout(view);
  column->setSpacing(8);
  // This stretch and the equal one at the end keep the icon and text centred vertically.
  column->addStretch(1);
  auto* icon = new QLabel;
  QColor tertiary = SidebarStyle::color(NamedColor::tertiaryLabel);
  QImage image = SymbolCatalog::image(symbolName, tertiary, 26, view->devicePixelRatioF());
  icon->setPixmap(QPixmap::fromImage(image));
  label = new QLabel;
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter);
  label->setMaximumWidth(220);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, SidebarStyle::color(NamedColor::secondaryLabel));
  label->setPalette(palette);
  label->setFont(SidebarStyle::font(12));
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addWidget(label, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return view;
}

}  // namespace

OutlineView::OutlineView(Workspace& workspace, DocumentModel& document, EditorCaretModel& caret, RunelCompiler& compiler,
                         std::function<void(const RunelBridge::OutlineEntry&, bool)> onSelect,
                         OutlineLoader::Executor executor, QWidget* parent)
    : QWidget(parent),
      workspace_(workspace),
      document_(document),
      caret_(caret),
      loader_(compiler.sessionOwner(), std::move(executor)) {
  // The model's and loader's callbacks are all set before the first recompute at the end, so its
  // result has a receiver.
  model_.onSelect = std::move(onSelect);
  stack_ = new QStackedLayout(this);
  placeholder_ = makeOutlinePlaceholder(u"list.bullet.indent", placeholderLabel_);
  // The first widget added to a stacked layout becomes the current one, so the placeholder shows
  // until entries arrive.
  stack_->addWidget(placeholder_);
  list_ = new SidebarList;
  list_->setModel(&model_);
  list_->setItemDelegate(new OutlineRowDelegate(*this));
  list_->setPadding(4, 4);
  stack_->addWidget(list_);

  list_->onKey = [this](int key) {
    switch (key) {
      case Qt::Key_Down: return model_.moveSelection(1);
      case Qt::Key_Up: return model_.moveSelection(-1);
      case Qt::Key_Left: return model_.collapseOrSelectParent();
      case Qt::Key_Right: return model_.expandOrSelectFirstChild();
      // The list forwards only the four arrows and Return, so this case is Return.
      default: return model_.activateSelection();
    }
  };
  list_->onClick = [this](int row, QPointF inRow) {
    // Guards the lookups below against a row the model no longer has.
    if (row < 0 || row >= int(model_.rows().size())) return;
    const QModelIndex index = model_.index(row);
    const qint64 id = index.data(OutlineModel::idRole).toLongLong();
    // Repeats the chevron position used in painting. At depth 1 it starts at 18 + 8 = 26, so a
    // click at x from 26 up to but not including 38 folds the row, and one at 38 picks it. Without
    // children the whole row picks.
    const double chevron = levelIndent * index.data(OutlineModel::depthRole).toInt() + 8;
    if (index.data(OutlineModel::hasChildrenRole).toBool() && inRow.x() >= chevron && inRow.x() < chevron + chevronWidth)
      model_.toggleCollapsed(id);
    else
      model_.pick(id);
  };
  connect(&model_, &OutlineModel::scrollRequested, this, [this](int row, bool centred) {
    list_->scrollTo(model_.index(row), centred ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
  });
  connect(&model_, &OutlineModel::focusRequested, this, &OutlineView::focusList);
  loader_.onEntries = [this](QList<RunelBridge::OutlineEntry> entries) { showEntries(std::move(entries)); };

  // A switch is handled once the workspace has switched the text too.
  connect(&workspace_, &Workspace::selectedFileURLChanged, this, [this] {
    // Queued with this view as context, so the call runs from the event loop and is dropped if the
    // view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          scheduleRecompute(false);
          // Moves the selection within the entries already loaded; showEntries() does it again if
          // the reload leaves the list showing.
          if (listShown()) syncSelectionToCaret();
        },
        Qt::QueuedConnection);
  });
  connect(&document_, &DocumentModel::textChanged, this, [this] { scheduleRecompute(true); });
  // The four signals share one signature, which lets their member pointers sit in one list.
  for (auto signal : {&RunelCompiler::isCompilingChanged, &RunelCompiler::diagnosticsChanged,
                      &RunelCompiler::renderGenerationChanged, &RunelCompiler::displayListGenerationChanged})
    connect(&compiler, signal, this, [this] { scheduleRecompute(true); });
  connect(&caret_, &EditorCaretModel::utf16Changed, this, [this] {
    if (listShown()) syncSelectionToCaret();
  });
  refreshPlaceholder();
  scheduleRecompute(false);
}

bool OutlineView::isRunelFile() const {
  const QUrl& selected = workspace_.selectedFileURL();
  // With no file selected the URL is empty, which counts as not listable.
  return !selected.isEmpty() && isPreviewSourceFile(selected);
}

bool OutlineView::listShown() const { return stack_->currentWidget() == list_; }

QString OutlineView::placeholderText() const { return listShown() ? QString() : placeholderLabel_->text(); }

void OutlineView::scheduleRecompute(bool debounced) {
  // The text and file kind are read at this call, so each change of either has to come through
  // here again.
  loader_.scheduleRecompute(document_.text(), isRunelFile(), debounced);
}

void OutlineView::showEntries(QList<RunelBridge::OutlineEntry> entries) {
  // Must be read before refreshPlaceholder(), which may switch the page.
  const bool wasShown = listShown();
  model_.setEntries(std::move(entries));
  refreshPlaceholder();
  // The caret rule follows reloads of a list already on screen, not its first showing.
  if (wasShown && listShown()) syncSelectionToCaret();
}

void OutlineView::refreshPlaceholder() {
  // No text means there are entries to list; otherwise the text says why there are none. The model
  // must already hold the new entries when this runs.
  const std::optional<QString> text = outlinePlaceholder(isRunelFile(), !model_.entries().isEmpty());
  if (text) placeholderLabel_->setText(*text);
  // The stack hands the keyboard to the placeholder while it shows; the list takes it back.
  QWidget* focused = QApplication::focusWidget();
  // Read before the page switch, which can itself move the focus. The view is compared separately
  // because isAncestorOf() does not count a widget as its own ancestor.
  const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
  stack_->setCurrentWidget(text ? placeholder_ : static_cast<QWidget*>(list_));
  if (hadFocus && !text) list_->setFocus();
}

void OutlineView::syncSelectionToCaret() {
  const QUrl& selected = workspace_.selectedFileURL();
  // With no file selected the outline's selection stays as it is.
  if (selected.isEmpty()) return;
  model_.syncSelectionToCaret(selected.path(), caret_.utf16());
}

void OutlineView::setActive(bool active) {
  // A repeated call must not take the keyboard again from wherever the user has moved it.
  if (active == active_) return;
  // Set before focusList(), which does nothing while the panel is inactive.
  active_ = active;
  list_->setActive(active);
  if (active) focusList();
}

void OutlineView::setEditorFocused(bool focused) {
  if (focused == editorFocused_) return;
  editorFocused_ = focused;
  // The model has not changed, so no row would repaint by itself; the delegate asks emphasized()
  // again as it draws.
  list_->viewport()->update();
}

void OutlineView::focusList() {
  if (!active_) return;
  list_->setFocus(Qt::OtherFocusReason);
  // Once more after the current event, which may hand the focus elsewhere.
  QMetaObject::invokeMethod(
      this, [this] { if (active_) list_->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}
