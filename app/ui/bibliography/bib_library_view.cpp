/*
 * Builds the bibliography pane's widgets once and then keeps them in step with whichever model
 * setModel() hands over. User actions go to the model as calls, and its signals come back through
 * refresh(), refreshDetail() and searchDidChange(), which pick the visible page and texts. The
 * list and the detail get the same model, and the list hands its delete and paste requests back
 * through callbacks. Deletion runs through askToDelete(), which holds the records in
 * pendingDelete_ while the confirmation is up. Since model_ can be null, the handlers connected
 * here test it first.
 */
#include "ui/bibliography/bib_library_view.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/bibliography/bib_library.h"
#include "core/bibliography/bib_pane_model.h"
#include "ui/bibliography/bib_paste_sheet.h"
#include "ui/bibliography/bib_record_detail.h"
#include "ui/bibliography/bib_record_list.h"
#include "ui/shell/panels.h"
#include "ui/sidebar/sidebar_style.h"
#include "ui/symbols/symbol_catalog.h"
#include "ui/widgets/divider_line.h"

namespace {

// Looks the text up at run time in the "BibLibraryView" context; with no translation loaded the
// key itself comes back as the text.
QString viewText(const char* key) { return QCoreApplication::translate("BibLibraryView", key); }
// Puts the number in after translation, so a translation may place it anywhere: counted("%lld
// entries selected", 3) gives "3 entries selected".
QString counted(const char* key, qsizetype n) { return viewText(key).replace(QStringLiteral("%lld"), QString::number(n)); }

// Renders the symbol once into a square pixmap of the given size, with the colour resolved at that
// moment, so the label does not follow a later colour change by itself.
QLabel* symbolLabel(QStringView name, NamedColor colour, double points) {
  auto* label = new QLabel;
  label->setPixmap(SymbolCatalog::icon(name, SidebarStyle::color(colour), points).pixmap(int(points), int(points)));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The colour is set on the label's own copy of the palette, which leaves other labels as they are.
QLabel* secondaryLabel(const QString& text, double points) {
  auto* label = new QLabel(text);
  label->setFont(SidebarStyle::font(points));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, SidebarStyle::color(NamedColor::secondaryLabel));
  label->setPalette(palette);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// A centred column of the given widgets.
QWidget* centred(std::initializer_list<QWidget*> widgets, int spacing) {
  // The page starts without a parent, but its layout makes it the parent of the given widgets. The
  // caller has to add it to a container, which then owns everything in it.
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setSpacing(spacing);
  // Equal stretches above and below share the spare height and so hold the column in the middle.
  column->addStretch(1);
  for (QWidget* widget : widgets) column->addWidget(widget, 0, Qt::AlignHCenter);
  column->addStretch(1);
  return page;
}

}  // namespace

// Runs before there is a model: it only builds widgets and connections, and the pane shows nothing
// of a file until setModel() is called.
BibLibraryView::BibLibraryView(Panels& panels, QWidget* parent) : QWidget(parent), panels_(panels) {
  setAcceptDrops(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The header.
  auto* header = new QHBoxLayout;
  header->setContentsMargins(10, 7, 10, 7);
  header->setSpacing(10);
  auto* title = new QLabel(viewText("Bibliography"));
  title->setFont(SidebarStyle::font(13, QFont::DemiBold));
  QPalette secondary = title->palette();
  secondary.setColor(QPalette::WindowText, SidebarStyle::color(NamedColor::secondaryLabel));
  title->setPalette(secondary);
  header->addWidget(title);
  header->addStretch(1);
  auto* searchBox = new QFrame;
  // The name lets the style sheet address this one frame, so the fill and the rounded corners do
  // not spread to the widgets inside it.
  searchBox->setObjectName(QStringLiteral("bibSearch"));
  QColor fill = SidebarStyle::color(NamedColor::label);
  fill.setAlphaF(0.06f);
  // HexArgb keeps the 6% opacity in the colour text; the default form of name() would drop the
  // alpha and paint the box solid.
  searchBox->setStyleSheet(QStringLiteral("QFrame#bibSearch { background: %1; border-radius: 6px; }").arg(fill.name(QColor::HexArgb)));
  searchBox->setFixedWidth(210);
  auto* searchRow = new QHBoxLayout(searchBox);
  searchRow->setContentsMargins(7, 4, 7, 4);
  searchRow->setSpacing(6);
  searchRow->addWidget(symbolLabel(u"magnifyingglass", NamedColor::secondaryLabel, 11));
  search_ = new QLineEdit;
  search_->setFrame(false);
  search_->setPlaceholderText(viewText("Search entries"));
  search_->setFont(SidebarStyle::font(12.5));
  // Lets the tinted box behind the field show through.
  search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
  searchRow->addWidget(search_, 1);
  clearSearch_ = new QToolButton;
  clearSearch_->setAutoRaise(true);
  clearSearch_->setIcon(SymbolCatalog::icon(u"xmark.circle.fill", SidebarStyle::color(NamedColor::secondaryLabel), 11));
  clearSearch_->setFixedSize(16, 16);
  // Hidden until searchDidChange() finds a search text.
  clearSearch_->hide();
  searchRow->addWidget(clearSearch_);
  header->addWidget(searchBox);
  addButton_ = new QToolButton;
  addButton_->setAutoRaise(true);
  addButton_->setIcon(SymbolCatalog::icon(u"plus", SidebarStyle::color(NamedColor::label), 12));
  addButton_->setToolTip(viewText("Add a record"));
  addButton_->setPopupMode(QToolButton::InstantPopup);
  auto* addMenu = new QMenu(addButton_);
  // One action per entry type, "article" showing as "@article". Each lambda copies its type,
  // because the loop variable is gone by the time the action is chosen.
  for (const QString& type : BibLibrary::entryTypes())
    addMenu->addAction(viewText("@%@").replace(QStringLiteral("%@"), type), this, [this, type] {
      if (model_) model_->addRecord(type);
    });
  addMenu->addSeparator();
  addMenu->addAction(viewText("Paste Raw BibTeX…"), this, &BibLibraryView::openPasteSheet);
  addButton_->setMenu(addMenu);
  header->addWidget(addButton_);
  column->addLayout(header);
  column->addWidget(dividerLine(SidebarStyle::color(NamedColor::separator)));

  // The content: no entries, or the list beside the detail.
  content_ = new QStackedWidget;
  QLabel* emptyTitle = new QLabel(viewText("No Entries"));
  emptyTitle->setFont(SidebarStyle::font(13, QFont::DemiBold));
  emptyState_ = centred({symbolLabel(u"text.book.closed", NamedColor::tertiaryLabel, 34), emptyTitle,
                         secondaryLabel(viewText("Add your first record with the + button."), 11)},
                        8);
  // The first page added to a stack becomes its current one, so the pane starts on the empty
  // state.
  content_->addWidget(emptyState_);
  splitter_ = new QSplitter(Qt::Horizontal);
  // Neither side can be dragged away to nothing; each stops at its minimum width.
  splitter_->setChildrenCollapsible(false);
  list_ = new BibRecordList;
  list_->setMinimumWidth(170);
  list_->setMaximumWidth(460);
  // The list does not delete or open the sheet itself. It calls back here, so that a deletion
  // asked for in the list meets the same confirmation as one from the detail.
  list_->askToDelete = [this](const QList<BibRecord>& records) { askToDelete(records); };
  list_->openPasteSheet = [this] { openPasteSheet(); };
  splitter_->addWidget(list_);
  detailArea_ = new QStackedWidget;
  detailArea_->setMinimumWidth(280);
  detail_ = new BibRecordDetail;
  detailArea_->addWidget(detail_);
  noSelection_ = centred({symbolLabel(u"sidebar.squares.left", NamedColor::tertiaryLabel, 26),
                          secondaryLabel(viewText("Select an entry"), 13)},
                         6);
  detailArea_->addWidget(noSelection_);
  multipleLabel_ = secondaryLabel(QString(), 13);
  multipleDelete_ = new QPushButton;
  QPalette red = multipleDelete_->palette();
  red.setColor(QPalette::ButtonText, SidebarStyle::color(NamedColor::systemRed));
  multipleDelete_->setPalette(red);
  // The selection is read at the click, not when the button's text was set.
  connect(multipleDelete_, &QPushButton::clicked, this, [this] {
    if (model_) askToDelete(model_->selectedRecords());
  });
  multiple_ = centred({symbolLabel(u"square.stack.3d.up", NamedColor::tertiaryLabel, 26), multipleLabel_, multipleDelete_}, 10);
  detailArea_->addWidget(multiple_);
  splitter_->addWidget(detailArea_);
  // Width gained by enlarging the pane goes to the detail, while the list keeps its own within the
  // 170 to 460 range.
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({300, 10000});
  content_->addWidget(splitter_);
  column->addWidget(content_, 1);

  // textEdited fires for typing but not for setText(), so the text that searchDidChange() writes
  // into the field does not come back here as a new search.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (model_) model_->setSearch(text);
  });
  // Only the model is changed; the field empties and this button hides when searchChanged reaches
  // searchDidChange().
  connect(clearSearch_, &QToolButton::clicked, this, [this] {
    if (model_) model_->setSearch(QString());
  });
  // The file's history, where no text field takes the keys for its own.
  auto* undo = new QShortcut(QKeySequence::Undo, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(undo, &QShortcut::activated, this, [this] {
    if (model_) model_->undo();
  });
  auto* redo = new QShortcut(QKeySequence::Redo, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(redo, &QShortcut::activated, this, [this] {
    if (model_) model_->redo();
  });
}

// Child widgets go with the Qt parent tree. The model is held by a QPointer and is not deleted
// here.
BibLibraryView::~BibLibraryView() = default;

void BibLibraryView::setModel(BibPaneModel* model) {
  // Without this a model shown earlier would go on refreshing the pane.
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  // Another file: the passing state starts over.
  pendingDelete_.clear();
  if (sheet_) {
    sheet_->reset();
    sheet_->reject();
  }
  // The detail connects to the model before the view does. Qt runs slots in the order they were
  // connected, so on recordsChanged the detail's own slot comes before refresh().
  list_->setModel(model_);
  detail_->setModel(model_);
  if (model_) {
    connect(model_, &BibPaneModel::recordsChanged, this, &BibLibraryView::refresh);
    connect(model_, &BibPaneModel::selectedIDsChanged, this, &BibLibraryView::refreshDetail);
    connect(model_, &BibPaneModel::searchChanged, this, &BibLibraryView::searchDidChange);
  }
  // The new model has not signalled anything yet, so its search text and records are fetched by
  // hand. With a null model this clears the search field and shows the empty state.
  searchDidChange();
  refresh();
  // A hidden pane leaves the reparse to showEvent(), so setting a model before showing the view
  // does not run it twice.
  if (model_ && isVisible()) model_->reparse();
}

void BibLibraryView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (model_) model_->reparse();
}

// Brings the field in line with the model. While the user types the two texts are already equal,
// and skipping setText() then keeps the cursor from jumping to the end.
void BibLibraryView::searchDidChange() {
  const QString text = model_ ? model_->search() : QString();
  if (search_->text() != text) search_->setText(text);
  clearSearch_->setVisible(!text.isEmpty());
}

// Also ends in refreshDetail(), since a change of the records can alter or remove the selected
// one.
void BibLibraryView::refresh() {
  const bool empty = !model_ || model_->records().isEmpty();
  content_->setCurrentWidget(empty ? emptyState_ : static_cast<QWidget*>(splitter_));
  refreshDetail();
}

void BibLibraryView::refreshDetail() {
  if (!model_) return;
  // The record goes to the detail before its page changes, so that focus leaving a hidden
  // editor never commits into a record that is gone.
  const std::optional<BibRecord> record = model_->selectedRecord();
  detail_->setRecord(record);
  if (record) {
    detailArea_->setCurrentWidget(detail_);
    // Keeps the id and not the record, so the prompt gets the record as it is at the click; if the
    // id is no longer among the records, nothing is asked.
    detail_->onDelete = [this, id = record->id()] {
      for (const BibRecord& r : model_->records())
        if (r.id() == id) return askToDelete({r});
    };
    return;
  }
  // No single record to show: fewer than two selected gives the placeholder, while 3 gives "3
  // entries selected" and "Delete 3 Records".
  const qsizetype selected = model_->selectedRecords().size();
  if (selected < 2) {
    detailArea_->setCurrentWidget(noSelection_);
    return;
  }
  multipleLabel_->setText(counted("%lld entries selected", selected));
  multipleDelete_->setText(counted("Delete %lld Records", selected));
  detailArea_->setCurrentWidget(multiple_);
}

void BibLibraryView::askToDelete(const QList<BibRecord>& records) {
  if (records.isEmpty() || !model_) return;
  pendingDelete_ = records;
  const bool one = records.size() == 1;
  // One record is named by its key, several by their number: a key of "smith99" gives “smith99” in
  // the title, while four records give "Delete 4 entries?".
  const QString title = one ? viewText("Delete “%@”?").replace(QStringLiteral("%@"), records.front().key)
                            : counted("Delete %lld entries?", records.size());
  const QString button = one ? viewText("Delete Record") : counted("Delete %lld Records", records.size());
  const QString message =
      one ? viewText("The entry is removed from the .bib file.") : viewText("The entries are removed from the .bib file.");
  const bool confirmed = panels_.confirmDeleteRecords(this, title, button, message);
  // Taken from pendingDelete_ and not from the argument: if setModel() ran while the confirmation
  // was up, the list is now empty and no record of the earlier file reaches the new model.
  const QList<BibRecord> doomed = pendingDelete_;
  pendingDelete_.clear();
  if (confirmed && model_) model_->delete_(doomed);
}

// The sheet is made on first use and kept as a child of the view. Its callback looks model_ up
// when it is called, so the same sheet serves later models too.
void BibLibraryView::openPasteSheet() {
  if (!sheet_) {
    sheet_ = new BibPasteSheet(
        [this](const QString& text) -> std::optional<QString> {
          if (!model_) return std::nullopt;
          return model_->appendRaw(text);
        },
        this);
    sheet_->setWindowModality(Qt::WindowModal);
  }
  // Text left from a cancelled paste does not come back.
  sheet_->reset();
  sheet_->open();
  sheet_->editor()->setFocus(Qt::OtherFocusReason);
}

// Accepts whatever carries URLs; which files are usable is left to importFiles() at the drop.
void BibLibraryView::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// The same test as on entry, so an accepted drag stays accepted while it moves over the pane.
void BibLibraryView::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// The drop counts as accepted only if importFiles() returns true. Without a model or URLs it is
// not called at all.
void BibLibraryView::dropEvent(QDropEvent* event) {
  if (model_ && event->mimeData()->hasUrls() && model_->importFiles(event->mimeData()->urls()))
    event->acceptProposedAction();
  else
    event->ignore();
}
