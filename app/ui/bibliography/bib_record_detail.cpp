/*
 * Edits one record through a draft that the model holds: the type, the key and a row per field.
 * Typing writes to the draft at once; commit() passes it on when the focus enters, leaves or
 * changes between value editors, on Return, on a new type and on removing a field. The model's
 * signals then come back to update the type picker, the rows and the duplicate warning. While
 * loading_ is set, changes made by the code are not taken for the user's. setRecord() must follow
 * setModel(), and a change of record loads its draft one event loop turn later.
 */
#include "ui/bibliography/bib_record_detail.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

#include "core/bibliography/bib_library.h"
#include "core/bibliography/bib_pane_model.h"
#include "core/shell/debug_flags.h"
#include "ui/sidebar/sidebar_style.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

QString detailText(const char* key) { return QCoreApplication::translate("BibRecordDetail", key); }

// `since` is an earlier mediaTime() in seconds, so a difference of 0.0125 prints as 12.5. The
// format must take exactly one double. The flush makes the line appear at once even when the
// output is piped.
void detailLog(const char* format, double since) {
  if (!DebugFlags::bibLogsEnabled()) return;
  std::printf(format, (BibPaneModel::mediaTime() - since) * 1000.0);
  std::printf("\n");
  std::fflush(stdout);
}

QFont valueFont() { return SidebarStyle::font(12.5); }

QLabel* nameLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setFont(SidebarStyle::font(11));
  // The same width in each row lines the editors up in one column.
  label->setFixedWidth(BibRecordDetail::nameWidth);
  label->setAlignment(Qt::AlignRight | Qt::AlignTop);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, SidebarStyle::color(NamedColor::secondaryLabel));
  label->setPalette(palette);
  // Lowers the name a little, towards the first text line of the editor beside it.
  label->setContentsMargins(0, 4, 0, 0);
  return label;
}

// Spaces and tabs at either end (Unicode space separators and the tab); line breaks stay.
QString trimmedOfSpaces(const QString& text) {
  // The tab is tested by itself because Unicode counts it as a control character, as it does line
  // breaks, which must stay.
  const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
  qsizetype begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  // "\t doi " gives "doi", and spaces inside the text are kept. For a text of blanks alone begin
  // reaches end and the result is empty.
  return text.mid(begin, end - begin);
}

// A row that tells the detail when the pointer enters or leaves it.
class HoverRow : public QWidget {
public:
  // Keeps a reference to the detail, which therefore has to outlive the row; rebuildRows() places
  // the row inside it.
  HoverRow(BibRecordDetail& detail, QUuid id) : detail_(detail), id_(id) { setAttribute(Qt::WA_Hover); }

protected:
  void enterEvent(QEnterEvent* event) override {
    QWidget::enterEvent(event);
    detail_.hoverChanged(true, id_);
  }
  void leaveEvent(QEvent* event) override {
    QWidget::leaveEvent(event);
    detail_.hoverChanged(false, id_);
  }

private:
  BibRecordDetail& detail_;
  QUuid id_;
};

}  // namespace

// --- growing field ---

BibGrowingField::BibGrowingField(QWidget* parent) : QPlainTextEdit(parent) {
  setFont(valueFont());
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab moves on to the next widget instead of entering a tab character.
  setTabChangesFocus(true);
  // With a fixed vertical policy the layout gives the field exactly the height of sizeHint(),
  // which is how the field grows and shrinks with its text.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { grow(); });
}

