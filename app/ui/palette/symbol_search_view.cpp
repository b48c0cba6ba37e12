/*
 * Finds symbols by typed text or by a drawn shape and reports the name of the one clicked. Text
 * runs from the search field through the filter into one list model; strokes run from the canvas
 * into the view, on to the recogniser, and its candidates into a second model. Both grids share a
 * delegate and send their hover reports to one hover model, whose change signal moves a single
 * tooltip. Each mode has a refresh function that picks between grid and message, and it must run
 * after the state it reads has been updated.
 */
#include "ui/palette/symbol_search_view.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/palette/symbol_filter.h"
#include "core/palette/symbol_hover.h"
#include "core/palette/symbol_list_model.h"
#include "render/palette/doodlex_symbol_recognizer.h"
#include "ui/palette/drawing_canvas_view.h"
#include "ui/palette/palette_style.h"
#include "ui/sidebar/rounded_panel.h"
#include "ui/symbols/symbol_catalog.h"

namespace {

constexpr int kCell = 44;
// The least width of a column, not of the painted square: a 44 wide cell stands in a column of 46
// or more.
constexpr int kCellMinimum = 46;
constexpr int kGridSpacing = 6;

RunelBridge::MathSymbol symbolAt(const QModelIndex& index) {
  return {index.data(SymbolListModel::nameRole).toString(), index.data(Qt::DisplayRole).toString()};
}

// A symbol cell: the glyph at 22 points centred on a 44 × 44 rounded square.
class PaletteCellDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // center() is the index of the middle pixel, so 0.5 moves to that pixel's own middle. In a
    // rect from 0 that is 51 wide, 25 - 22 + 0.5 = 3.5, which leaves 3.5 on both sides of the 44.
    const QRectF cell(option.rect.center().x() - kCell / 2.0 + 0.5, option.rect.top(), kCell, kCell);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(cell, 6, 6);
    painter->fillPath(background, PaletteStyle::quaternary());
    painter->setPen(PaletteStyle::text());
    painter->setFont(PaletteStyle::font(22));
    painter->drawText(cell, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kCell, kCell}; }
};

// The adaptive grid: as many columns of at least 46 with 6 between them as fit, sharing the width.
// It reports the cell under the pointer as it moves and when it leaves.
class PaletteGridView : public QListView {
public:
  PaletteGridView(int sidePadding, int bottomPadding, bool scrolls, QWidget* parent) : QListView(parent) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    // Cells are laid out in batches, so a whole table does not stall the first show.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is held and hovering would report
    // nothing.
    setMouseTracking(true);
    // A bar shown only as needed makes the list lay out as if it were there, one column short
    // of what fits; the whole table keeps its bar, the six candidates need none.
    setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The margins lie outside the viewport, so the width that resizeEvent divides is already free
    // of the padding.
    setViewportMargins(sidePadding, 0, sidePadding, bottomPadding);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setItemDelegate(new PaletteCellDelegate(this));
  }

  std::function<void(const RunelBridge::MathSymbol&, QPoint viewportPoint)> onHoverMoved;
  std::function<void(const RunelBridge::MathSymbol&)> onHoverEnded;

  void leaveHover() {
    if (!hovered_) return;
    // Cleared before the callback, so moving onto empty space and then out of the view reports one
    // end, not two.
    const RunelBridge::MathSymbol left = *std::exchange(hovered_, std::nullopt);
    if (onHoverEnded) onHoverEnded(left);
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QListView::resizeEvent(event);
    const int width = viewport()->width();
    // n columns need 46n + 6(n - 1) pixels, hence (width + 6) / 52. A viewport 256 wide gives 262
    // / 52 = 5 columns, each 255 / 5 = 51 wide, gap included. Below 46 the division gives 0, and
    // the bound keeps one column, which is then wider than the viewport.
    const int columns = std::max(1, (width + kGridSpacing) / (kCellMinimum + kGridSpacing));
    // The list wraps a row whose cells reach its last pixel exactly: leave it free.
    setGridSize(QSize(std::max(kCellMinimum, (width - 1) / columns), kCell + kGridSpacing));
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    QListView::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) {
      leaveHover();
      return;
    }
    const RunelBridge::MathSymbol symbol = symbolAt(index);
    // The new cell is announced before the old one ends: going from A to B sends moved(B), then
    // ended(A). The end carries its symbol, so the receiver can tell that it is not about the
    // current one. Moves inside one cell send only moved, with the new point.
    const std::optional<RunelBridge::MathSymbol> previous = std::exchange(hovered_, symbol);
    if (onHoverMoved) onHoverMoved(symbol, at);
    if (previous && *previous != symbol && onHoverEnded) onHoverEnded(*previous);
  }
  void leaveEvent(QEvent* event) override {
    QListView::leaveEvent(event);
    leaveHover();
  }

