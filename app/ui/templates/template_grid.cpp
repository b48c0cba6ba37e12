/*
 * Places each card from its index, the column count and the scroll bar's value. cardRect is the
 * shared source of positions: painting, hit tests, tooltips, thumbnail geometry and scrolling to a
 * card go through it. New cards or a new size run relayout, which sets the scroll range before
 * syncThumbnails places the child views; scrolling runs only the sync and a repaint. Clicks and
 * arrow keys are turned into signals with a card id or a direction, and the selection changes only
 * when the owner sets it.
 */
#include "ui/templates/template_grid.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>
#include <cmath>

#include "core/editor/services/named_colors.h"
#include "render/editor/appearance.h"
#include "render/editor/qt_color.h"
#include "ui/symbols/symbol_catalog.h"
#include "ui/templates/template_thumbnail.h"

namespace {

// Looks the colour up on each call, so a switch between light and dark shows at the next paint.
// The alpha scales the colour's own: 0.5 on a half-transparent colour gives 0.25.
QColor gridColor(NamedColor name, double alpha = 1) {
  QColor colour = toQColor(namedColor(name), Appearance::isDark());
  colour.setAlphaF(float(colour.alphaF() * alpha));
  return colour;
}

QFont gridFont(int pixels, QFont::Weight weight = QFont::Normal) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

QFont cardTitleFont() { return gridFont(13, QFont::DemiBold); }
QFont cardCaptionFont() { return gridFont(11); }

// Up to two wrapped lines, the second elided when more follows.
void drawTwoLines(QPainter& painter, const QRectF& box, const QString& text, const QFont& font) {
  // The layout serves only to find where lines break; the drawing uses the text itself. A second
  // line that cannot hold the rest is drawn from its start to the end of the text, elided to the
  // box width. Text that fits on one line ends the loop when the next createLine is invalid.
  QTextLayout layout(text, font);
  painter.setFont(font);
  layout.beginLayout();
  const QFontMetricsF metrics(font);
  double y = box.top();
  for (int line = 0; line < 2; ++line) {
    QTextLine row = layout.createLine();
    if (!row.isValid()) break;
    row.setLineWidth(box.width());
    if (line == 1 && row.textStart() + row.textLength() < text.size()) {
      const QString rest = metrics.elidedText(text.mid(row.textStart()), Qt::ElideRight, box.width());
      painter.drawText(QPointF(box.left(), y + metrics.ascent()), rest);
      break;
    }
    painter.drawText(QPointF(box.left(), y + metrics.ascent()), text.mid(row.textStart(), row.textLength()).trimmed());
    y += metrics.lineSpacing();
  }
  layout.endLayout();
}

// The blank card's white page, 1 : √2, fitted into the padded preview with its shadow and rim.
void drawBlankPage(QPainter& painter, const QRectF& space) {
  const double ratio = 0.7071135624381276;
  QSizeF page(space.height() * ratio, space.height());
  // The page fills the height unless that makes it too wide. A space 202 high wants a page about
  // 143 wide; if only 100 is there, the width rules and the height becomes about 141.
  if (page.width() > space.width()) page = QSizeF(space.width(), space.width() / ratio);
  const QRectF rect(space.center().x() - page.width() / 2, space.center().y() - page.height() / 2, page.width(),
                    page.height());
  painter.setPen(Qt::NoPen);
  // A blur made of four stacked shapes, the widest and faintest first. Alpha runs 6, 12, 19, 25
  // from ring 4 to ring 1, and since the shapes overlap, the shadow darkens toward the page.
  for (int ring = 4; ring >= 1; --ring) {
    QPainterPath shadow;
    shadow.addRoundedRect(rect.translated(0, 2).adjusted(-ring, -ring, ring, ring), 3 + ring, 3 + ring);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.25 / 4.0 * (5 - ring) / 2.5)));
    painter.drawPath(shadow);
  }
  QPainterPath path;
  path.addRoundedRect(rect, 3, 3);
  painter.setBrush(Qt::white);
  painter.drawPath(path);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(0, 0, 0, int(255 * 0.08)), 1));
  painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
}

}  // namespace

TemplateGrid::TemplateGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalScrollBar()->setSingleStep(20);
  viewport()->setAutoFillBackground(false);
}

// Views of cards that stay in view with the same id and thumbnail URL are kept, so a new filter
// does not rebuild them.
void TemplateGrid::setCards(QList<GridCard> cards, const QString& selection) {
  cards_ = std::move(cards);
  selection_ = selection;
  relayout();
}

void TemplateGrid::setSearch(const QString& search) {
  if (search_ == search) return;
  search_ = search;
  viewport()->update();
}

QString TemplateGrid::emptyText() const {
  return QStringLiteral("No templates match \u201C") + search_ + QStringLiteral("\u201D");
}

void TemplateGrid::setSelection(const QString& selection) {
  if (selection_ == selection) return;
  selection_ = selection;
  viewport()->update();
}