// Measures the wrapped text to get the number of lines to make room for, kept between 1 and 8.
int BibGrowingField::lineCount() const {
  const QFontMetrics metrics(font());
  // A single space stands for empty text, so that an empty field is measured as one line.
  const QString text = toPlainText().isEmpty() ? QStringLiteral(" ") : toPlainText();
  // Before the first layout the viewport has no width yet: count the text's own lines.
  const int width = viewport()->width() - 2 * int(document()->documentMargin());
  // "a\nb\nc" has two breaks and gives 3; wrapping is left out until there is a usable width.
  if (width < 40) return std::clamp(int(text.count(QLatin1Char('\n'))) + 1, 1, 8);
  // The very tall rectangle leaves the height open, so only the width makes the text wrap.
  const QRect bounds = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
  // The first line takes height() and each further one lineSpacing(). With 15 and 16, a text 47
  // high has 32 extra, which is 2 more lines, so 3.
  const int extra = std::max(0, bounds.height() - metrics.height());
  return std::clamp(1 + int(std::lround(double(extra) / metrics.lineSpacing())), 1, 8);
}

// Room for the counted lines plus frame and margin on both sides. With a first line and spacing of
// 16, 3 lines and a frame of 10, the height is 16 + 32 + 10 + 2 = 60. The width of 200 is only a
// hint, since the field expands.
QSize BibGrowingField::sizeHint() const {
  const QFontMetrics metrics(font());
  const int frame = 2 * frameWidth() + 2 * int(document()->documentMargin());
  const int first = std::max(metrics.height(), metrics.lineSpacing());
  return QSize(200, first + (lineCount() - 1) * metrics.lineSpacing() + frame + 2);
}

// Return and Enter submit instead of breaking the line, with Shift or Ctrl too; only with Alt held
// does the key go on to the base class.
void BibGrowingField::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::AltModifier)) {
    Q_EMIT submitted();
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void BibGrowingField::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  // A new width can wrap the text differently and so change the wanted height. Once the height
  // agrees with the hint, grow() is not called again, which ends the cycle of resizes.
  if (height() != sizeHint().height()) grow();
}

