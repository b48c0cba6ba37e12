// ProblemsView: the problems tab's panel: the settled diagnostics grouped by file, the active
// file's group first, each a collapsible header over one row per diagnostic, or "No problems."
// A click or an arrow onto a diagnostic previews it while the list keeps the keyboard; Return
// opens it in the editor. Collapsed groups and the selection survive tab switches and new
// results. Main thread.
#pragma once

#include <QWidget>
#include <functional>

#include "core/sidebar/problems_model.h"

class QStackedLayout;
class RunelCompiler;
class SidebarList;
class Workspace;

class ProblemsView : public QWidget {
  Q_OBJECT
public:
  ProblemsView(Workspace& workspace, RunelCompiler& compiler,
               std::function<void(const QUrl&, TextRange, EditorJumpKind)> onReveal, QWidget* parent = nullptr);

  void setActive(bool active);
  void setEditorFocused(bool focused);
  // The selected row is drawn with the accent and white ink.
  bool isHighlighted(int row) const;

  ProblemsModel& model() { return model_; }
  SidebarList* list() const { return list_; }
  bool showsEmptyState() const;

private:
  void refresh();
  void focusList(bool later);

  Workspace& workspace_;
  RunelCompiler& compiler_;
  ProblemsModel model_;
  bool active_ = false;
  bool editorFocused_ = false;
  QStackedLayout* stack_ = nullptr;
  QWidget* emptyState_ = nullptr;
  SidebarList* list_ = nullptr;
};
