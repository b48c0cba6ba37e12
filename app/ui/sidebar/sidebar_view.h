// SidebarView: the project window's left column: five icon tabs over one panel at a time (the
// project navigator, the project search, the outline, the symbols and the problems). Every panel lives
// as long as the sidebar and keeps its state while hidden; a hidden panel takes no input. The tab
// is the window model's; a switch to the search tab asks the search to focus its field. While an
// older compiler is selected a pill says so at the bottom. Main thread.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "core/compile/runel_bridge.h"
#include "core/editor/services/editor_controllers.h"
#include "core/window/project_window_model.h"

class AppSettings;
class DocumentModel;
class EditorCaretModel;
class OutlineView;
class ProblemsView;
class ProjectNavigatorView;
class ProjectSearchView;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class RunelCompiler;
class Workspace;
class ProjectSearchController;

class SidebarView : public QWidget {
  Q_OBJECT
public:
  struct Inputs {
    Workspace* workspace = nullptr;
    DocumentModel* document = nullptr;
    EditorCaretModel* caret = nullptr;
    ProjectSearchController* search = nullptr;
    ProjectWindowModel* model = nullptr;  // the selected tab and the editor's focus
    RunelCompiler* compiler = nullptr;
    std::function<void(const RunelBridge::OutlineEntry&, bool focusEditor)> onOutlineSelect;
    std::function<void(const QString&)> onSymbolInsert;
    std::function<void(const QUrl&, TextRange, EditorJumpKind)> onProblemSelect;
    AppSettings* settings = nullptr;
  };
  static constexpr int tabCount = 5;

  explicit SidebarView(Inputs inputs, QWidget* parent = nullptr);

  QAbstractButton* tabButton(SidebarTab tab) const;
  QWidget* panel(SidebarTab tab) const;
  ProjectNavigatorView* explorer() const { return explorer_; }
  OutlineView* outline() const { return outline_; }
  ProblemsView* problems() const { return problems_; }
  ProjectSearchView* search() const { return search_; }
  // The older-compiler pill (hidden with the latest compiler) and its text.
  QWidget* compilerPill() const { return pill_; }
  QString compilerPillText() const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void followTab();
  void refreshPill();
  void placePill();

  Inputs inputs_;
  SidebarTab shownTab_;
  QButtonGroup* tabs_ = nullptr;
  QWidget* panelArea_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  ProjectNavigatorView* explorer_ = nullptr;
  OutlineView* outline_ = nullptr;
  ProblemsView* problems_ = nullptr;
  ProjectSearchView* search_ = nullptr;
  QWidget* pill_ = nullptr;
  QLabel* pillText_ = nullptr;
};