// lineCount() stops at 8, so 8 means eight lines or more; the as-needed policy still shows no bar
// while the text fits.
void BibGrowingField::grow() {
  // Past eight lines the field scrolls instead.
  setVerticalScrollBarPolicy(lineCount() >= 8 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // Tells the layout that sizeHint() has changed; without it the field would keep its old height.
  updateGeometry();
}

// --- detail ---

BibRecordDetail::BibRecordDetail(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  // A bar that is always there keeps the width for the rows constant. One that came and went would
  // change the width of the editors, and with it their wrapping and height.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  body_ = new QWidget;
  // A plain child widget does not paint its palette's window colour unless this is set.
  body_->setAutoFillBackground(true);
  QPalette palette = body_->palette();
  palette.setColor(QPalette::Window, SidebarStyle::color(NamedColor::textBackground));
  body_->setPalette(palette);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);

  // The header: type and delete, then the key.
  auto* header = new QVBoxLayout;
  header->setSpacing(8);
  auto* typeRow = new QHBoxLayout;
  typeRow->setSpacing(8);
  typePicker_ = new QComboBox;
  typePicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  typeRow->addWidget(typePicker_);
  typeRow->addStretch(1);
  deleteButton_ = new QToolButton;
  deleteButton_->setAutoRaise(true);
  deleteButton_->setIcon(SymbolCatalog::icon(u"trash", SidebarStyle::color(NamedColor::systemRed), 14));
  deleteButton_->setToolTip(detailText("Delete this record"));
  // The deletion belongs to the owner of the detail; with no callback set the button does nothing.
  connect(deleteButton_, &QToolButton::clicked, this, [this] {
    if (onDelete) onDelete();
  });
  typeRow->addWidget(deleteButton_);
  header->addLayout(typeRow);
  auto* keyRow = new QHBoxLayout;
  keyRow->setSpacing(6);
  QLabel* keyName = nameLabel(detailText("key"));
  keyName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  keyName->setContentsMargins(0, 0, 0, 0);
  keyRow->addWidget(keyName);
  keyField_ = new QLineEdit;
  keyField_->setPlaceholderText(detailText("citation key"));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(13);
  keyField_->setFont(mono);
  keyRow->addWidget(keyField_, 1);
  duplicateLabel_ = new QLabel;
  // Rich text, so that the colour in the span applies and the tags are not shown as text.
  duplicateLabel_->setTextFormat(Qt::RichText);
  const QColor orange = SidebarStyle::color(NamedColor::orange);
  duplicateLabel_->setText(QStringLiteral("<span style=\"color:%1\">⚠ %2</span>").arg(orange.name(), detailText("duplicate")));
  duplicateLabel_->setFont(SidebarStyle::font(11));
  duplicateLabel_->setToolTip(detailText("Another entry uses this citation key"));
  duplicateLabel_->hide();
  keyRow->addWidget(duplicateLabel_);
  header->addLayout(keyRow);
  column->addLayout(header);

  fieldsBox_ = new QWidget;
  fieldsLayout_ = new QVBoxLayout(fieldsBox_);
  fieldsLayout_->setContentsMargins(0, 0, 0, 0);
  fieldsLayout_->setSpacing(6);
  column->addWidget(fieldsBox_);

  addFieldButton_ = new QToolButton;
  addFieldButton_->setText(detailText("Add Field"));
  addFieldButton_->setIcon(SymbolCatalog::icon(u"plus.circle", SidebarStyle::color(NamedColor::controlAccent), 12));
  addFieldButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  addFieldButton_->setAutoRaise(true);
  addFieldButton_->setFont(SidebarStyle::font(12));
  addFieldButton_->setPopupMode(QToolButton::InstantPopup);
  addMenu_ = new QMenu(addFieldButton_);
  // Filled afresh each time it opens, because the suggestions depend on the draft's type and on
  // the fields it has by then.
  connect(addMenu_, &QMenu::aboutToShow, this, [this] { fillAddFieldMenu(addMenu_); });
  addFieldButton_->setMenu(addMenu_);
  column->addWidget(addFieldButton_, 0, Qt::AlignLeft);
  column->addStretch(1);
  setWidget(body_);

  // `activated` reports the user's choice and not setCurrentIndex(). Choosing the type that is
  // already set ends here without a commit.
  connect(typePicker_, &QComboBox::activated, this, [this](int index) {
    if (!model_ || loading_) return;
    const QString type = typePicker_->itemData(index).toString();
    if (type == model_->draftType()) return;
    model_->setDraftType(type);
    commit(false);
  });
  // Typing only updates the draft key, which also refreshes the duplicate warning by way of
  // draftKeyChanged; the commit comes later.
  connect(keyField_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (model_) model_->setDraftKey(text);
  });
  connect(keyField_, &QLineEdit::returnPressed, this, [this] { commit(false); });
  // One application-wide connection covers the editors of rows that are made and dropped later, so
  // rows need no focus handling of their own.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusDidChange(now); });
}

// Done before the base classes take the child widgets down: a focus change at that point would
// otherwise call into a partly destroyed object.
BibRecordDetail::~BibRecordDetail() { disconnect(qApp, nullptr, this, nullptr); }

void BibRecordDetail::setModel(BibPaneModel* model) {
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  record_.reset();
  shownID_.clear();
  focusedField_.reset();
  hoveredField_.reset();
  // Cancels a draft load still waiting from the earlier model. With shownID_ cleared above, the
  // next setRecord() counts as a first showing and loads without delay.
  ++reloadToken_;
  if (model_) {
    connect(model_, &BibPaneModel::draftKeyChanged, this, [this] {
      // When the change came from typing in this field the texts are equal, and leaving the field
      // alone keeps the cursor in place.
      if (keyField_->text() != model_->draftKey()) keyField_->setText(model_->draftKey());
      updateDuplicate();
    });
    connect(model_, &BibPaneModel::draftTypeChanged, this, &BibRecordDetail::rebuildTypes);
    connect(model_, &BibPaneModel::draftFieldsChanged, this, &BibRecordDetail::syncRows);
    connect(model_, &BibPaneModel::longFieldIDsChanged, this, &BibRecordDetail::syncRows);
    connect(model_, &BibPaneModel::draftRecordIDChanged, this, &BibRecordDetail::updateDuplicate);
    connect(model_, &BibPaneModel::recordsChanged, this, &BibRecordDetail::updateDuplicate);
  }
  keyField_->setText(model_ ? model_->draftKey() : QString());
  rebuildTypes();
  // Rebuilds without comparing, unlike syncRows(), so no row of the earlier model is left, also
  // when the new one is null.
  rebuildRows();
  updateDuplicate();
}

