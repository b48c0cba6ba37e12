/*
 * Shows the compiler's displayed diagnostics as headers and rows in a list, or an empty state in
 * the same stack. A change of diagnostics or of the selected file updates the model first, and
 * refresh() then picks the page from the model's groups. Keys and clicks go from the list to the
 * model, which reports back through onReveal and its scroll and focus signals. The delegate takes
 * row content from model roles but asks the view whether a selected row is highlighted, since that
 * also depends on the editor's focus.
 */
#include "ui/sidebar/problems_view.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/workspace/workspace.h"
#include "render/compile/runel_compiler.h"
#include "ui/sidebar/file_icon_view.h"
#include "ui/sidebar/sidebar_list.h"
#include "ui/sidebar/sidebar_style.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

constexpr int headerHeight = 26;
constexpr int diagnosticHeight = 20;

class ProblemRowDelegate : public QStyledItemDelegate {
public:
  // The view is the delegate's parent and deletes it, as setItemDelegate() takes no ownership; the
  // cast is needed only for that.
  explicit ProblemRowDelegate(const ProblemsView& view) : QStyledItemDelegate(const_cast<ProblemsView*>(&view)), view_(view) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return {100, index.data(ProblemsModel::headerRole).toBool() ? headerHeight : diagnosticHeight};
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRectF rect = option.rect;
    // The selection goes down first so the row's content lands on top. It is drawn even while the
    // editor has the focus, only then without the accent.
    if (index.data(ProblemsModel::selectedRole).toBool())
      SidebarStyle::drawSelection(*painter, QRectF(rect.left(), rect.top(), rect.width() + 1, rect.height()),
                                  view_.isHighlighted(index.row()));
    if (index.data(ProblemsModel::headerRole).toBool())
      paintHeader(*painter, rect, index);
    else
      paintDiagnostic(*painter, rect, index);
  }

