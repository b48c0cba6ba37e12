// BibRecordDetail: the editor of the one selected bibliography record. It edits the model's draft
// (type, key, fields) and asks the model to commit it at fixed moments: a type change, Return in
// the key field or a one-line value field, and every change of which value field has the focus.
// Keystrokes change only the draft. Main thread.
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

#include "core/bibliography/bib_pane_model.h"
#include "core/bibliography/bib_record.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QVBoxLayout;
class QGraphicsOpacityEffect;

// A value field that grows from one to eight lines as its text wraps; Return submits.
class BibGrowingField : public QPlainTextEdit {
  Q_OBJECT

public:
  explicit BibGrowingField(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  int lineCount() const;

Q_SIGNALS:
  void submitted();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void grow();
};

class BibRecordDetail : public QScrollArea {
  Q_OBJECT

public:
  static constexpr int nameWidth = 84;
  static constexpr int longEditorHeight = 140;

  explicit BibRecordDetail(QWidget* parent = nullptr);
  ~BibRecordDetail() override;

  void setModel(BibPaneModel* model);
  // The record shown (none while the list shows no single record). A new id clears the focus and
  // reloads the draft on the next turn; the first record shown for a model loads at once when the
  // draft is another's.
  void setRecord(const std::optional<BibRecord>& record);
  const std::optional<BibRecord>& record() const { return record_; }
  std::function<void()> onDelete;

  void addField(const QString& name);
  void removeField(const QUuid& id);
  void hoverChanged(bool inside, const QUuid& field);
  void openCustomFieldPrompt();

  // For tests and the window.
  QComboBox* typePicker() const { return typePicker_; }
  QLineEdit* keyField() const { return keyField_; }
  QLabel* duplicateLabel() const { return duplicateLabel_; }
  QToolButton* deleteButton() const { return deleteButton_; }
  QToolButton* addFieldButton() const { return addFieldButton_; }
  // The "Add Field" menu as it would open now.
  QMenu* addFieldMenu();
  QDialog* customFieldPrompt() const { return prompt_; }
  QLineEdit* customFieldNameField() const { return promptName_; }
  const std::optional<QUuid>& focusedField() const { return focusedField_; }
  const std::optional<QUuid>& hoveredField() const { return hoveredField_; }
  QWidget* valueEditor(const QUuid& field) const;
  QToolButton* removeButton(const QUuid& field) const;
  QWidget* fieldRow(const QUuid& field) const;
  QStringList typeItems() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  struct Row {
    QUuid id;
    QWidget* row = nullptr;
    QWidget* editor = nullptr;
    QToolButton* remove = nullptr;
    QGraphicsOpacityEffect* removeOpacity = nullptr;
  };

  void rebuildTypes();
  void rebuildRows();
  void syncRows();
  void updateDuplicate();
  void updateRemoveButtons();
  void fillAddFieldMenu(QMenu* menu);
  void focusDidChange(QWidget* now);
  void commit(bool force);
  void reloadDraft(const BibRecord& record);
  void writeValue(const QUuid& id, const QString& text);
  std::optional<QUuid> fieldOf(QWidget* widget) const;

  QPointer<BibPaneModel> model_;
  std::optional<BibRecord> record_;
  QString shownID_;  // the last record shown, kept while none is
  std::optional<QUuid> hoveredField_;
  std::optional<QUuid> focusedField_;
  QString customFieldName_;
  bool loading_ = false;
  quint64 reloadToken_ = 0;
  double bodyStart_ = 0;

  QWidget* body_ = nullptr;
  QComboBox* typePicker_ = nullptr;
  QToolButton* deleteButton_ = nullptr;
  QLineEdit* keyField_ = nullptr;
  QLabel* duplicateLabel_ = nullptr;
  QWidget* fieldsBox_ = nullptr;
  QVBoxLayout* fieldsLayout_ = nullptr;
  QToolButton* addFieldButton_ = nullptr;
  QMenu* addMenu_ = nullptr;
  QDialog* prompt_ = nullptr;
  QLineEdit* promptName_ = nullptr;
  std::vector<Row> rows_;
  QList<QUuid> rowIDs_;
  QSet<QUuid> rowLong_;
};