// Without a record shownID_ keeps its old value. Going from A to none and back to A therefore
// leaves the draft alone, while A, none, B loads B. In between record_ is empty, so commit() does
// nothing.
void BibRecordDetail::setRecord(const std::optional<BibRecord>& record) {
  record_ = record;
  if (!record_ || !model_) {
    updateDuplicate();
    return;
  }
  if (shownID_.isEmpty()) {
    // Coming up for a record whose draft is not loaded: load it now, so the warning and the
    // commits belong to the record shown.
    if (model_->draftRecordID() != record_->id()) model_->loadDraft(*record_);
  } else if (shownID_ != record_->id()) {
    // Another record (also after a moment without one, as while a reparse swaps the records):
    // the focus goes first, then the draft follows on the next turn.
    if (focusedField_) {
      // Emptied before the focus is cleared, so focusDidChange() sees no change and does not
      // commit. record_ is already the new record, and a commit now would pair it with the old
      // draft.
      focusedField_.reset();
      if (QWidget* focus = QApplication::focusWidget(); focus && body_->isAncestorOf(focus)) focus->clearFocus();
    }
    // Each change of record takes a new token. Going quickly from A to B to C leaves two timers,
    // and only the one for C still matches when it fires.
    const quint64 token = ++reloadToken_;
    const BibRecord next = *record_;
    QTimer::singleShot(0, this, [this, token, next] {
      if (token != reloadToken_) return;
      // Prefers record_ when it still has the same id, as it may have been replaced by a newer
      // version since the timer was started.
      reloadDraft(record_ && record_->id() == next.id() ? *record_ : next);
    });
  }
  // Set at once although the draft may follow later, so a repeated call for the same record starts
  // no second load.
  shownID_ = record_->id();
  updateDuplicate();
}

void BibRecordDetail::reloadDraft(const BibRecord& record) {
  if (!model_) return;
  const double start = BibPaneModel::mediaTime();
  model_->select(record);
  detailLog("⏱BIB detail.loadDraft %.1fms", start);
}

// Does nothing without a model or a shown record. removeField() passes true for `force`; the other
// calls here pass false.
void BibRecordDetail::commit(bool force) {
  if (model_ && record_) model_->commitDraft(*record_, force);
}

// --- the type picker and the key ---

void BibRecordDetail::rebuildTypes() {
  const QString type = model_ ? model_->draftType() : QString();
  const QStringList& types = BibLibrary::entryTypes();
  loading_ = true;
  // True on the first call only, because the standard items are never removed afterwards.
  if (typePicker_->count() < types.size())
    for (const QString& name : types) typePicker_->addItem(QLatin1Char('@') + name, name);
  // Only the extra item for a type outside the list changes (this may run inside the picker's
  // own activation).
  const bool outside = !type.isEmpty() && !types.contains(type);
  // The item for a type outside the list sits right after the standard ones. With 10 standard
  // types it is item 10: it is added for an unlisted type, replaced for another one and removed
  // when the type is a listed one again.
  const bool hasExtra = typePicker_->count() > types.size();
  if (hasExtra && (!outside || typePicker_->itemData(int(types.size())).toString() != type))
    typePicker_->removeItem(int(types.size()));
  if (outside && typePicker_->count() == types.size()) typePicker_->addItem(QLatin1Char('@') + type, type);
  // findData() gives -1 when no item carries the type, which leaves the picker without a choice.
  typePicker_->setCurrentIndex(typePicker_->findData(type));
  loading_ = false;
}

