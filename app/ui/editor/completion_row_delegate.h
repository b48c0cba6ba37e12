// CompletionRowDelegate: draws one candidate of the completion list in a row of 24 points: the
// kind's badge (a white letter on a rounded square of the kind's colour), then the label in the
// monospaced system font with the typed characters in bold. A path wider than its room shows its
// end, anything else its start. Reads the rows from the list's model; main thread.
#pragma once

#include <QList>
#include <QStyledItemDelegate>
#include <functional>

#include "core/editor/services/completion_item.h"
#include "core/editor/services/named_colors.h"
#include "core/editor/text_range.h"

class QFont;

// The badge of a kind: its letter and its colour.
struct CompletionBadge {
  QString letter;
  NamedColor color;
};
CompletionBadge completionBadge(CompletionItem::Kind kind);

// The UTF-16 ranges of `label` drawn bold for the typed `prefix`: its first units when the label
// starts with the prefix (case ignored), else the characters a greedy walk matches one after the
// other; none for an empty prefix.
QList<TextRange> completionMatchRanges(const QString& label, const QString& prefix);

// The popup's fonts, sized in points (device-independent pixels).
QFont completionLabelFont(bool bold);
QFont completionBadgeFont();
QFont completionDetailFont();

// Where the label's text starts in a row of `rowWidth`: 33, or further left for a path wider than
// the room, so that its end shows.
double completionLabelX(const CompletionItem& item, double textWidth, double rowWidth);

class CompletionRowDelegate : public QStyledItemDelegate {
public:
  // `row` hands out the candidate of a row and the typed prefix; null when there is none.
  using RowSource = std::function<const CompletionItem*(int row)>;
  CompletionRowDelegate(RowSource row, std::function<QString()> prefix, QObject* parent = nullptr);

  // The rows' width: the popup's width less 4.
  void setRowWidth(double width) { rowWidth_ = width; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  RowSource row_;
  std::function<QString()> prefix_;
  double rowWidth_ = 276;
};
