/*
 * Shows completion candidates in a scrolling list above a strip with the selected one's detail,
 * and works out where the panel goes beside the caret. update replaces the candidates and starts
 * again at row 0; selectRow and tableClicked then move selectedIndex_, and this index, not the
 * list's current row, decides what is committed. After each such change updateDetail and
 * updateSelectionCard bring the strip and the card into step. The list model and the delegate read
 * items_ in place, so replacing it has to be followed by a model reset.
 */
#include "ui/editor/completion_popup_view.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <cmath>

#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/editor/completion_colors.h"
#include "ui/editor/completion_row_delegate.h"

namespace {

// The panel's height, the scrolling in selectRow and the card's position are all computed from
// this, so the delegate's rows have to be exactly as tall.
constexpr int completionRowHeight = 24;
constexpr double completionStripHeight = 30;
// Rows start this far below the panel's top edge.
constexpr int completionListTop = 4;

// What a user counts as the characters of a label; ASCII needs no boundary search.
qsizetype completionCharacterCount(const QString& label) {
  // A carriage return counts as not plain because, followed by a line feed, it forms one character
  // with it. Other text can also have fewer characters than code units: an "e" with a combining
  // accent has size 2 and counts as 1.
  bool plain = true;
  for (QChar c : label) plain = plain && c.unicode() < 0x80 && c != u'\r';
  if (plain) return label.size();
  qsizetype count = 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, label);
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

}  // namespace

// The rows of the list: the popup's candidates, read through their labels.
class CompletionListModel : public QAbstractListModel {
public:
  explicit CompletionListModel(const QList<CompletionItem>& items, QObject* parent)
      : QAbstractListModel(parent), items_(items) {}
  // Called once the popup has already replaced its items; it only tells the view to read
  // everything again.
  void reset() {
    beginResetModel();
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(items_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return items_[index.row()].label;
    return {};
  }

private:
  // A reference to the popup's own list, not a copy.
  const QList<CompletionItem>& items_;
};

// The list: never takes the focus, paints the selection card under its rows and reports clicks,
// which alone decide what is selected.
class CompletionListView : public QListView {
public:
  explicit CompletionListView(CompletionPopupView* popup) : QListView(popup), popup_(popup) {
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden, but its value is still the scroll position that the popup reads and sets.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // Selecting a row scrolls only as selectRow decides.
    setAutoScroll(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
  }

  // In viewport coordinates, so it has to be computed again after each scroll; empty when no row
  // is selected.
  std::optional<QRectF> card;
  QColor cardColor;

protected:
  void focusInEvent(QFocusEvent*) override {}
  // Presses, moves and double clicks stop here without reaching QListView, so its own mouse
  // selection never starts; a click counts on release.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    // A release off the rows passes -1, which leaves the selection as it is and commits it.
    popup_->tableClicked(index.isValid() ? index.row() : -1);
  }
  void paintEvent(QPaintEvent* event) override {
    // Painted before the base class draws the rows, so that their text lies on top of the card.
    if (card) {
      QPainter painter(viewport());
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      // A soft shadow a little below the card: black at 0.3 in all, spread over 8 points.
      for (int step = 4; step >= 1; --step) {
        QPainterPath shadow;
        // The layers reach 8, 6, 4 and 2 points beyond the card, each with alpha 19 of 255; they
        // overlap more towards the card, which makes the shadow darker there.
        const double grow = step * 2.0;
        shadow.addRoundedRect(card->adjusted(-grow, -grow, grow, grow).translated(0, 2), 5 + grow, 5 + grow);
        painter.fillPath(shadow, QColor(0, 0, 0, int(255 * 0.3 / 4)));
      }
      QPainterPath path;
      path.addRoundedRect(*card, 5, 5);
      painter.fillPath(path, cardColor);
    }
    QListView::paintEvent(event);
  }

private:
  CompletionPopupView* popup_;
};

std::optional<QRectF> completionPopupFrame(const std::optional<QRectF>& caret, qsizetype itemCount, double width,
                                           const QRectF& bounds) {
  if (!caret) return std::nullopt;
  // Between one and eight rows plus 35 for the rest: no items give 59, three give 107 and twenty
  // give 227.
  const double height = double(std::min<qsizetype>(std::max<qsizetype>(itemCount, 1), 8)) * completionRowHeight + 35;
  double x = caret->left();
  double y = caret->bottom() + 2;
  // With bounds ending at 800, a panel 280 wide at x 600 would end at 880, so it moves left to
  // 512. It is not moved further left than 8.
  if (x + width > bounds.right() - 8) x = std::max(bounds.right() - width - 8, 8.0);
  // Too low, it goes above the caret. With bounds ending at 800, a caret from 700 to 716 and a
  // height of 107, y would be 718 and the end 825; y becomes 591 and the panel ends 2 above the
  // caret.
  if (y + height > bounds.bottom() - 8) y = caret->top() - height - 2;
  return QRectF(x, y, width, height);
}

CompletionPopupView::CompletionPopupView(QWidget* parent)
    : QWidget(parent), model_(new CompletionListModel(items_, this)) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  // The pointer handed out leads into items_ and holds only until the next update; a row out of
  // range gives null.
  delegate_ = new CompletionRowDelegate(
      [this](int row) { return row >= 0 && row < items_.size() ? &items_[row] : nullptr; },
      [this] { return prefix_; }, this);
  list_ = new CompletionListView(this);
  list_->setModel(model_);
  list_->setItemDelegate(delegate_);
  // The card is painted at a fixed place in the viewport, so it has to be moved whenever the rows
  // scroll.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateSelectionCard(); });

  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, int(255 * 0.35)));
  shadow->setOffset(0, 6);
  shadow->setBlurRadius(24);
  setGraphicsEffect(shadow);
  applyColors();
}