QStringList BibRecordDetail::typeItems() const {
  QStringList items;
  for (int i = 0; i < typePicker_->count(); ++i) items << typePicker_->itemText(i);
  return items;
}

// The draft must belong to the shown record: between setRecord() and the delayed load it still
// holds the previous record's key, which would give a wrong warning. The record's own id is passed
// so that it can be told apart from the others.
void BibRecordDetail::updateDuplicate() {
  const bool duplicate = model_ && record_ && model_->draftRecordID() == record_->id() &&
                         model_->isDuplicateKey(model_->draftKey(), record_->id());
  duplicateLabel_->setVisible(duplicate);
}

// --- field rows ---

void BibRecordDetail::syncRows() {
  if (!model_) return;
  QList<QUuid> ids;
  for (const BibField& field : model_->draftFields()) ids << field.id;
  // Compares the ids in order, so added, removed and reordered fields all rebuild the rows, as
  // does a field that becomes long or stops being so.
  if (ids != rowIDs_ || model_->longFieldIDs() != rowLong_) {
    rebuildRows();
    return;
  }
  // Same rows: only values that changed elsewhere are written into their editors.
  loading_ = true;
  for (const BibField& field : model_->draftFields()) {
    auto* editor = qobject_cast<QPlainTextEdit*>(valueEditor(field.id));
    // Writing an equal text would still reset the cursor and the undo history of the editor.
    if (editor && editor->toPlainText() != field.value) editor->setPlainText(field.value);
  }
  loading_ = false;
}

// Replaces all rows by new ones from the draft and hands the focus back to the same field if it
// still has a row.
void BibRecordDetail::rebuildRows() {
  bodyStart_ = BibPaneModel::mediaTime();
  const std::optional<QUuid> focus = focusedField_;
  // Held until the new rows are complete: hiding the focused editor moves the focus, which would
  // otherwise commit in the middle of the rebuild.
  loading_ = true;
  for (Row& row : rows_) {
    row.row->hide();
    // Deleted later and not at once, because this can run inside a signal of the row itself, as
    // when its remove button is clicked.
    row.row->deleteLater();
  }
  rows_.clear();
  rowIDs_.clear();
  rowLong_ = model_ ? model_->longFieldIDs() : QSet<QUuid>();
  const QList<BibField> fields = model_ ? model_->draftFields() : QList<BibField>();
  for (const BibField& field : fields) {
    Row row;
    row.id = field.id;
    row.row = new HoverRow(*this, field.id);
    auto* line = new QHBoxLayout(row.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(nameLabel(field.name), 0, Qt::AlignTop);
    QPlainTextEdit* editor = nullptr;
    // A long field gets an editor of fixed height in which Return breaks the line; the others grow
    // with their text and commit on Return.
    if (rowLong_.contains(field.id)) {
      editor = new QPlainTextEdit;
      editor->setFont(valueFont());
      editor->setFixedHeight(longEditorHeight);
      editor->setTabChangesFocus(true);
      editor->setObjectName(QStringLiteral("longValue"));
      editor->setStyleSheet(QStringLiteral("QPlainTextEdit#longValue { border: 1px solid %1; border-radius: 6px; padding: 4px; }")
                                .arg(SidebarStyle::color(NamedColor::separator).name(QColor::HexArgb)));
    } else {
      auto* growing = new BibGrowingField;
      connect(growing, &BibGrowingField::submitted, this, [this] { commit(false); });
      editor = growing;
    }
    // Filled before textChanged is connected below, so the first text is not written back as an
    // edit.
    editor->setPlainText(field.value);
    const QUuid id = field.id;
    connect(editor, &QPlainTextEdit::textChanged, this, [this, id, editor] {
      if (!loading_) writeValue(id, editor->toPlainText());
    });
    line->addWidget(editor, 1);
    row.editor = editor;
    row.remove = new QToolButton;
    row.remove->setAutoRaise(true);
    row.remove->setIcon(SymbolCatalog::icon(u"xmark.circle.fill", SidebarStyle::color(NamedColor::secondaryLabel), 11));
    row.remove->setToolTip(detailText("Remove field"));
    // Fading the button instead of hiding it keeps its place in the row, so the editor does not
    // change width when the pointer comes and goes.
    row.removeOpacity = new QGraphicsOpacityEffect(row.remove);
    row.remove->setGraphicsEffect(row.removeOpacity);
    connect(row.remove, &QToolButton::clicked, this, [this, id] { removeField(id); });
    line->addWidget(row.remove, 0, Qt::AlignTop);
    fieldsLayout_->addWidget(row.row);
    rows_.push_back(row);
    rowIDs_ << field.id;
  }
  loading_ = false;
  updateRemoveButtons();
  // loading_ is off again, but the new editor belongs to the field already in focusedField_, so
  // giving it the focus commits nothing. Otherwise focusedField_ is set from where the focus
  // really is.
  QWidget* refocus = focus ? valueEditor(*focus) : nullptr;
  if (refocus)
    refocus->setFocus(Qt::OtherFocusReason);
  else
    focusedField_ = fieldOf(QApplication::focusWidget());
}

void BibRecordDetail::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  // Zero means that no rebuild is waiting to be logged; the time is cleared after logging, so
  // showing the detail again without a rebuild prints nothing.
  if (bodyStart_ == 0) return;
  detailLog("⏱BIB detail.body %.1fms", bodyStart_);
  bodyStart_ = 0;
}

