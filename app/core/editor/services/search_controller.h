// VorelSearchController: the model of a project window's find and replace bar. The bar binds its
// properties; the editor fills the closures (searching, moving, replacing) and reports the count
// and position back. It holds no matches itself. Main thread; one per window, for its lifetime.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class VorelSearchController : public QObject {
  Q_OBJECT
public:
  explicit VorelSearchController(QObject* parent = nullptr);

  const QString& query() const { return query_; }
  // A different query is handed to applyQuery.
  void setQuery(const QString& query);
  const QString& replacement() const { return replacement_; }
  void setReplacement(const QString& replacement);
  int matchCount() const { return matchCount_; }
  // Counted from 1; 0 when there is no current match.
  int currentMatch() const { return currentMatch_; }
  // What the editor reports, a main-loop turn late: a count and a current index (-1: none).
  void setMatchState(int currentIndex, int count);
  bool isVisible() const { return visible_; }
  bool showReplace() const { return showReplace_; }
  void setShowReplace(bool on);
  // Raised to ask the bar to focus its query field with the text selected.
  int focusAndSelectAllTick() const { return focusTick_; }

  // Ctrl+F: shows the bar, or refocuses it, and searches again.
  void show();
  // Closing the bar: the editor selects the current match, then the query empties.
  void hide();
  // A new file: the bar closes and the highlights go, the editor's selection stays.
  void dismiss();

  // Set by the code view; each does nothing once its editor is gone.
  std::function<void(const QString&)> applyQuery;
  std::function<void()> goToNext;
  std::function<void()> goToPrevious;
  std::function<void(const QString&)> doReplaceCurrent;
  std::function<void(const QString&)> doReplaceAll;
  std::function<void()> doShow;
  std::function<void()> doHide;

Q_SIGNALS:
  void queryChanged();
  void replacementChanged();
  void matchCountChanged();
  void currentMatchChanged();
  void visibleChanged();
  void showReplaceChanged();
  void focusAndSelectAllTickChanged();

private:
  void setVisible(bool visible);

  QString query_;
  QString replacement_;
  int matchCount_ = 0;
  int currentMatch_ = 0;
  bool visible_ = false;
  bool showReplace_ = false;
  int focusTick_ = 0;
};