private:
  std::optional<RunelBridge::MathSymbol> hovered_;
};

// The text colour is not set here; applyColours gives it, again at each palette change.
QLabel* messageLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  label->setContentsMargins(16, 8, 16, 0);
  label->setFont(PaletteStyle::font(12));
  return label;
}

}  // namespace

// The hovered symbol's glyph and name beside the pointer; it never takes the pointer's events.
class SymbolHoverTooltip : public QWidget {
public:
  explicit SymbolHoverTooltip(SymbolHoverModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // If the tooltip took the mouse, sliding under the pointer would make the grid see a leave,
    // which ends the hover that shows the tooltip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 46));  // 0.18
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 1);
    setGraphicsEffect(shadow);
    hide();
  }

  // paintEvent lays out with the same fonts and the same 7 and 6 pixel gaps, so change both
  // together. A glyph 12 wide and a name 40 wide give 7 + 12 + 6 + 40 + 7 = 72.
  QSize sizeHint() const override {
    if (!model_.symbol()) return {0, 0};
    const QFontMetrics glyph(PaletteStyle::font(13));
    const QFontMetrics name(PaletteStyle::font(11, true));
    const int width = glyph.horizontalAdvance(model_.symbol()->value) + 6 + name.horizontalAdvance(model_.symbol()->name);
    return {7 + width + 7, 3 + std::max(glyph.height(), name.height()) + 3};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (!model_.symbol()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    QPainterPath background;
    background.addRoundedRect(box, 5, 5);
    painter.fillPath(background, PaletteStyle::controlBackground());
    QPainterPath border;
    border.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
    painter.setPen(QPen(PaletteStyle::separator(), 1));
    painter.drawPath(border);
    const QFont glyphFont = PaletteStyle::font(13);
    const int glyphWidth = QFontMetrics(glyphFont).horizontalAdvance(model_.symbol()->value);
    painter.setPen(PaletteStyle::text());
    painter.setFont(glyphFont);
    painter.drawText(QRectF(7, 0, glyphWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, model_.symbol()->value);
    painter.setFont(PaletteStyle::font(11, true));
    // The rect is as wide as the whole widget and so runs past its right edge; the name is bounded
    // by the widget, not by this rect.
    painter.drawText(QRectF(7 + glyphWidth + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                     model_.symbol()->name);
  }

private:
  SymbolHoverModel& model_;
};

SymbolSearchView::SymbolSearchView(std::function<void(const QString&)> onInsert, QWidget* parent)
    : SymbolSearchView(std::move(onInsert), &RunelBridge::mathSymbols, std::make_unique<DoodlexSymbolRecognizer>(),
                       parent) {}

// The hover model is made in the initialiser list because the tooltip keeps a reference to it. The
// first refresh comes last, once the widgets of both pages exist.
SymbolSearchView::SymbolSearchView(std::function<void(const QString&)> onInsert, SymbolSource symbols,
                                   std::unique_ptr<SymbolRecognizer> recognizer, QWidget* parent)
    : QWidget(parent),
      onInsert_(std::move(onInsert)),
      symbols_(std::move(symbols)),
      recognizer_(std::move(recognizer)),
      hoverModel_(std::make_unique<SymbolHoverModel>()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The mode picker: two segments.
  auto* picker = new QHBoxLayout;
  picker->setContentsMargins(10, 6, 10, 8);
  picker->setSpacing(0);
  textButton_ = new QPushButton(tr("Text"), this);
  drawButton_ = new QPushButton(tr("Draw"), this);
  // A button group is exclusive by default: checking one segment unchecks the other, which setMode
  // relies on.
  auto* segments = new QButtonGroup(this);
  for (QPushButton* button : {textButton_, drawButton_}) {
    button->setCheckable(true);
    button->setFocusPolicy(Qt::TabFocus);
    segments->addButton(button);
    picker->addWidget(button, 1);
  }
  textButton_->setChecked(true);
  // clicked, unlike toggled, is not emitted by setChecked, so setMode can check the button without
  // calling itself again.
  connect(textButton_, &QPushButton::clicked, this, [this] { setMode(Mode::text); });
  connect(drawButton_, &QPushButton::clicked, this, [this] { setMode(Mode::draw); });
  column->addLayout(picker);

  pages_ = new QStackedWidget(this);
  column->addWidget(pages_, 1);

  // Text mode: the search row over the grid or its message.
  auto* textPage = new QWidget(pages_);
  auto* textColumn = new QVBoxLayout(textPage);
  textColumn->setContentsMargins(0, 0, 0, 0);
  textColumn->setSpacing(0);
  auto* searchRow = new RoundedPanel(&PaletteStyle::quaternary, textPage);
  auto* searchLayout = new QHBoxLayout(searchRow);
  searchLayout->setContentsMargins(7, 4, 7, 4);
  searchLayout->setSpacing(6);
  magnifier_ = new QLabel(searchRow);
  searchField_ = new QLineEdit(searchRow);
  searchField_->setFrame(false);
  searchField_->setPlaceholderText(tr("Search symbols"));
  searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
  clearQuery_ = new QToolButton(searchRow);
  clearQuery_->setAutoRaise(true);
  // Clicking it leaves the keyboard in the search field, so typing can go on.
  clearQuery_->setFocusPolicy(Qt::NoFocus);
  clearQuery_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  clearQuery_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  clearQuery_->hide();
  searchLayout->addWidget(magnifier_);
  searchLayout->addWidget(searchField_, 1);
  searchLayout->addWidget(clearQuery_);
  auto* searchOuter = new QHBoxLayout;
  searchOuter->setContentsMargins(10, 0, 10, 8);
  searchOuter->addWidget(searchRow);
  textColumn->addLayout(searchOuter);
  // Typing, setQuery and the clear button all change the text and so arrive here. refreshText uses
  // the model, grid and message made further down, so the text must not change before they exist.
  connect(searchField_, &QLineEdit::textChanged, this, [this] { refreshText(); });
  connect(clearQuery_, &QToolButton::clicked, this, [this] { searchField_->clear(); });

  textResult_ = new QStackedWidget(textPage);
  textModel_ = new SymbolListModel(this);
  // makeGrid parents the grid to this view; addWidget below moves it into the stack.
  symbolGrid_ = makeGrid(textModel_, 10, 10, true);
  textMessage_ = messageLabel(textResult_);
  textMessage_->setText(tr("No symbols match."));
  textResult_->addWidget(symbolGrid_);
  textResult_->addWidget(textMessage_);
  textColumn->addWidget(textResult_, 1);
  pages_->addWidget(textPage);

  // Draw mode: the canvas, "Clear", then the candidates or a message.
  auto* drawPage = new QWidget(pages_);
  auto* drawColumn = new QVBoxLayout(drawPage);
  drawColumn->setContentsMargins(0, 4, 0, 0);
  drawColumn->setSpacing(10);
  auto* canvasRow = new QHBoxLayout;
  canvasRow->setContentsMargins(12, 0, 12, 0);
  // The canvas reads strokes_ in place but writes through setStrokes, so each committed stroke
  // runs the recogniser and refreshes the candidates.
  canvas_ = new DrawingCanvasView({[this]() -> const Drawing& { return strokes_; },
                                   [this](Drawing strokes) { setStrokes(std::move(strokes)); }},
                                  drawPage);
  canvasRow->addWidget(canvas_);
  drawColumn->addLayout(canvasRow);
  auto* clearRow = new QHBoxLayout;
  clearRow->setContentsMargins(12, 0, 12, 0);
  clearButton_ = new QPushButton(tr("Clear"), drawPage);
  clearButton_->setEnabled(false);
  clearButton_->setFont(PaletteStyle::font(11));
  connect(clearButton_, &QPushButton::clicked, this, [this] { clearDrawing(); });
  clearRow->addWidget(clearButton_);
  clearRow->addStretch(1);
  drawColumn->addLayout(clearRow);
  drawResult_ = new QStackedWidget(drawPage);
  candidateModel_ = new SymbolListModel(this);
  candidateGrid_ = makeGrid(candidateModel_, 12, 0, false);
  drawMessage_ = messageLabel(drawResult_);
  drawResult_->addWidget(candidateGrid_);
  drawResult_->addWidget(drawMessage_);
  drawColumn->addWidget(drawResult_, 1);
  pages_->addWidget(drawPage);

  // A child of the whole view rather than of a grid, so it serves both grids and is not cut off at
  // a grid's edge. Its position is therefore in this view's coordinates.
  tooltip_ = new SymbolHoverTooltip(*hoverModel_, this);
  connect(hoverModel_.get(), &SymbolHoverModel::changed, this, [this] { placeTooltip(); });

  applyColours();
  refreshText();
}

// Defined here, where the types held by the unique_ptr members are complete and can be deleted.
SymbolSearchView::~SymbolSearchView() = default;

QListView* SymbolSearchView::makeGrid(SymbolListModel* model, int sidePadding, int bottomPadding, bool scrolls) {
  auto* grid = new PaletteGridView(sidePadding, bottomPadding, scrolls, this);
  grid->setModel(model);
  grid->onHoverMoved = [this, grid](const RunelBridge::MathSymbol& symbol, QPoint at) {
    // The grid reports points in its viewport, whose origin lies inside the margins; the hover
    // model gets them in this view's coordinates, which placeTooltip needs.
    hoverModel_->hoverMoved(symbol, QPointF(grid->viewport()->mapTo(this, at)));
  };
  grid->onHoverEnded = [this](const RunelBridge::MathSymbol& symbol) { hoverModel_->hoverEnded(symbol); };
  connect(grid, &QListView::clicked, this, [this](const QModelIndex& index) {
    // The symbol's name is handed on, not the glyph shown in the cell.
    if (onInsert_ && index.isValid()) onInsert_(index.data(SymbolListModel::nameRole).toString());
  });
  return grid;
}

const QList<RunelBridge::MathSymbol>& SymbolSearchView::symbols() const {
  // Gives the returned reference something that outlives the call when no source is set.
  static const QList<RunelBridge::MathSymbol> none;
  return symbols_ ? symbols_() : none;
}

QPushButton* SymbolSearchView::modeButton(Mode mode) const { return mode == Mode::text ? textButton_ : drawButton_; }
QWidget* SymbolSearchView::tooltip() const { return tooltip_; }

void SymbolSearchView::setMode(Mode mode) {
  // Set before the refresh, because refreshDraw returns at once unless the mode is already draw.
  mode_ = mode;
  modeButton(mode)->setChecked(true);
  // 0 and 1 are the order in which the constructor added the pages.
  pages_->setCurrentIndex(mode == Mode::text ? 0 : 1);
  if (mode == Mode::text)
    refreshText();
  else
    refreshDraw();
}

QString SymbolSearchView::query() const { return searchField_->text(); }
void SymbolSearchView::setQuery(const QString& query) { searchField_->setText(query); }

QList<RunelBridge::MathSymbol> SymbolSearchView::filteredSymbols() const {
  return SymbolFilter::filteredSymbols(symbols(), query());
}

// Every change of the drawing passes through here, from the canvas and from clearDrawing. The
// order matters: recognizeDrawing reads the stored strokes, and refreshDraw shows the candidates
// it leaves.
void SymbolSearchView::setStrokes(Drawing strokes) {
  strokes_ = std::move(strokes);
  recognizeDrawing();
  clearButton_->setEnabled(!strokes_.isEmpty());
  canvas_->update();
  refreshDraw();
}

void SymbolSearchView::clearDrawing() {
  drawCandidates_.clear();
  // The empty drawing still goes through recognizeDrawing, so with a recogniser available the
  // candidates end up as its answer to no strokes.
  setStrokes({});
}

void SymbolSearchView::recognizeDrawing() {
  if (!recognizer_ || !recognizer_->isAvailable()) {
    drawCandidates_.clear();
    return;
  }
  // Only finite points reach the recogniser, whoever set the drawing.
  Drawing finite;
  finite.reserve(strokes_.size());
  for (const Stroke& stroke : strokes_) {
    // A stroke keeps its place even if it loses all its points: (1, 2), (NaN, 3), (4, 5) goes on
    // as two points, and a stroke of NaN only as an empty one. strokes_ itself is not changed.
    Stroke& kept = finite.emplace_back();
    for (const QPointF& point : stroke)
      if (std::isfinite(point.x()) && std::isfinite(point.y())) kept.append(point);
  }
  // Six at most are asked for, since the candidate grid has no scroll bar.
  drawCandidates_ = recognizer_->recognize(finite, 6);
}

void SymbolSearchView::refreshText() {
  clearQuery_->setVisible(!query().isEmpty());
  const QList<RunelBridge::MathSymbol> found = filteredSymbols();
  textModel_->setSymbols(found);
  // The cast gives both branches one type, as a label pointer and a list view pointer do not
  // convert to each other.
  textResult_->setCurrentWidget(found.isEmpty() ? static_cast<QWidget*>(textMessage_) : symbolGrid_);
}

void SymbolSearchView::refreshDraw() {
  // Strokes set in text mode are still recognised; setMode calls this again on entering draw mode
  // and shows the result then.
  if (mode_ != Mode::draw) return;
  if (!recognizer_ || !recognizer_->isAvailable()) {
    drawMessage_->setText(tr("Handwriting recognizer not installed yet.\nDraw mode is a preview."));
    drawResult_->setCurrentWidget(drawMessage_);
    // Emptied as well as hidden, so no earlier candidates remain in the model.
    candidateModel_->setSymbols({});
    return;
  }
  candidateModel_->setSymbols(SymbolFilter::candidateSymbols(symbols(), drawCandidates_));
  if (drawCandidates_.isEmpty()) {
    drawMessage_->setText(tr("Draw a symbol to find its name."));
    drawResult_->setCurrentWidget(drawMessage_);
  } else {
    drawResult_->setCurrentWidget(candidateGrid_);
  }
}

// Runs at each change of the hover model, so the tooltip follows the pointer within a cell too.
void SymbolSearchView::placeTooltip() {
  if (!hoverModel_->symbol()) {
    tooltip_->hide();
    return;
  }
  const QSize size = tooltip_->sizeHint();
  const QPointF origin = symbolTooltipOrigin(hoverModel_->point(), width(), QSizeF(size));
  // The origin is fractional; lround takes it to the nearest pixel, 12.5 to 13, where a bare int()
  // would cut it to 12.
  tooltip_->setGeometry(QRect(QPoint(int(std::lround(origin.x())), int(std::lround(origin.y()))), size));
  tooltip_->show();
  // Brings it above the sibling pages, which would otherwise be able to cover it.
  tooltip_->raise();
  // Two symbols can give the same geometry, and then setGeometry alone would not repaint the new
  // text.
  tooltip_->update();
}

void SymbolSearchView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The canvas is square, as wide as the palette less 12 on each side.
  canvas_->setFixedSize(std::max(1, width() - 24), std::max(1, width() - 24));
  // The origin is worked out from this view's width, so a resize can move a tooltip that is
  // showing.
  if (hoverModel_->symbol()) placeTooltip();
}

void SymbolSearchView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // applyColours sets palettes on the labels, not on this view, so it does not bring the event
  // back here.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) applyColours();
}

// Redoes only what has its colour baked in: the magnifier's pixmap, the clear icon and the labels'
// palettes. The cells, the tooltip and the canvas ask PaletteStyle each time they paint. The
// magnifier is rendered at the device pixel ratio in force now.
void SymbolSearchView::applyColours() {
  const double ratio = devicePixelRatioF();
  magnifier_->setPixmap(QPixmap::fromImage(SymbolCatalog::image(u"magnifyingglass", PaletteStyle::secondary(), 12, ratio)));
  clearQuery_->setIcon(SymbolCatalog::icon(u"xmark.circle.fill", PaletteStyle::tertiary(), 13));
  for (QLabel* label : {textMessage_, drawMessage_}) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, PaletteStyle::secondary());
    label->setPalette(colours);
  }
}