// Changes a copy of the list and hands the whole list back. The ids stay the same, so syncRows()
// keeps the rows and finds the typed text already in its editor.
void BibRecordDetail::writeValue(const QUuid& id, const QString& text) {
  if (!model_) return;
  QList<BibField> fields = model_->draftFields();
  for (BibField& field : fields) {
    if (field.id != id) continue;
    field.value = text;
    field.edited = true;
  }
  model_->setDraftFields(fields);
}

// Null for an id without a row, which callers have to test.
QWidget* BibRecordDetail::valueEditor(const QUuid& field) const {
  for (const Row& row : rows_)
    if (row.id == field) return row.editor;
  return nullptr;
}

QToolButton* BibRecordDetail::removeButton(const QUuid& field) const {
  for (const Row& row : rows_)
    if (row.id == field) return row.remove;
  return nullptr;
}

QWidget* BibRecordDetail::fieldRow(const QUuid& field) const {
  for (const Row& row : rows_)
    if (row.id == field) return row.row;
  return nullptr;
}

// Matches the editor or a widget inside it. The remove button is not part of it, so focus there
// counts as no field.
std::optional<QUuid> BibRecordDetail::fieldOf(QWidget* widget) const {
  for (const Row& row : rows_)
    if (widget && (widget == row.editor || row.editor->isAncestorOf(widget))) return row.id;
  return std::nullopt;
}

// Moving from one field's editor to another's, or out of it, commits; `now` is null when the
// application loses the focus, which counts as leaving.
void BibRecordDetail::focusDidChange(QWidget* now) {
  if (loading_) return;  // rows being rebuilt hand the focus back afterwards
  const std::optional<QUuid> focused = fieldOf(now);
  if (focused == focusedField_) return;
  // Updated before the commit, because a rebuild caused by the commit reads it to decide which
  // editor gets the focus back.
  focusedField_ = focused;
  commit(false);
}

// The leave from one row can arrive after the enter of the next. With B already hovered, a late
// leave from A does not match and B keeps its button.
void BibRecordDetail::hoverChanged(bool inside, const QUuid& field) {
  if (inside)
    hoveredField_ = field;
  else if (hoveredField_ == field)
    hoveredField_.reset();
  updateRemoveButtons();
}

