// BibLibraryView: the bibliography pane: a header with the title, the search field and the add
// menu; then "No Entries" for a file without records, else the record list beside the detail of
// the one selected record. It accepts dropped .bib files and asks before deleting. All record data
// lives in the model; the view keeps only its own passing state (pending deletion, paste sheet),
// which starts fresh whenever it is given another file's model. Main thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/bibliography/bib_pane_model.h"
#include "core/bibliography/bib_record.h"

class BibPasteSheet;
class BibRecordDetail;
class BibRecordList;
class Panels;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;

class BibLibraryView : public QWidget {
  Q_OBJECT

public:
  explicit BibLibraryView(Panels& panels, QWidget* parent = nullptr);
  ~BibLibraryView() override;

  BibPaneModel* model() const { return model_; }
  // Shows another file's model with fresh view state.
  void setModel(BibPaneModel* model);

  // The delete confirmation for `records`; deletes them when confirmed.
  void askToDelete(const QList<BibRecord>& records);
  void openPasteSheet();

  // For tests and the window.
  QLineEdit* searchField() const { return search_; }
  QToolButton* clearSearchButton() const { return clearSearch_; }
  QToolButton* addButton() const { return addButton_; }
  BibRecordList* list() const { return list_; }
  BibRecordDetail* detail() const { return detail_; }
  QSplitter* splitter() const { return splitter_; }
  QWidget* emptyState() const { return emptyState_; }
  QWidget* noSelectionState() const { return noSelection_; }
  QWidget* multipleSelectionState() const { return multiple_; }
  QLabel* multipleSelectionLabel() const { return multipleLabel_; }
  QPushButton* multipleDeleteButton() const { return multipleDelete_; }
  BibPasteSheet* pasteSheet() const { return sheet_; }
  const QList<BibRecord>& pendingDelete() const { return pendingDelete_; }

protected:
  void showEvent(QShowEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void refresh();
  void refreshDetail();
  void searchDidChange();

  Panels& panels_;
  QPointer<BibPaneModel> model_;
  QList<BibRecord> pendingDelete_;
  QLineEdit* search_ = nullptr;
  QToolButton* clearSearch_ = nullptr;
  QToolButton* addButton_ = nullptr;
  QStackedWidget* content_ = nullptr;
  QWidget* emptyState_ = nullptr;
  QSplitter* splitter_ = nullptr;
  BibRecordList* list_ = nullptr;
  QStackedWidget* detailArea_ = nullptr;
  BibRecordDetail* detail_ = nullptr;
  QWidget* noSelection_ = nullptr;
  QWidget* multiple_ = nullptr;
  QLabel* multipleLabel_ = nullptr;
  QPushButton* multipleDelete_ = nullptr;
  BibPasteSheet* sheet_ = nullptr;
};
