// TemplatePickerView: the whole "New Project from Template" window's content. A close button over
// the corner; the title row with "Search templates" and the add button; the category chips; the
// card grid (the blank card, then the catalogue's templates that pass the search and the chip);
// the footer naming the selected template, with "Cancel" (Escape) and "Create…" (Return). Create…
// asks where, makes the project there and opens it, closing the picker and the welcome window.
// The state is the window's: each new picker starts from the blank card and reloads the
// catalogue whenever it is shown. Main thread.
#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/templates/picker_logic.h"
#include "core/templates/template_registry.h"
#include "core/templates/template_store.h"

class FileOps;
class Panels;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QHBoxLayout;
class QScrollArea;
class TemplateGrid;

// The add button's popover: a package name and an optional version for the registry.
class TemplateAddPopover : public QWidget {
  Q_OBJECT
public:
  static constexpr int popoverWidth = 280;
  explicit TemplateAddPopover(QWidget* parent);
  QLineEdit* nameField() const { return name_; }
  QLineEdit* versionField() const { return version_; }
  QLabel* captionLabel() const { return caption_; }
  QLabel* errorLabel() const { return error_; }
  QPushButton* addButton() const { return add_; }
  QProgressBar* progress() const { return progress_; }

Q_SIGNALS:
  void addRequested();
  void closed();

protected:
  void hideEvent(QHideEvent* event) override;

private:
  QLineEdit* name_;
  QLineEdit* version_;
  QLabel* caption_;
  QLabel* error_;
  QPushButton* add_;
  QProgressBar* progress_;
};

class TemplatePickerView : public QWidget {
  Q_OBJECT
public:
  TemplatePickerView(Panels& panels, QWidget* parent = nullptr);

  // What the shell lends: opening a folder's project window, and closing a window by id.
  std::function<void(const QString& folder)> openProject;
  std::function<void(const QString& id)> dismissWindow;
  // Where the catalogue is read from, projects made and packages installed; tests point these
  // elsewhere.
  QString builtInFolder = TemplateStore::builtInTemplatesFolder();
  QString userFolder = TemplateStore::userTemplatesFolder();
  QString packagesFolder = TemplateStore::installedPackagesFolder();
  FileOps* fileOps;
  // How templates are added from the registry; its folders are the two above.
  TemplateStore::AddOptions addOptions;

  const QList<RunelTemplate>& templates() const { return templates_; }
  const QString& search() const { return search_; }
  void setSearch(const QString& search);
  const std::optional<QString>& category() const { return category_; }
  // A chip's click: its category, or "All" again when it was the chosen one; none is "All".
  void clickCategory(const std::optional<QString>& category);
  const QString& selection() const { return selection_; }
  void setSelection(const QString& id);
  const std::optional<QString>& creationError() const { return creationError_; }
  bool isAdding() const { return isAdding_; }
  const std::optional<QString>& addError() const { return addError_; }

  // Reads the catalogue again.
  void reload();
  void createProject();
  void addTemplate();
  // The add button's action: the error line cleared, the popover shown.
  void openAddPopover();
  void moveSelection(PickerLogic::Direction direction, int columns);
  // Closes the picker's window.
  void dismiss();

  TemplateGrid* grid() const { return grid_; }
  QLineEdit* searchField() const { return searchField_; }
  QPushButton* clearSearchButton() const { return clear_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* createButton() const { return create_; }
  QLabel* footerCaption() const { return caption_; }
  QList<QPushButton*> chips() const { return chips_; }
  TemplateAddPopover* popover() const { return popover_; }

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void applyAppearance();
  void refresh();
  void rebuildChips();
  void refreshChips();
  void refreshFooter();
  void refreshPopover();

  Panels& panels_;
  QList<RunelTemplate> templates_;
  QString search_;
  std::optional<QString> category_;
  QString selection_ = PickerLogic::blankCardId();
  std::optional<QString> creationError_;
  bool creating_ = false;
  bool isAdding_ = false;
  std::optional<QString> addError_;

  QPushButton* close_;
  QLabel* title_;
  QLineEdit* searchField_;
  QPushButton* clear_;
  QPushButton* add_;
  QScrollArea* chipScroll_;
  QHBoxLayout* chipRow_;
  QList<QPushButton*> chips_;
  QStringList chipCategories_;
  TemplateGrid* grid_;
  QLabel* caption_;
  QPushButton* cancel_;
  QPushButton* create_;
  TemplateAddPopover* popover_;
};