CompletionPopupView::~CompletionPopupView() = default;

QListView* CompletionPopupView::listView() const { return list_; }

int CompletionPopupView::scrollOrigin() const { return list_->verticalScrollBar()->value(); }

std::optional<QRectF> CompletionPopupView::selectionCard() const {
  if (!list_->card) return std::nullopt;
  // From the list's coordinates to the panel's, which puts it 4 points lower.
  return list_->card->translated(list_->geometry().topLeft());
}

// Hides QWidget::update, which is why repaints in this class use the qualified name. The items are
// replaced first, since the width, the reset and the detail are all taken from them. An empty list
// leaves index 0, which the range checks treat as no selection.
void CompletionPopupView::update(const QList<CompletionItem>& items, const QString& prefix) {
  items_ = items;
  prefix_ = prefix;
  selectedIndex_ = 0;
  recomputeWidth();
  delegate_->setRowWidth(currentWidth_ - 4);
  model_->reset();
  if (!items_.isEmpty()) list_->setCurrentIndex(model_->index(0));
  updateDetail();
  updateSelectionCard();
  QWidget::update();
}

// Only the label with the most characters is measured, the first one on a tie, so long lists need
// a single font measurement.
void CompletionPopupView::recomputeWidth() {
  const CompletionItem* longest = nullptr;
  qsizetype most = -1;
  for (const CompletionItem& item : items_) {
    const qsizetype count = completionCharacterCount(item.label);
    if (count > most) {
      most = count;
      longest = &item;
    }
  }
  const QString label = longest ? longest->label : QString();
  const QFontMetricsF metrics(completionLabelFont(false));
  // Advances are never negative, so a start already wider than the cap decides for the whole.
  double w = metrics.horizontalAdvance(label.left(1000));
  if (w <= 513 && label.size() > 1000) w = metrics.horizontalAdvance(label);
  // A label of 300 gives 347, one of 200 gives 247 and is raised to 280. From 513 on the sum
  // reaches the cap of 560, hence the test above.
  currentWidth_ = std::min(std::max(std::ceil(w) + 33 + 14, 280.0), 560.0);
}

void CompletionPopupView::selectRow(int index) {
  selectedIndex_ = index;
  if (index >= 0 && index < items_.size()) list_->setCurrentIndex(model_->index(index));
  QScrollBar* bar = list_->verticalScrollBar();
  const int top = index * completionRowHeight;
  const int bottom = top + completionRowHeight;
  const int visibleTop = bar->value();
  const int visibleHeight = list_->viewport()->height();
  // Scrolls only as far as the row needs. With 192 points visible from 0, row 8 spans 192 to 216
  // and the origin becomes 24; a row already in full view moves nothing.
  int origin = visibleTop;
  if (top < visibleTop)
    origin = top;
  else if (bottom > visibleTop + visibleHeight)
    origin = bottom - visibleHeight;
  if (std::abs(origin - visibleTop) > 0) bar->setValue(origin);
  updateDetail();
  updateSelectionCard();
}