// Counts from the widget's full width, not the viewport's, so a scroll bar that takes room narrows
// the columns but does not change their number and reflow the rows.
int TemplateGrid::columns() const { return PickerLogic::columnCount(width()); }

// Shares out what the padding and the gaps leave: a viewport 800 wide with 3 columns gives (800 -
// 40 - 36) / 3, about 241.3. The floor of 10 keeps the width positive in a very narrow viewport.
double TemplateGrid::columnWidth() const {
  const int n = columns();
  return std::max(10.0, (viewport()->width() - 2.0 * padding - double(columnSpacing) * (n - 1)) / n);
}

// Reserves one title line and two caption lines whatever the text, so all rows have one height and
// a row can be found by division.
int TemplateGrid::cardHeight() const {
  const int title = QFontMetrics(cardTitleFont()).height();
  const int caption = QFontMetrics(cardCaptionFont()).lineSpacing();
  return previewHeight + 8 + title + 2 + 2 * caption;
}

// Rows fill from left to right: with 3 columns, index 7 is row 2, column 1. The scroll value is
// subtracted, so a card above the view has a negative top.
QRect TemplateGrid::cardRect(int index) const {
  if (index < 0 || index >= cards_.size()) return {};
  const int n = columns();
  const double w = columnWidth();
  const int row = index / n, column = index % n;
  const double x = padding + column * (w + columnSpacing);
  const int y = padding + row * (cardHeight() + rowSpacing) - verticalScrollBar()->value();
  return QRectF(x, y, w, cardHeight()).toRect();
}

QRect TemplateGrid::previewRect(int index) const {
  const QRect card = cardRect(index);
  return card.isEmpty() ? QRect() : QRect(card.left(), card.top(), card.width(), previewHeight);
}

// Division gives the one row that can hold the point, and only its cards are tested. The test
// against cardRect is what rejects the gaps and the side padding.
int TemplateGrid::cardAt(const QPoint& pos) const {
  if (cards_.isEmpty()) return -1;
  const int n = columns();
  const int y = pos.y() + verticalScrollBar()->value() - padding;
  if (y < 0) return -1;
  const int row = y / (cardHeight() + rowSpacing);
  const int firstIndex = row * n;
  for (int i = firstIndex; i < std::min<int>(firstIndex + n, cards_.size()); ++i)
    if (cardRect(i).contains(pos)) return i;
  return -1;
}

// Rows are rounded up: 7 cards in 3 columns give (7 + 2) / 3 = 3. No cards means no content and so
// no scrolling.
void TemplateGrid::relayout() {
  const int rows = (int(cards_.size()) + columns() - 1) / columns();
  const int content = cards_.isEmpty() ? 0 : 2 * padding + rows * cardHeight() + (rows - 1) * rowSpacing;
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
  // Must follow the range: a smaller range can pull the scroll value back, and the sync reads that
  // value.
  syncThumbnails();
  viewport()->update();
}

// Moves each view still wanted from thumbnails_ to kept; what remains belongs to cards out of view
// or gone and is deleted. The hash is keyed by card id, so ids must be unique.
void TemplateGrid::syncThumbnails() {
  // Only the rows in view hold thumbnail views; the rest are let go, as a lazy grid does.
  QHash<QString, TemplateThumbnail*> kept;
  if (!cards_.isEmpty()) {
    const int n = columns();
    const int span = cardHeight() + rowSpacing;
    const int top = verticalScrollBar()->value() - padding;
    // With a span of 300, a scroll value of 650 and a viewport 500 high, top is 630, which gives
    // rows 2 to 3 (1130 / 300). Scrolled fully up, top is negative and the clamp holds the first
    // row at 0.
    const int firstRow = std::max(0, top / span);
    const int lastRow = (top + viewport()->height()) / span;
    for (int i = firstRow * n; i < std::min<int>((lastRow + 1) * n, cards_.size()); ++i) {
      const GridCard& card = cards_[i];
      if (card.blank) continue;
      TemplateThumbnail* view = thumbnails_.take(card.id);
      // A view made for another URL is replaced, not reused, even when the card id is the same.
      if (view && view->url() != card.thumbnail) {
        delete view;
        view = nullptr;
      }
      if (!view) view = new TemplateThumbnail(card.thumbnail, viewport());
      // Kept views are placed again too, since scrolling and resizing both move them.
      view->setGeometry(previewRect(i).adjusted(previewInset, previewInset, -previewInset, -previewInset));
      view->show();
      kept.insert(card.id, view);
    }
  }
  qDeleteAll(thumbnails_);
  thumbnails_ = std::move(kept);
}

QList<TemplateThumbnail*> TemplateGrid::thumbnails() const { return thumbnails_.values(); }

// An id that is not among the cards does nothing. A card whose bottom is 549 in a viewport 500
// high moves the bar by 549 + 1 - 500 = 50; the 1 is there because QRect's bottom is the last
// pixel inside.
void TemplateGrid::ensureVisible(const QString& id) {
  int index = -1;
  for (int i = 0; i < cards_.size(); ++i)
    if (cards_[i].id == id) index = i;
  if (index < 0) return;
  const QRect card = cardRect(index);
  QScrollBar* bar = verticalScrollBar();
  if (card.top() < 0) bar->setValue(bar->value() + card.top());
  else if (card.bottom() >= viewport()->height()) bar->setValue(bar->value() + card.bottom() + 1 - viewport()->height());
}

void TemplateGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  relayout();
}

// The deltas are not needed: positions come from the scroll value, which is already updated here.
void TemplateGrid::scrollContentsBy(int, int) {
  syncThumbnails();
  viewport()->update();
}

void TemplateGrid::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is let through because macOS sets it on arrow keys.
  if (event->modifiers() & ~Qt::KeypadModifier) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Up: Q_EMIT arrowPressed(PickerLogic::Direction::up); break;
    case Qt::Key_Down: Q_EMIT arrowPressed(PickerLogic::Direction::down); break;
    case Qt::Key_Left: Q_EMIT arrowPressed(PickerLogic::Direction::left); break;
    case Qt::Key_Right: Q_EMIT arrowPressed(PickerLogic::Direction::right); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void TemplateGrid::mousePressEvent(QMouseEvent* event) {
  const int index = event->button() == Qt::LeftButton ? cardAt(event->position().toPoint()) : -1;
  if (index < 0) {
    // Empty space: the window's background, which moves it.
    event->ignore();
    return;
  }
  Q_EMIT cardClicked(cards_[index].id);
}

void TemplateGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const int index = event->button() == Qt::LeftButton ? cardAt(event->position().toPoint()) : -1;
  if (index < 0) {
    event->ignore();
    return;
  }
  // The click goes first, so the owner can select the card before the activation acts on the
  // selection.
  Q_EMIT cardClicked(cards_[index].id);
  Q_EMIT cardActivated(cards_[index].id);
}

bool TemplateGrid::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = cardAt(help->pos());
    if (index >= 0 && !cards_[index].blank && !cards_[index].tooltip.isEmpty())
      QToolTip::showText(help->globalPos(), cards_[index].tooltip, viewport(), cardRect(index));
    else
      QToolTip::hideText();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void TemplateGrid::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), gridColor(NamedColor::windowBackground));
  painter.setRenderHint(QPainter::Antialiasing);
  if (cards_.isEmpty()) {
    // The empty state: the glass over the search quoted as typed, 120 below the top.
    const QImage glass =
        SymbolCatalog::image(u"magnifyingglass", gridColor(NamedColor::tertiaryLabel), 28, devicePixelRatioF());
    const QSizeF drawn = QSizeF(glass.size()) / glass.devicePixelRatio();
    painter.drawImage(QRectF((viewport()->width() - drawn.width()) / 2, 120, drawn.width(), drawn.height()), glass);
    painter.setPen(gridColor(NamedColor::secondaryLabel));
    painter.setFont(gridFont(13));
    painter.drawText(QRectF(0, 120 + drawn.height() + 6, viewport()->width(), 40), Qt::AlignHCenter | Qt::AlignTop,
                     emptyText());
    return;
  }
  const QColor primary = gridColor(NamedColor::label);
  for (int i = 0; i < cards_.size(); ++i) {
    const QRect card = cardRect(i);
    if (card.bottom() < event->rect().top()) continue;
    // Card tops never decrease with the index, so the first card below the dirty area ends the
    // work.
    if (card.top() > event->rect().bottom()) break;
    const GridCard& item = cards_[i];
    const QRectF preview = previewRect(i);
    QPainterPath box;
    box.addRoundedRect(preview, 10, 10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gridColor(NamedColor::label, 0.045));
    painter.drawPath(box);
    if (item.blank) drawBlankPage(painter, preview.adjusted(previewInset, previewInset, -previewInset, -previewInset));
    // The border inside the box: the accent for the selection.
    const bool selected = item.id == selection_;
    const double line = selected ? 2.5 : 1;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(selected ? gridColor(NamedColor::controlAccent) : gridColor(NamedColor::separator, 0.5), line));
    // A stroke is centred on its path, so the path moves in by half the line to keep it inside the
    // box: a line of 2.5 gives an inset of 1.25 and a corner radius of 8.75.
    const double inset = line / 2;
    painter.drawRoundedRect(preview.adjusted(inset, inset, -inset, -inset), 10 - inset, 10 - inset);

    const QFont title = cardTitleFont();
    const QFontMetricsF titleMetrics(title);
    const double textLeft = card.left() + 2, textWidth = card.width() - 4;
    double y = preview.bottom() + 1 + 8;
    painter.setFont(title);
    painter.setPen(primary);
    painter.drawText(QPointF(textLeft, y + titleMetrics.ascent()),
                     titleMetrics.elidedText(item.title, Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 2;
    painter.setPen(gridColor(NamedColor::secondaryLabel));
    drawTwoLines(painter, QRectF(textLeft, y, textWidth, 2 * QFontMetricsF(cardCaptionFont()).lineSpacing()),
                 item.subtitle, cardCaptionFont());
  }
}
