/*
 * Turns the model's filtered records into painted rows and keeps the list's selection and the
 * model's selected ids in step, in both directions. A change of records or search runs refresh,
 * which resets the rows, applies the ids again and puts the scroll position back; a change of the
 * ids alone runs applySelection. The user's own selecting goes the other way, through
 * selectionChanged, and applying_ keeps one direction from setting off the other. The delegate
 * measures and paints from the same fonts and spacing, so a change to the drawing needs the same
 * change in sizeHint.
 */
#include "ui/bibliography/bib_record_list.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "core/bibliography/bib_library.h"
#include "core/bibliography/bib_pane_model.h"
#include "core/bibliography/bib_type_colors.h"
#include "render/editor/appearance.h"
#include "ui/sidebar/sidebar_style.h"

namespace {

// kSideInset counts from the item's edge, while paint works inside a rectangle already inset by 6
// and so adds only the remaining 8.
constexpr double kRowPadding = 3, kLineSpacing = 2, kSideInset = 14;

// The context is part of the lookup: translations of these strings are filed under BibLibraryView,
// not under this class.
QString listText(const char* key) { return QCoreApplication::translate("BibLibraryView", key); }

const QFont& keyFont() {
  static const QFont font = [] {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    mono.setWeight(QFont::DemiBold);
    return mono;
  }();
  return font;
}
const QFont& titleFont() {
  static const QFont font = SidebarStyle::font(12);
  return font;
}
const QFont& metaFont() {
  static const QFont font = SidebarStyle::font(11);
  return font;
}
const QFont& badgeFont() {
  static const QFont font = SidebarStyle::font(9.5, QFont::DemiBold);
  return font;
}

// Rounded up, so that the lines stacked in paint never need more height than sizeHint reserved.
double lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

// Nothing when the record has neither part; with only one of them there is no separator.
std::optional<QString> metaLine(const BibRecord& record) {
  const std::optional<QString> authors = BibLibrary::formatAuthors(record);
  const std::optional<QString> year = record.fieldValue(QStringLiteral("year"));
  if (!authors && !year) return std::nullopt;
  QStringList parts;
  if (authors) parts << *authors;
  if (year) parts << BibLibrary::displayValue(*year);
  return parts.join(QStringLiteral("  ·  "));
}

QString titleLine(const BibRecord& record) {
  const std::optional<QString> title = record.fieldValue(QStringLiteral("title"));
  return title ? BibLibrary::displayValue(*title) : QStringLiteral("Untitled");
}

// Answers from the raw fields, without formatting any names. sizeHint reserves the third line by
// this test and paint draws it by metaLine, so the two conditions have to agree.
bool hasMetaLine(const BibRecord& record) {
  return record.fieldValue(QStringLiteral("author")) || record.fieldValue(QStringLiteral("editor")) ||
         record.fieldValue(QStringLiteral("year"));
}

}  // namespace

// --- rows ---

void BibRecordRows::setRecords(QList<BibRecord> records) {
  // A reset makes the view drop its selection and current row, so whoever calls this has to apply
  // the selection again.
  beginResetModel();
  records_ = std::move(records);
  endResetModel();
}

QVariant BibRecordRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= records_.size()) return {};
  const BibRecord& record = records_[index.row()];
  if (role == recordIDRole) return record.id();
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return record.key;
  return {};
}

// --- delegate ---

QStringList BibRecordDelegate::lines(const BibRecord& record) {
  // The key and the type share one string here, though paint draws them as text and badge.
  QStringList out{record.key + QLatin1Char(' ') + record.entryType, titleLine(record)};
  if (std::optional<QString> meta = metaLine(record)) out << *meta;
  return out;
}

QSize BibRecordDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The cast works only while the view sits directly on BibRecordRows. Behind a proxy model it
  // would give null: each row would get the two-line height and paint would draw nothing.
  const auto* rows = qobject_cast<const BibRecordRows*>(index.model());
  const bool three = rows && index.row() < rows->records().size() && hasMetaLine(rows->records()[index.row()]);
  // With line heights of 15, 15 and 14, two lines take 6 + 15 + 2 + 15 = 38 and three take 38 + 2
  // + 14 = 54.
  double height = 2 * kRowPadding + lineHeight(keyFont()) + kLineSpacing + lineHeight(titleFont());
  if (three) height += kLineSpacing + lineHeight(metaFont());
  return QSize(option.rect.width(), int(std::ceil(height)));
}

void BibRecordDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* rows = qobject_cast<const BibRecordRows*>(index.model());
  if (!rows || index.row() >= rows->records().size()) return;
  const BibRecord& record = rows->records()[index.row()];
  const bool dark = Appearance::isDark();
  const bool selected = option.state & QStyle::State_Selected;
  // The strong selection with white ink needs the list itself to hold the keyboard focus; an
  // active window alone is not enough.
  const bool emphasized = selected && (option.state & QStyle::State_HasFocus || option.state & QStyle::State_Active) &&
                          option.widget && option.widget->hasFocus();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const QRectF row = QRectF(option.rect).adjusted(6, 0, -6, 0);
  if (selected) SidebarStyle::drawSelection(*painter, row, emphasized);
  const bool whiteInk = emphasized;
  const QColor primary = whiteInk ? QColor(Qt::white) : SidebarStyle::color(NamedColor::label);
  const QColor secondary = whiteInk ? QColor(255, 255, 255, 204) : SidebarStyle::color(NamedColor::secondaryLabel);

  // In an item 300 wide the row runs from 6 to 294 and the text from 14 to 286.
  const double left = row.left() + kSideInset - 6, right = row.right() - 8;
  double y = row.top() + kRowPadding;
  // The key and the badge.
  const double keyHeight = lineHeight(keyFont());
  painter->setFont(keyFont());
  painter->setPen(primary);
  const QFontMetricsF badgeMetrics(badgeFont());
  const double badgeWidth = badgeMetrics.horizontalAdvance(record.entryType) + 10;
  // The badge keeps its full width and the key gives way. With text from 14 to 286 and a badge of
  // 60, the key gets 272 - 60 - 6 = 206; a very narrow list gives 0 instead of a negative width.
  const double keyRoom = std::max(0.0, right - left - badgeWidth - 6);
  const QString key = QFontMetricsF(keyFont()).elidedText(record.key, Qt::ElideRight, keyRoom);
  // Measured after eliding, so the badge follows the key as drawn and not the end of the key's
  // room.
  const double keyWidth = QFontMetricsF(keyFont()).horizontalAdvance(key);
  painter->drawText(QRectF(left, y, keyWidth + 1, keyHeight), Qt::AlignLeft | Qt::AlignVCenter, key);
  const double badgeHeight = badgeMetrics.height() + 3;
  const QRectF badge(left + keyWidth + 6, y + (keyHeight - badgeHeight) / 2, badgeWidth, badgeHeight);
  QPainterPath capsule;
  capsule.addRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
  painter->fillPath(capsule, SidebarStyle::color(bibBadgeFill(record.entryType, dark)));
  painter->setFont(badgeFont());
  painter->setPen(SidebarStyle::color(bibTypeColor(record.entryType)));
  painter->drawText(badge, Qt::AlignCenter, record.entryType);
  y += keyHeight + kLineSpacing;
  // The title.
  const double titleHeight = lineHeight(titleFont());
  painter->setFont(titleFont());
  painter->setPen(primary);
  painter->drawText(QRectF(left, y, right - left, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetricsF(titleFont()).elidedText(titleLine(record), Qt::ElideRight, right - left));
  y += titleHeight + kLineSpacing;
  // Authors and year.
  if (const std::optional<QString> meta = metaLine(record)) {
    painter->setFont(metaFont());
    painter->setPen(secondary);
    painter->drawText(QRectF(left, y, right - left, lineHeight(metaFont())), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(metaFont()).elidedText(*meta, Qt::ElideRight, right - left));
  }
  painter->restore();
}

// --- list ---

