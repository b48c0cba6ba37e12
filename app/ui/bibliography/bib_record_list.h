// The bibliography pane's record list: a QListView over the model's filtered records, painted by
// a delegate (no widget per row), its selection bound both ways to the model's selected ids, with
// the Delete key and the context menu leading to the pane's delete confirmation. Main thread.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

#include "core/bibliography/bib_pane_model.h"
#include "core/bibliography/bib_record.h"


// The rows: the filtered records, taken afresh whenever the records or the search change.
class BibRecordRows : public QAbstractListModel {
  Q_OBJECT

public:
  static constexpr int recordIDRole = Qt::UserRole + 1;

  explicit BibRecordRows(QObject* parent = nullptr) : QAbstractListModel(parent) {}
  void setRecords(QList<BibRecord> records);
  const QList<BibRecord>& records() const { return records_; }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(records_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  QList<BibRecord> records_;
};

// One row: the key and the type badge, the title ("Untitled" without one), then authors and year
// when the record has either.
class BibRecordDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  explicit BibRecordDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // What a row shows, for tests: its lines of text.
  static QStringList lines(const BibRecord& record);
};

class BibRecordList : public QListView {
  Q_OBJECT

public:
  explicit BibRecordList(QWidget* parent = nullptr);
  void setModel(BibPaneModel* model);
  BibRecordRows& rows() { return rows_; }
  // Rebuilds the rows from the model and selects its ids.
  void refresh();
  void applySelection();

  // Set by the library view.
  std::function<void(const QList<BibRecord>&)> askToDelete;
  std::function<void()> openPasteSheet;

  // The context menu for the rows `ids`, built as a right click would (tests run its actions).
  QMenu* contextMenuFor(const QSet<QString>& ids, QWidget* parent);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
  QPointer<BibPaneModel> model_;
  BibRecordRows rows_;
  BibRecordDelegate delegate_;
  bool applying_ = false;
};
