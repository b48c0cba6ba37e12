// UndoManager: one document's undo and redo history, built from closures. Groups are opened and
// closed explicitly (nothing groups by event); nested groups join their outermost group, and a
// group that registered nothing leaves no step. Running a step's closures (last first) records
// what they register as the opposite step, so undo fills redo and redo fills undo; a new step
// made outside undo and redo empties the redo history. Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <functional>

class UndoManager {
public:
  UndoManager();
  ~UndoManager();
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  void beginUndoGrouping();
  // Closes the innermost open group; does nothing when none is open.
  void endUndoGrouping();
  int groupingLevel() const { return level_; }

  // Adds `action` to the open group, as the step of `target`. Outside any group the action is a
  // step of its own.
  void registerUndo(const void* target, std::function<void()> action);
  // Forgets every action registered for `target`, dropping steps that become empty.
  void removeAllActions(const void* target);
  void removeAllActions();

  // The name of the step being built (the open group, or the newest step when none is open).
  void setActionName(const QString& name);
  QString undoActionName() const;
  QString redoActionName() const;

  bool canUndo() const;
  bool canRedo() const;
  // Undoes the newest step. A group still open at the first level is closed first; deeper
  // nesting refuses, since the step is not complete.
  void undo();
  void redo();
  bool isUndoing() const { return undoing_; }
  bool isRedoing() const { return redoing_; }

  qsizetype undoCount() const { return undoSteps_.size(); }
  qsizetype redoCount() const { return redoSteps_.size(); }

private:
  struct Action {
    const void* target;
    std::function<void()> run;
  };
  struct Step {
    QList<Action> actions;
    QString name;
  };

  QList<Step>& recording();
  void run(QList<Step>& from);

  QList<Step> undoSteps_;
  QList<Step> redoSteps_;
  Step open_;
  int level_ = 0;
  bool undoing_ = false;
  bool redoing_ = false;
};
