// FindBar: the find and replace bar over a file's editor. It edits the search controller's query
// and replacement and calls the closures the editor installed; it shows itself while the
// controller says the bar is visible, and while it shows it turns Shift+Return in any text field
// of the active window into "previous match". Main thread.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVariantAnimation;
class VorelSearchController;

class FindBar : public QWidget {
  Q_OBJECT
public:
  static constexpr int slideMs = 220;

  explicit FindBar(VorelSearchController& search, QWidget* parent = nullptr);
  ~FindBar() override;

  // What the match text reads: "2 of 3", "No matches", or nothing for an empty query.
  static QString matchText(int current, int count, const QString& query);

  QLineEdit* findField() const { return findField_; }
  QLineEdit* replaceField() const { return replaceField_; }
  QLabel* matchLabel() const { return matchLabel_; }
  QToolButton* disclosureButton() const { return disclosure_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QToolButton* closeButton() const { return close_; }
  QPushButton* replaceButton() const { return replace_; }
  QPushButton* replaceAllButton() const { return replaceAll_; }
  QWidget* replaceRow() const { return replaceRow_; }
  // The Shift+Return filter is in place.
  bool monitoring() const { return monitoring_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void visibilityDidChange();
  void slide(bool in);
  void setMonitoring(bool on);
  void focusAndSelect();
  void refreshMatches();
  void refreshReplaceRow();
  void refreshIcons();

  VorelSearchController& search_;
  QLineEdit* findField_ = nullptr;
  QLineEdit* replaceField_ = nullptr;
  QLabel* matchLabel_ = nullptr;
  QToolButton* disclosure_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QToolButton* close_ = nullptr;
  QPushButton* replace_ = nullptr;
  QPushButton* replaceAll_ = nullptr;
  QWidget* replaceRow_ = nullptr;
  QLabel* magnifier_ = nullptr;
  QLabel* replaceSymbol_ = nullptr;
  QVariantAnimation* animation_ = nullptr;
  bool monitoring_ = false;
};