void CompletionPopupView::commitSelection() {
  if (selectedIndex_ < 0 || selectedIndex_ >= items_.size() || !onCommit) return;
  // The callback may end the popup; it gets its own copy of the candidate.
  const CompletionItem item = items_[selectedIndex_];
  onCommit(item);
}

// A click on another row selects it and then commits; on the selected row it just commits.
void CompletionPopupView::tableClicked(int row) {
  if (row >= 0 && row < items_.size() && row != selectedIndex_) {
    selectedIndex_ = row;
    list_->setCurrentIndex(model_->index(row));
    updateDetail();
    updateSelectionCard();
  }
  commitSelection();
}

void CompletionPopupView::updateDetail() {
  detailText_.clear();
  if (selectedIndex_ >= 0 && selectedIndex_ < items_.size()) {
    const QString& detail = items_[selectedIndex_].detail;
    static const QString separator = QStringLiteral(" \u2014 ");
    const qsizetype at = detail.indexOf(separator);
    // Keeps what follows the first separator: "list — Sorts it" shows "Sorts it". Without a
    // separator the whole detail is shown.
    detailText_ = at < 0 ? detail : detail.mid(at + separator.size());
  }
  QWidget::update(0, height() - int(completionStripHeight), width(), int(completionStripHeight));
}

void CompletionPopupView::updateSelectionCard() {
  if (selectedIndex_ < 0 || selectedIndex_ >= items_.size()) {
    list_->card.reset();
  } else {
    // Row 5 with the list scrolled by 48 starts at 120 - 48 = 72, and the inset card runs from 74
    // to 94.
    const double y = double(selectedIndex_) * completionRowHeight - list_->verticalScrollBar()->value();
    list_->card = QRectF(0, y, list_->width(), completionRowHeight).adjusted(6, 2, -6, -2);
    list_->cardColor = toQColor(CompletionColors::card(), Appearance::isDark());
  }
  list_->viewport()->update();
}

void CompletionPopupView::applyColors() {
  const bool dark = Appearance::isDark();
  containerColor_ = toQColor(CompletionColors::background(), dark);
  borderColor_ = toQColor(CompletionColors::border(), dark);
  stripColor_ = toQColor(CompletionColors::detailStrip(), dark);
  QWidget::update();
}

bool CompletionPopupView::event(QEvent* event) {
  // The panel's colours are kept resolved for light or dark, so a palette change has to resolve
  // them again.
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) applyColors();
  return QWidget::event(event);
}

void CompletionPopupView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  // The 35 is 4 above the rows, 1 for the separator line and 30 for the strip. A panel 107 high
  // leaves 72, exactly three rows.
  list_->setGeometry(0, completionListTop, w, std::max(0, h - 35));
  updateSelectionCard();
}

void CompletionPopupView::mousePressEvent(QMouseEvent* event) {
  // A press on the strip or the margins stays in the popup, off the text below it.
  event->accept();
}

void CompletionPopupView::paintEvent(QPaintEvent*) {
  const bool dark = Appearance::isDark();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  QPainterPath container;
  container.addRoundedRect(bounds, 12, 12);
  painter.fillPath(container, containerColor_);
  painter.save();
  // Cuts the strip's square lower corners to the panel's rounding; the clip is lifted before the
  // detail and the border are drawn.
  painter.setClipPath(container);
  const double stripTop = bounds.height() - completionStripHeight;
  painter.fillRect(QRectF(0, stripTop, bounds.width(), completionStripHeight), stripColor_);
  painter.fillRect(QRectF(0, stripTop - 1, bounds.width(), 1), toQColor(namedColor(NamedColor::separator), dark));
  painter.restore();

  if (!detailText_.isEmpty()) {
    const QFont font = completionDetailFont();
    const QFontMetricsF metrics(font);
    const double h = std::ceil(metrics.height());
    const QRectF box(12, stripTop + (completionStripHeight - h) * 0.5, bounds.width() - 24, h);
    painter.setFont(font);
    painter.setPen(toQColor(namedColor(NamedColor::secondaryLabel), dark));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(detailText_, Qt::ElideRight, box.width()));
  }

  QPainterPath edge;
  // Inset by half the pen's width, so the whole line falls inside the widget; the radius shrinks
  // by the same half to follow the panel's corner.
  edge.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
  painter.strokePath(edge, QPen(borderColor_, 1));
}
