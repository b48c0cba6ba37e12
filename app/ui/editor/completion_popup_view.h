// CompletionPopupView: the floating list of completion candidates under the caret, a child of the
// text view that never takes the focus. A rounded, shadowed panel: the list of rows (24 points
// each, 4 points free above them) with a card behind the selected row, and a strip of 30 points
// at the bottom with the selected candidate's description. The text view drives it with update,
// selectRow and commitSelection; one click on the list commits. Owns its list, model and
// delegate. Main thread.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/editor/services/completion_item.h"

class CompletionListModel;
class CompletionListView;
class CompletionRowDelegate;
class QListView;

// The popup's frame under the caret box `caret` (text coordinates, y down) inside `bounds`: up to
// 8 rows tall, moved left to stay 8 points inside the right edge (never left of x = 8), and above
// the line when it would come within 8 points of the bottom. None without a caret box.
std::optional<QRectF> completionPopupFrame(const std::optional<QRectF>& caret, qsizetype itemCount, double width,
                                           const QRectF& bounds);

class CompletionPopupView : public QWidget {
public:
  explicit CompletionPopupView(QWidget* parent = nullptr);
  ~CompletionPopupView() override;

  using QWidget::update;
  // Shows a new list, the first row selected; the scroll position stays.
  void update(const QList<CompletionItem>& items, const QString& prefix);
  // Selects a row inside the list and scrolls the least that shows it whole.
  void selectRow(int index);
  // Hands the selected candidate to onCommit; nothing without one.
  void commitSelection();

  std::function<void(const CompletionItem&)> onCommit;
  std::function<void()> onDismiss;

  int selectedIndex() const { return selectedIndex_; }
  const QList<CompletionItem>& items() const { return items_; }
  const QString& prefix() const { return prefix_; }
  // The width the popup wants for its longest label, 280 to 560.
  double currentWidth() const { return currentWidth_; }
  // What the strip shows: the selected candidate's description after its first " — ".
  const QString& detailText() const { return detailText_; }
  // The card behind the selected row, in the popup's coordinates; none while hidden.
  std::optional<QRectF> selectionCard() const;
  QListView* listView() const;
  // The list's vertical scroll position in points.
  int scrollOrigin() const;

  // The container, border and strip take the colours of the current appearance.
  void applyColors();
  QColor containerColor() const { return containerColor_; }
  QColor borderColor() const { return borderColor_; }
  QColor stripColor() const { return stripColor_; }

  // A click on the list: on a row it selects it; anywhere it commits.
  void tableClicked(int row);

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void recomputeWidth();
  void updateDetail();
  void updateSelectionCard();

  QList<CompletionItem> items_;
  QString prefix_;
  int selectedIndex_ = 0;
  double currentWidth_ = 280;
  QString detailText_;
  CompletionListModel* model_;
  CompletionRowDelegate* delegate_;
  CompletionListView* list_;
  QColor containerColor_;
  QColor borderColor_;
  QColor stripColor_;
};