BibRecordList::BibRecordList(QWidget* parent) : QListView(parent) {
  // Qualified because this class's own setModel takes a BibPaneModel and hides the base method.
  QListView::setModel(&rows_);
  setItemDelegate(&delegate_);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows have two or three lines; uniform sizes would give them all the height of one.
  setUniformItemSizes(false);
  // Lays out 200 rows at a time and returns to the event loop in between, so a long list does not
  // block the window.
  setLayoutMode(QListView::Batched);
  setBatchSize(200);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setSpacing(0);
  viewport()->setAutoFillBackground(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

// Null is allowed and empties the list. The old model is disconnected first, so it can no longer
// refresh this list, and setting the same model twice does not double the connections.
void BibRecordList::setModel(BibPaneModel* model) {
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  if (model_) {
    connect(model_, &BibPaneModel::recordsChanged, this, &BibRecordList::refresh);
    connect(model_, &BibPaneModel::searchChanged, this, &BibRecordList::refresh);
    connect(model_, &BibPaneModel::selectedIDsChanged, this, &BibRecordList::applySelection);
  }
  refresh();
  // refresh keeps the scroll position, which here belonged to the previous model.
  verticalScrollBar()->setValue(0);
}

void BibRecordList::refresh() {
  // Read before the reset, which loses it, and restored last, since making a row current can
  // scroll the list too.
  const int scroll = verticalScrollBar()->value();
  // Without the flag, a selection lost in the reset could be written to the model as if the user
  // had cleared it. applySelection raises and lowers the same flag, so it runs after this section
  // and not inside it.
  applying_ = true;
  rows_.setRecords(model_ ? model_->filteredRecords() : QList<BibRecord>());
  applying_ = false;
  applySelection();
  verticalScrollBar()->setValue(scroll);
}

// Selects those of the model's ids that have a row. Ids hidden by the search stay selected in the
// model, because nothing is written back from here.
void BibRecordList::applySelection() {
  if (!model_) return;
  const QSet<QString>& ids = model_->selectedIDs();
  QItemSelection selection;
  int first = -1;
  const QList<BibRecord>& records = rows_.records();
  for (int i = 0; i < records.size(); ++i) {
    if (!ids.contains(records[i].id())) continue;
    if (first < 0) first = i;
    selection.select(rows_.index(i), rows_.index(i));
  }
  applying_ = true;
  // One call with the whole selection replaces the old one in a single change, with no half-built
  // state in between.
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  // NoUpdate moves only the current row, from which the arrow keys continue, and leaves the
  // selection just made.
  if (first >= 0) selectionModel()->setCurrentIndex(rows_.index(first), QItemSelectionModel::NoUpdate);
  applying_ = false;
}

void BibRecordList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QListView::selectionChanged(selected, deselected);
  if (applying_ || !model_) return;
  QSet<QString> ids;
  for (const QModelIndex& index : selectionModel()->selectedIndexes())
    ids.insert(rows_.records().value(index.row()).id());
  if (ids == model_->selectedIDs()) return;
  // Stamped before the ids are set, so that the time is already in place for whatever the change
  // sets off.
  BibPaneModel::selectionClickTime = BibPaneModel::mediaTime();
  model_->setSelectedIDs(ids);
}

void BibRecordList::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) {
    if (model_ && askToDelete) {
      const QList<BibRecord> selected = model_->selectedRecords();
      if (!selected.isEmpty()) askToDelete(selected);
    }
    // Accepted even with nothing selected or no callback, so the key does not travel on to a
    // parent widget.
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

// Targets come from all the model's records, not just the filtered ones, and in the model's order.
// With no match, or no model, the menu offers pasting instead of deleting.
QMenu* BibRecordList::contextMenuFor(const QSet<QString>& ids, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QList<BibRecord> targets;
  if (model_)
    for (const BibRecord& record : model_->records())
      if (ids.contains(record.id())) targets.append(record);
  if (targets.isEmpty()) {
    menu->addAction(listText("Paste Raw BibTeX…"), this, [this] {
      if (openPasteSheet) openPasteSheet();
    });
    return menu;
  }
  // The placeholders belong to the lookup strings and are filled in by hand after translation:
  // three targets give "Delete 3 Entries".
  const QString title = targets.size() == 1
                            ? listText("Delete “%@”").replace(QStringLiteral("%@"), targets.front().key)
                            : listText("Delete %lld Entries").replace(QStringLiteral("%lld"), QString::number(targets.size()));
  // The action holds its own copy of the targets, so it deals with the records the title spoke of
  // even if the model changes while the menu is open.
  menu->addAction(title, this, [this, targets] {
    if (askToDelete) askToDelete(targets);
  });
  return menu;
}

void BibRecordList::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex index = indexAt(event->pos());
  QSet<QString> ids;
  if (index.isValid()) {
    const QString id = index.data(BibRecordRows::recordIDRole).toString();
    // With A and B selected, a click on B acts on both and a click on C on C alone. Empty space
    // leaves the ids empty, which brings up the paste menu.
    if (selectionModel()->isSelected(index)) {
      for (const QModelIndex& selected : selectionModel()->selectedIndexes())
        ids.insert(selected.data(BibRecordRows::recordIDRole).toString());
    } else {
      ids.insert(id);
    }
  }
  // popup returns at once, so the menu has to outlive this call; it deletes itself on closing.
  contextMenuFor(ids, this)->popup(event->globalPos());
}