private:
  // Lays out from both ends: x moves right past the chevron and icon, the badge is placed from the
  // right, and the name and folder share what remains. In a row starting at 0 the chevron spans 8
  // to 18, the icon 23 to 38, and the name starts at 43.
  void paintHeader(QPainter& painter, const QRectF& rect, const QModelIndex& index) const {
    const bool h = view_.isHighlighted(index.row());
    const QColor white = SidebarStyle::color(NamedColor::white);
    const QColor secondary = SidebarStyle::color(NamedColor::secondaryLabel);
    double x = rect.left() + 8;
    const double right = rect.right() - 10;
    const bool expanded = index.data(ProblemsModel::expandedRole).toBool();
    SidebarStyle::drawSymbol(painter, u"chevron.right", h ? white : secondary, 10, QRectF(x, rect.top(), 10, rect.height()),
                             expanded ? 90 : 0);
    x += 10 + 5;
    const QUrl url = index.data(ProblemsModel::urlRole).toUrl();
    // An empty colour leaves the icon its own; on the accent it turns white like the rest of the
    // row.
    paintFileIcon(painter, QRectF(x, rect.top(), 15, rect.height()), FileIcons::icon(url),
                  h ? std::optional<QColor>(white) : std::nullopt);
    x += 15 + 5;

    // The count badge, from the right.
    painter.save();
    const QFont caption = SidebarStyle::font(11);
    const QString count = QString::number(index.data(ProblemsModel::countRole).toInt());
    const QFontMetricsF captionMetrics(caption);
    // Six points of padding on each side of the number, and a corner radius of half the height for
    // round ends. A count 7 wide and 14 high gives a badge of 19 by 16 with radius 8.
    const double badgeWidth = captionMetrics.horizontalAdvance(count) + 12;
    const double badgeHeight = captionMetrics.height() + 2;
    const QRectF badge(right - badgeWidth, rect.center().y() - badgeHeight / 2, badgeWidth, badgeHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = h ? white : secondary;
    // Scales the colour's own alpha rather than replacing it, so a secondary colour at 0.5 becomes
    // 0.075. White on the accent gets a flat 0.2.
    fill.setAlphaF(h ? 0.2f : float(fill.alphaF() * 0.15));
    painter.setBrush(fill);
    painter.drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
    QColor countColour = index.data(ProblemsModel::hasErrorRole).toBool() ? SidebarStyle::color(problemRed) : secondary;
    // Overrides the red of a group with errors, so a highlighted row is all white.
    if (h) countColour = QColor::fromRgbF(1, 1, 1, 0.85f);
    painter.setPen(countColour);
    painter.setFont(caption);
    painter.drawText(badge, Qt::AlignCenter, count);

    const double textRight = badge.left() - 4;
    const QFont nameFont = SidebarStyle::font(13, QFont::Medium);
    const QFontMetricsF nameMetrics(nameFont);
    // The name may use all the space up to the badge, and the folder gets only what is left over.
    // The width is held at zero when a narrow panel puts the badge over the name's start.
    const QString name = nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                std::max(0.0, textRight - x));
    painter.setFont(nameFont);
    painter.setPen(h ? white : SidebarStyle::color(NamedColor::label));
    painter.drawText(QRectF(x, rect.top(), std::max(0.0, textRight - x), rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     name);
    // Advances by the elided name as drawn, not the full one.
    x += nameMetrics.horizontalAdvance(name) + 5;
    const QString folder = index.data(ProblemsModel::folderRole).toString();
    // With textRight at 200 and a name 120 wide starting at 43, x is now 168 and the folder gets
    // 32 points. A name that fills the space leaves no folder.
    if (!folder.isEmpty() && x < textRight) {
      QColor folderColour = h ? white : secondary;
      if (h) folderColour.setAlphaF(0.75f);
      painter.setFont(caption);
      painter.setPen(folderColour);
      painter.drawText(QRectF(x, rect.top(), textRight - x, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       captionMetrics.elidedText(folder, Qt::ElideMiddle, textRight - x));
    }
    painter.restore();
  }

  // Indented under the header's name: in a row from 0 to 300 the symbol sits at 26 and the message
  // runs from 44 to 290, cut with an ellipsis at the end.
  void paintDiagnostic(QPainter& painter, const QRectF& rect, const QModelIndex& index) const {
    const bool h = view_.isHighlighted(index.row());
    const QColor white = SidebarStyle::color(NamedColor::white);
    // Any severity other than error is drawn as the yellow triangle.
    const bool error = index.data(ProblemsModel::severityRole).toInt() == int(RunelBridge::Diagnostic::Severity::error);
    const double x = rect.left() + 26;
    SidebarStyle::drawSymbol(painter, error ? u"xmark.octagon.fill" : u"exclamationmark.triangle.fill",
                             h ? white : SidebarStyle::color(error ? problemRed : problemYellow), 11,
                             QRectF(x, rect.top(), 11, rect.height()));
    const QRectF text(x + 11 + 7, rect.top(), std::max(0.0, rect.right() - 10 - (x + 18)), rect.height());
    const QFont font = SidebarStyle::font(12);
    painter.save();
    painter.setFont(font);
    painter.setPen(h ? white : SidebarStyle::color(NamedColor::label));
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    painter.restore();
  }

  const ProblemsView& view_;
};

// The text never changes, so unlike the outline's placeholder no label is handed back.
QWidget* makeProblemsEmptyState(QWidget* parent) {
  auto* view = new QWidget(parent);
  auto* column = new QVBoxLayout(view);
  column->setSpacing(8);
  column->addStretch(1);
  auto* icon = new QLabel;
  icon->setPixmap(QPixmap::fromImage(
      SymbolCatalog::image(u"checkmark.circle", SidebarStyle::color(NamedColor::tertiaryLabel), 28, view->devicePixelRatioF())));
  auto* label = new QLabel(QObject::tr("No problems."));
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

ProblemsView::ProblemsView(Workspace& workspace, RunelCompiler& compiler,
                           std::function<void(const QUrl&, TextRange, EditorJumpKind)> onReveal, QWidget* parent)
    : QWidget(parent), workspace_(workspace), compiler_(compiler) {
  model_.onReveal = std::move(onReveal);
  // The root and onReveal are in place before any diagnostics reach the model.
  model_.setRootURL(workspace_.rootURL);
  stack_ = new QStackedLayout(this);
  emptyState_ = makeProblemsEmptyState(this);
  stack_->addWidget(emptyState_);
  list_ = new SidebarList;
  list_->setModel(&model_);
  list_->setItemDelegate(new ProblemRowDelegate(*this));
  list_->setPadding(4, 4);
  stack_->addWidget(list_);

  list_->onKey = [this](int key) {
    switch (key) {
      case Qt::Key_Down: return model_.moveSelection(1);
      case Qt::Key_Up: return model_.moveSelection(-1);
      case Qt::Key_Left: return model_.collapseSelection();
      case Qt::Key_Right: return model_.expandSelection();
      // The list forwards only the four arrows and Return, so this case is Return.
      default: return model_.activateSelection();
    }
  };
  list_->onClick = [this](int row, QPointF) {
    // Guards the index into rows() below.
    if (row < 0 || row >= int(model_.rows().size())) return;
    if (model_.rows()[size_t(row)].isHeader())
      model_.clickHeader(row);
    else
      model_.clickDiagnostic(row);
  };
  connect(&model_, &ProblemsModel::scrollRequested, this,
          [this](int row) { list_->scrollTo(model_.index(row), QAbstractItemView::PositionAtCenter); });
  // The signal's argument tells focusList() whether to take the keyboard now or after the current
  // event.
  connect(&model_, &ProblemsModel::focusRequested, this, &ProblemsView::focusList);
  connect(&compiler_, &RunelCompiler::displayedDiagnosticsChanged, this, [this] {
    model_.setDiagnostics(compiler_.displayedDiagnostics());
    refresh();
  });
  connect(&workspace_, &Workspace::selectedFileURLChanged, this, [this] {
    model_.setActiveFile(workspace_.selectedFileURL());
    refresh();
  });
  // The signals report only later changes, so the present file and diagnostics are loaded here
  // once.
  model_.setActiveFile(workspace_.selectedFileURL());
  model_.setDiagnostics(compiler_.displayedDiagnostics());
  refresh();
}

bool ProblemsView::showsEmptyState() const { return stack_->currentWidget() == emptyState_; }

void ProblemsView::refresh() {
  // The stack hands the keyboard to the placeholder while it shows; the list takes it back.
  QWidget* focused = QApplication::focusWidget();
  // Read before the page switch, which can move the focus. Focus elsewhere in the window is left
  // alone.
  const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
  stack_->setCurrentWidget(model_.groups().empty() ? emptyState_ : static_cast<QWidget*>(list_));
  if (hadFocus && !showsEmptyState()) list_->setFocus();
}

bool ProblemsView::isHighlighted(int row) const {
  const std::optional<ProblemRow>& selected = model_.selected();
  // Compares the row's value with the selection rather than an index, so the answer holds when
  // groups fold or results shift the rows. A row outside the current list is simply not
  // highlighted.
  return !editorFocused_ && selected && row >= 0 && row < int(model_.rows().size()) && model_.rows()[size_t(row)] == *selected;
}

void ProblemsView::setActive(bool active) {
  // A repeated call must not pull the keyboard back to the list.
  if (active == active_) return;
  // Set before focusList(), which returns at once while the panel is inactive.
  active_ = active;
  list_->setActive(active);
  if (active) focusList(false);
}

void ProblemsView::setEditorFocused(bool focused) {
  if (focused == editorFocused_) return;
  editorFocused_ = focused;
  // Highlighting depends on editorFocused_, which the model does not know, so the repaint is asked
  // for here.
  list_->viewport()->update();
}

void ProblemsView::focusList(bool later) {
  if (!active_) return;
  if (!later) {
    list_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // After the current event, so the list keeps the keyboard while the editor shows the range.
  QMetaObject::invokeMethod(
      this, [this] { if (active_) list_->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}
