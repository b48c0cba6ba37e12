// ProjectSearchView: the sidebar's search tab over the window's ProjectSearchController: the
// Find or Replace menu and the match menu, the query field with its spinner or clear button, the
// replacement field with "All", a status line (the expression's error or the counts), and the
// result list or an empty state. The fields are bound to the controller; the panel itself keeps
// only the list's folds, selection and scroll position, which outlive searches and tab switches.
// Every change of the controller's focusTick focuses the query field on the next turn. Main thread.
#pragma once

#include <QWidget>

#include "core/search/search_rows.h"

class ProjectSearchController;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedLayout;
class QToolButton;
class SearchResultList;
class SearchSpinner;

class ProjectSearchView : public QWidget {
  Q_OBJECT
public:
  using Row = SearchRows::Row;

  ProjectSearchView(ProjectSearchController& controller, const QUrl& rootURL, QWidget* parent = nullptr);

  ProjectSearchController& controller() const { return controller_; }
  const QUrl& rootURL() const { return rootURL_; }
  const SearchRows::ListState& state() const { return state_; }

  // The search tab is selected: the list may take the keyboard.
  void setActive(bool active);
  void setEditorFocused(bool focused);
  bool editorFocused() const { return editorFocused_; }
  // The selected row takes the accent and white ink (the editor does not have the keyboard).
  bool isHighlighted(const Row& row) const;

  // The summary under the fields, as shown; empty when no counts show.
  QString summaryText() const;

  // The list's rules (the list forwards its events here).
  void moveSelection(int delta);
  void activateSelection();
  void collapseOrSelectParent();
  void expandSelection();
  void selectFile(const QUrl& url);
  void selectMatch(const QUuid& id, const QUrl& url);
  void scrollToReveal(const Row& row, int attempt);
  void reportScrollGeo(const SearchRows::ScrollGeo& geo);
  // The row's menu: "Replace in …" while replacing.
  void fillFileMenu(QMenu& menu, const QUrl& url);

  // Parts, for tests.
  QLineEdit* queryField() const { return query_; }
  QLineEdit* replacementField() const { return replacement_; }
  QWidget* replacementRow() const { return replacementRow_; }
  QPushButton* replaceAllButton() const { return replaceAll_; }
  QToolButton* operationMenu() const { return operation_; }
  QToolButton* matchMenu() const { return match_; }
  QToolButton* clearButton() const { return clear_; }
  SearchSpinner* smallSpinner() const { return smallSpinner_; }
  SearchSpinner* largeSpinner() const { return largeSpinner_; }
  QLabel* errorLabel() const { return error_; }
  QWidget* summaryBlock() const { return summary_; }
  QLabel* noResultsLabel() const { return noResults_; }
  QWidget* placeholder() const { return placeholder_; }
  SearchResultList* list() const { return list_; }
  bool showsList() const;

private:
  QWidget* buildHeader();
  QWidget* buildEmptyState();
  void refresh();
  void refreshOptions();
  void openMatch(const LineMatch& match, const QUrl& url);
  void focusListLater();

  ProjectSearchController& controller_;
  const QUrl rootURL_;
  SearchRows::ListState state_;
  bool editorFocused_ = false;

  QToolButton* operation_ = nullptr;
  QToolButton* match_ = nullptr;
  QMenu* matchItems_ = nullptr;
  QLineEdit* query_ = nullptr;
  QToolButton* clear_ = nullptr;
  SearchSpinner* smallSpinner_ = nullptr;
  QWidget* replacementRow_ = nullptr;
  QLineEdit* replacement_ = nullptr;
  QPushButton* replaceAll_ = nullptr;
  QLabel* error_ = nullptr;
  QWidget* summary_ = nullptr;
  QLabel* summaryLabel_ = nullptr;
  QStackedLayout* results_ = nullptr;
  QWidget* emptyState_ = nullptr;
  SearchSpinner* largeSpinner_ = nullptr;
  QLabel* noResults_ = nullptr;
  QWidget* placeholder_ = nullptr;
  SearchResultList* list_ = nullptr;
};
