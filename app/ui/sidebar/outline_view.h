// OutlineView: the outline tab's panel: the headings of the edited document as a collapsible tree
// whose current heading follows the caret, or a placeholder while there is nothing to list. It
// reloads at once when the file changes, 200 ms after typing or compiler activity stops, and
// keeps its entries, collapsed rows and selection while hidden. Main thread.
#pragma once

#include <QWidget>
#include <functional>

#include "core/compile/runel_bridge.h"
#include "core/sidebar/outline_loader.h"
#include "core/sidebar/outline_model.h"

class DocumentModel;
class EditorCaretModel;
class QLabel;
class QStackedLayout;
class RunelCompiler;
class SidebarList;
class Workspace;

class OutlineView : public QWidget {
  Q_OBJECT
public:
  OutlineView(Workspace& workspace, DocumentModel& document, EditorCaretModel& caret, RunelCompiler& compiler,
              std::function<void(const RunelBridge::OutlineEntry&, bool focusEditor)> onSelect,
              OutlineLoader::Executor executor = {}, QWidget* parent = nullptr);

  void setActive(bool active);
  void setEditorFocused(bool focused);
  bool emphasized() const { return !editorFocused_; }

  OutlineModel& model() { return model_; }
  SidebarList* list() const { return list_; }
  // The placeholder's text, or empty while the list shows.
  QString placeholderText() const;

private:
  bool isRunelFile() const;
  void scheduleRecompute(bool debounced);
  void showEntries(QList<RunelBridge::OutlineEntry> entries);
  void refreshPlaceholder();
  void syncSelectionToCaret();
  void focusList();
  bool listShown() const;

  Workspace& workspace_;
  DocumentModel& document_;
  EditorCaretModel& caret_;
  OutlineModel model_;
  OutlineLoader loader_;
  bool active_ = false;
  bool editorFocused_ = false;
  QStackedLayout* stack_ = nullptr;
  QWidget* placeholder_ = nullptr;
  QLabel* placeholderLabel_ = nullptr;
  SidebarList* list_ = nullptr;
};
