/*
 * Holds the find bar's state and passes changes both ways: setters signal the bar when a value
 * differs, and closures carry the query and the show and hide requests to the editor. Each closure
 * is tested before its call, as it may be unset.
 */
#include "core/editor/services/search_controller.h"

VorelSearchController::VorelSearchController(QObject* parent) : QObject(parent) {}

void VorelSearchController::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  Q_EMIT queryChanged();
  if (applyQuery) applyQuery(query_);
}

void VorelSearchController::setReplacement(const QString& replacement) {
  if (replacement == replacement_) return;
  replacement_ = replacement;
  Q_EMIT replacementChanged();
}

void VorelSearchController::setMatchState(int currentIndex, int count) {
  // The index from 0 becomes a position from 1: -1 gives 0, 0 gives 1.
  const int current = currentIndex < 0 ? 0 : currentIndex + 1;
  if (count != matchCount_) {
    matchCount_ = count;
    Q_EMIT matchCountChanged();
  }
  if (current != currentMatch_) {
    currentMatch_ = current;
    Q_EMIT currentMatchChanged();
  }
}

void VorelSearchController::setShowReplace(bool on) {
  if (on == showReplace_) return;
  showReplace_ = on;
  Q_EMIT showReplaceChanged();
}

void VorelSearchController::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Q_EMIT visibleChanged();
}

void VorelSearchController::show() {
  if (visible_) {
    ++focusTick_;
    Q_EMIT focusAndSelectAllTickChanged();
  } else {
    setVisible(true);
  }
  if (doShow) doShow();
  if (applyQuery) applyQuery(query_);
}

void VorelSearchController::hide() {
  setVisible(false);
  setShowReplace(false);
  if (doHide) doHide();
  setQuery(QString());
}

void VorelSearchController::dismiss() {
  if (!visible_ && query_.isEmpty()) return;
  setVisible(false);
  setShowReplace(false);
  if (!query_.isEmpty()) {
    // Cleared directly, not through setQuery(), so that applyQuery runs once, below; it also runs
    // when the query was already empty.
    query_.clear();
    Q_EMIT queryChanged();
  }
  if (applyQuery) applyQuery(QString());
}
