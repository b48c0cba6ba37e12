/*
 * Collects registered closures in `open_` while `level_` is above zero and files them as one step
 * when the count returns to zero. The flag `undoing_` decides which list receives that step, so
 * undo() and redo() share run(): it pops a step, replays it inside a fresh group, and closing the
 * group files the opposite step.
 */
#include "core/workspace/undo_manager.h"

#include <algorithm>
#include <utility>

UndoManager::UndoManager() = default;
UndoManager::~UndoManager() = default;

// While undoing, what the closures register is the redo of the step being undone.
QList<UndoManager::Step>& UndoManager::recording() { return undoing_ ? redoSteps_ : undoSteps_; }

void UndoManager::beginUndoGrouping() {
  if (level_++ == 0) open_ = Step{};
}

void UndoManager::endUndoGrouping() {
  if (level_ == 0) return;
  if (--level_ > 0) return;
  Step step = std::exchange(open_, Step{});
  if (step.actions.isEmpty()) return;
  // Only a fresh edit makes the redo steps obsolete; during redo() the remaining ones must survive
  // for the next redo.
  if (!undoing_ && !redoing_) redoSteps_.clear();
  recording().append(std::move(step));
}

void UndoManager::registerUndo(const void* target, std::function<void()> action) {
  if (level_ > 0) {
    open_.actions.append(Action{target, std::move(action)});
    return;
  }
  beginUndoGrouping();
  open_.actions.append(Action{target, std::move(action)});
  endUndoGrouping();
}

void UndoManager::removeAllActions(const void* target) {
  auto prune = [target](QList<Step>& steps) {
    for (Step& step : steps)
      step.actions.removeIf([target](const Action& action) { return action.target == target; });
    // A step shared by several targets stays with the others' actions; only one left empty goes,
    // so no undo does nothing.
    steps.removeIf([](const Step& step) { return step.actions.isEmpty(); });
  };
  prune(undoSteps_);
  prune(redoSteps_);
  open_.actions.removeIf([target](const Action& action) { return action.target == target; });
}

void UndoManager::removeAllActions() {
  undoSteps_.clear();
  redoSteps_.clear();
  open_.actions.clear();
}

void UndoManager::setActionName(const QString& name) {
  if (level_ > 0) {
    open_.name = name;
    return;
  }
  QList<Step>& steps = recording();
  if (!steps.isEmpty()) steps.last().name = name;
}

QString UndoManager::undoActionName() const { return undoSteps_.isEmpty() ? QString() : undoSteps_.last().name; }
QString UndoManager::redoActionName() const { return redoSteps_.isEmpty() ? QString() : redoSteps_.last().name; }

bool UndoManager::canUndo() const { return !undoSteps_.isEmpty() || (level_ == 1 && !open_.actions.isEmpty()); }
bool UndoManager::canRedo() const { return !redoSteps_.isEmpty(); }

// Runs the newest step of `from` inside one group, so everything its closures register becomes
// one opposite step carrying the same name.
void UndoManager::run(QList<Step>& from) {
  if (from.isEmpty()) return;
  // Taken off the list before its closures run, since what they register may change the history.
  Step step = from.takeLast();
  beginUndoGrouping();
  open_.name = step.name;
  for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) it->run();
  endUndoGrouping();
}

void UndoManager::undo() {
  if (level_ > 1 || undoing_ || redoing_) return;
  // Closed before `undoing_` is set, so the group lands in the undo list and is the very step
  // undone next.
  if (level_ == 1) endUndoGrouping();
  undoing_ = true;
  run(undoSteps_);
  undoing_ = false;
}

void UndoManager::redo() {
  if (level_ > 0 || undoing_ || redoing_) return;
  redoing_ = true;
  run(redoSteps_);
  redoing_ = false;
}