void BibRecordDetail::updateRemoveButtons() {
  // An empty hoveredField_ equals no id, so all the buttons fade out.
  for (const Row& row : rows_) row.removeOpacity->setOpacity(hoveredField_ == row.id ? 1.0 : 0.0);
}

void BibRecordDetail::addField(const QString& name) {
  if (!model_) return;
  // Field names are kept in lower case: " DOI " becomes "doi". A name of blanks alone adds
  // nothing.
  const QString normalised = trimmedOfSpaces(name).toLower();
  if (normalised.isEmpty()) return;
  const BibField field{BibLibrary::newFieldID(), normalised, QString(), QStringLiteral("{}"), true};
  QList<BibField> fields = model_->draftFields();
  fields.append(field);
  // The row is made by syncRows() in answer to the change, so its editor can be looked up only
  // after this call.
  model_->setDraftFields(fields);
  if (QWidget* editor = valueEditor(field.id)) editor->setFocus(Qt::OtherFocusReason);
}

void BibRecordDetail::removeField(const QUuid& id) {
  if (!model_) return;
  QList<BibField> fields = model_->draftFields();
  fields.removeIf([&](const BibField& field) { return field.id == id; });
  // Forgets the focus first, so the rebuild does not look for the editor of a removed field.
  if (focusedField_ == id) focusedField_.reset();
  model_->setDraftFields(fields);
  // Comes after the draft has lost the field, and does not wait for a focus change as typed values
  // do.
  commit(true);
}

// --- the add field menu and the custom field prompt ---

QMenu* BibRecordDetail::addFieldMenu() {
  // Fills the menu as if it were about to open, so a caller can read its actions without showing
  // it.
  fillAddFieldMenu(addMenu_);
  return addMenu_;
}

void BibRecordDetail::fillAddFieldMenu(QMenu* menu) {
  // Also deletes the actions of the previous filling, so pointers to them must not be kept.
  menu->clear();
  if (!model_) return;
  QSet<QString> present;
  // Lower case makes the test ignore how the file spells a name: a field "Title" hides the
  // suggestion "title".
  for (const BibField& field : model_->draftFields()) present.insert(field.name.toLower());
  for (const QString& name : BibLibrary::suggestedFields(model_->draftType())) {
    if (present.contains(name)) continue;
    menu->addAction(name, this, [this, name] { addField(name); });
  }
  // The custom entry follows whatever suggestions are left, even when there are none.
  menu->addSeparator();
  menu->addAction(detailText("Custom Field…"), this, [this] { openCustomFieldPrompt(); });
}

void BibRecordDetail::openCustomFieldPrompt() {
  customFieldName_.clear();
  // Built once with its connections and then reused; building it again each time would pile up
  // dialogs under the detail.
  if (!prompt_) {
    prompt_ = new QDialog(this);
    prompt_->setWindowTitle(detailText("Add Custom Field"));
    auto* column = new QVBoxLayout(prompt_);
    auto* title = new QLabel(detailText("Add Custom Field"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    promptName_ = new QLineEdit;
    promptName_->setPlaceholderText(detailText("Field name"));
    column->addWidget(promptName_);
    auto* buttons = new QDialogButtonBox;
    QPushButton* add = buttons->addButton(detailText("Add"), QDialogButtonBox::AcceptRole);
    buttons->addButton(detailText("Cancel"), QDialogButtonBox::RejectRole);
    add->setDefault(true);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, prompt_, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, prompt_, &QDialog::reject);
    // addField() does the trimming and drops a blank name, so the prompt does not check the text
    // itself.
    connect(prompt_, &QDialog::accepted, this, [this] {
      customFieldName_ = promptName_->text();
      addField(customFieldName_);
    });
    connect(prompt_, &QDialog::rejected, this, [this] { customFieldName_.clear(); });
  }
  promptName_->clear();
  // open() returns at once; the outcome arrives through the accepted and rejected signals
  // connected above.
  prompt_->open();
  promptName_->setFocus(Qt::OtherFocusReason);
}
