/*
 * Splits the text into lines and pieces, colours it with highlight runs and paints the rows that
 * meet the exposed area. The geometry getters, painting and hit testing all go through
 * ensureCurrent(), which takes a fresh look and then brings the measures and runs up to date where
 * they are stale. setText() only marks them stale, so that work waits until a size or a paint is
 * wanted. The selection is a pair of text offsets and layouts are cached by piece index, so
 * neither may outlive the text it was made for.
 */
#include "bibtexkit/views/bibtex_text_canvas.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHash>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "bibtexkit/views/bibtex_view_environment.h"

namespace {

// Long lines are laid out in pieces of about this many UTF-16 units, so that a line of megabytes
// never becomes one layout.
constexpr qsizetype kChunkUnits = 1024;
// The column's numbers stand in a box at least this wide, then padding, the rule and padding.
constexpr double kNumberBoxMin = 30;
// Counted twice beside the number box. With a box of 30 and no left padding the rule stands at 30
// + 8 - 1 = 37 and the text begins at 30 + 16 = 46.
constexpr double kNumberPadding = 8;
// Layouts kept before the cache starts afresh.
constexpr size_t kLayoutsKept = 4096;

// layoutOf() makes a single line per piece, so every character at which a layout would start a new
// line has to be a break here and stay out of the pieces.
bool breaksLine(char16_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A character whose advance does not depend on its neighbours: no control character, surrogate,
// mark or joiner.
bool simpleChar(QChar c) {
  const char16_t u = c.unicode();
  if (u >= 0x20 && u < 0x7F) return true;
  // 0x7F to 0x9F are control characters, 0x200B to 0x200F zero-width spaces, joiners and direction
  // marks. One of these in a piece makes measure() shape the whole piece.
  if (u < 0xA0 || c.isSurrogate() || c.isMark() || (u >= 0x200B && u <= 0x200F)) return false;
  return c.category() != QChar::Other_Format;
}

}  // namespace

BibTeXTextCanvas::BibTeXTextCanvas(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The member already starts as true; the call is for the focus policy and the cursor that go
  // with it.
  setSelectable(true);
  // The same shape measure() gives an empty text: one line with one piece of length 0, so there is
  // a line to index from the start.
  m_lines.append(Line{});
  m_chunks.append(Chunk{});
  m_lines[0].chunkCount = 1;
}

// Defined here, where QTextLayout is a complete type; the header only declares it, and the layout
// cache has to delete its layouts.
BibTeXTextCanvas::~BibTeXTextCanvas() = default;

void BibTeXTextCanvas::setText(const QString& text) {
  // Setting the same text again keeps the selection, the runs and the layouts.
  if (text == m_text && m_measured) return;
  m_text = text;
  m_measured = false;
  // Forces new runs at the next ensureCurrent() even if theme and scheme stay the same, since the
  // old runs hold offsets into the old text.
  m_runsTheme = nullptr;
  m_runsThemeHold.reset();
  // Offsets into the old text could lie past the end of the new one.
  m_anchor = m_cursor = 0;
  m_dragging = false;
  updateGeometry();
  viewport()->update();
}

void BibTeXTextCanvas::setLookSource(std::function<Look()> source) {
  m_lookSource = std::move(source);
  m_haveLook = false;
  updateGeometry();
  viewport()->update();
}

void BibTeXTextCanvas::setLineNumbersShown(bool shown) {
  if (shown == m_lineNumbers) return;
  m_lineNumbers = shown;
  updateScrollBars();
  updateGeometry();
  viewport()->update();
}

void BibTeXTextCanvas::setPadding(const QMarginsF& padding) {
  if (padding == m_padding) return;
  m_padding = padding;
  updateScrollBars();
  updateGeometry();
  viewport()->update();
}

void BibTeXTextCanvas::setSelectable(bool selectable) {
  m_selectable = selectable;
  if (!selectable) clearSelection();
  // The copy and select-all keys reach the canvas only once it has focus, which a click gives it.
  setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
  viewport()->setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void BibTeXTextCanvas::setClipSource(std::function<QPainterPath()> source) {
  m_clipSource = std::move(source);
  viewport()->update();
}

std::pair<qsizetype, qsizetype> BibTeXTextCanvas::selection() const {
  // A drag to the left leaves the cursor before the anchor: anchor 9 and cursor 4 give the range
  // [4, 9).
  return {std::min(m_anchor, m_cursor), std::max(m_anchor, m_cursor)};
}

QString BibTeXTextCanvas::selectedText() const {
  const auto [start, end] = selection();
  return m_text.mid(start, end - start);
}

void BibTeXTextCanvas::selectAll() {
  if (!m_selectable) return;
  m_anchor = 0;
  m_cursor = m_text.size();
  viewport()->update();
}

void BibTeXTextCanvas::clearSelection() {
  m_anchor = m_cursor = 0;
  m_dragging = false;
  viewport()->update();
}

void BibTeXTextCanvas::copySelection() const {
  const QString selected = selectedText();
  // With nothing selected the clipboard keeps what it holds.
  if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected);
}

// Takes the look for this paint; remeasures when the text or font changed and highlights again
// when the text, theme or scheme did.
void BibTeXTextCanvas::ensureCurrent() {
  // The source runs on every call, not only for paints. It must not ask this canvas for its
  // geometry, as those getters come back here and would recurse without end.
  if (m_lookSource) {
    m_look = m_lookSource();
    m_haveLook = true;
  } else if (!m_haveLook) {
    m_look = Look{DefaultLightTheme(), BibTeXColorScheme::light, 0, 0};
    m_haveLook = true;
  }
  const BibTeXFont font = m_look.theme->font();
  if (!m_measured || m_fontKey != font) {
    m_fontKey = font;
    m_font = BibTeXViewEnvironment::qFont(font);
    measure();
    m_layouts.clear();
    // Must be set before updateScrollBars(), which does nothing while it is false and otherwise
    // comes back here through contentSize(); set any later, the ranges would not follow the new
    // measures.
    m_measured = true;
    updateScrollBars();
    updateGeometry();
  }
  // Read only after the nested calls above, because they may have replaced m_look and made the
  // runs already.
  const BibTeXTheme* theme = &*m_look.theme;
  // Themes are compared by address, not by content. The held copy belongs to that address, and a
  // source that hands out a newly made theme each time causes highlighting each time.
  if (theme != m_runsTheme || m_look.scheme != m_runsScheme || !m_runsThemeHold) {
    m_runs = BibTeXHighlightScan::highlight(*m_look.theme, m_text);
    m_runsTheme = theme;
    m_runsThemeHold = m_look.theme;
    m_runsScheme = m_look.scheme;
    // Layouts carry the colours of the runs, so they go too, while the measures stay valid.
    m_layouts.clear();
  }
}

void BibTeXTextCanvas::measure() {
  ++m_work.measures;
  m_lines.clear();
  m_chunks.clear();
  m_numberCount = 1;
  const QFontMetricsF metrics(m_font);
  m_fontHeight = metrics.height();
  // Shaping every line to find the widest costs more than all else together on a large text, so
  // lines of printable characters without marks add up cached advances; the rest are shaped.
  // Printable ASCII, nearly all of a BibTeX text, is cached in a table, other characters in a hash.
  std::array<double, 0x7F> asciiAdvances;
  // -1 marks an advance not asked for yet, as 0 could be a real width.
  asciiAdvances.fill(-1);
  QHash<char16_t, double> advances;
  auto widthOf = [&](qsizetype start, qsizetype length) {
    const QStringView piece = QStringView(m_text).mid(start, length);
    double width = 0;
    for (QChar c : piece) {
      const char16_t u = c.unicode();
      if (u >= 0x20 && u < 0x7F) {
        double& advance = asciiAdvances[u];
        if (advance < 0) advance = metrics.horizontalAdvance(c);
        width += advance;
        continue;
      }
      // One such character drops the sum so far and has the piece shaped as a whole, because its
      // neighbours may change its width.
      if (!simpleChar(c)) return metrics.horizontalAdvance(piece.toString());
      auto found = advances.constFind(c.unicode());
      if (found == advances.cend()) found = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
      width += *found;
    }
    return width;
  };
  // Cuts [start, end) into pieces and adds up their widths. A line of 2500 plain units becomes
  // pieces of 1024, 1024 and 452, each with its x at the sum of the widths before it.
  auto addLine = [&](qsizetype start, qsizetype end) {
    Line line{start, end - start, int(m_chunks.size()), 0, 0};
    qsizetype at = start;
    // The body runs once even for an empty line, so each line has at least one piece, which
    // offsetAt() counts on.
    do {
      qsizetype length = std::min(kChunkUnits, end - at);
      // Never between the halves of a surrogate pair.
      if (at + length < end && QChar::isHighSurrogate(m_text.at(at + length - 1).unicode())) ++length;
      const double width = widthOf(at, length);
      m_chunks.append(Chunk{at, length, line.width, width});
      line.width += width;
      ++line.chunkCount;
      at += length;
    } while (at < end);
    m_lines.append(line);
  };
  const qsizetype size = m_text.size();
  const char16_t* data = reinterpret_cast<const char16_t*>(m_text.constData());
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = data[i];
    if (!breaksLine(c)) continue;
    ++m_numberCount;
    addLine(lineStart, i);
    // In "a\r\nb" the CR ends the line "a" and the LF is skipped, giving two text lines, but both
    // raise the number count, which ends at 3.
    if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n') {
      ++m_numberCount;
      ++i;
    }
    lineStart = i + 1;
  }
  // What follows the last break is a line as well, even when empty: "a\n" has two lines and an
  // empty text has one.
  addLine(lineStart, size);
  m_widest = 0;
  for (const Line& line : m_lines) m_widest = std::max(m_widest, line.width);
  // The last number has the most digits, so its width decides how wide the column must be.
  m_numberWidth = metrics.horizontalAdvance(QString::number(m_numberCount));
}

double BibTeXTextCanvas::gutterBox() const { return std::max(kNumberBoxMin, std::ceil(m_numberWidth)); }

std::optional<double> BibTeXTextCanvas::ruleX() {
  ensureCurrent();
  if (!m_lineNumbers) return std::nullopt;
  return m_padding.left() + gutterBox() + kNumberPadding - 1;
}

double BibTeXTextCanvas::textX() {
  ensureCurrent();
  return m_padding.left() + (m_lineNumbers ? gutterBox() + 2 * kNumberPadding : 0);
}

double BibTeXTextCanvas::textLineHeight() {
  ensureCurrent();
  // At least 1, as painting and hit testing divide by it: a font height of 15 with a spacing of
  // -20 still gives 1.
  return std::max(1.0, m_fontHeight + m_look.textLineSpacing);
}

double BibTeXTextCanvas::numberLineHeight() {
  ensureCurrent();
  return std::max(1.0, m_fontHeight + m_look.numberLineSpacing);
}

QSizeF BibTeXTextCanvas::contentSize() {
  ensureCurrent();
  const double textHeight = double(m_lines.size()) * textLineHeight();
  // The column can be taller than the text, since CR LF counts as two numbers but one text line;
  // the taller of the two sets the height.
  const double numbersHeight = m_lineNumbers ? double(m_numberCount) * numberLineHeight() : 0;
  return {textX() + m_widest + m_padding.right(),
          m_padding.top() + std::max(textHeight, numbersHeight) + m_padding.bottom()};
}

QSize BibTeXTextCanvas::sizeHint() const {
  // Asking for the hint may measure and highlight, hence the cast; the results land in the caches
  // and serve the next paint.
  const QSizeF size = const_cast<BibTeXTextCanvas*>(this)->contentSize();
  auto fit = [](double v) { return int(std::clamp(std::ceil(v), 0.0, double(QWIDGETSIZE_MAX))); };
  return {fit(size.width()), fit(size.height())};
}

QSize BibTeXTextCanvas::minimumSizeHint() const { return {0, 0}; }

void BibTeXTextCanvas::updateScrollBars() {
  // Before the first measuring there is nothing to scroll, and going on would make each early
  // setter measure the text.
  if (!m_measured) return;
  const QSizeF size = contentSize();
  const QSize view = viewport()->size();
  // Content 1000.2 high in a view of 600 gives a range of 401, so the last fraction can be
  // reached. The upper bound keeps the value within an int.
  auto range = [](double content, int shown) { return int(std::clamp(std::ceil(content - shown), 0.0, 2e9)); };
  horizontalScrollBar()->setRange(0, range(size.width(), view.width()));
  horizontalScrollBar()->setPageStep(view.width());
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setRange(0, range(size.height(), view.height()));
  verticalScrollBar()->setPageStep(view.height());
  verticalScrollBar()->setSingleStep(int(std::max(1.0, std::round(textLineHeight()))));
}

void BibTeXTextCanvas::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollBars();
}

void BibTeXTextCanvas::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
      event->type() == QEvent::FontChange)
    viewport()->update();
}

QPointF BibTeXTextCanvas::contentOrigin() const {
  return {-double(horizontalScrollBar()->value()), -double(verticalScrollBar()->value())};
}

// The reference holds only until the cache is next cleared, which another call here can do, so
// callers use it at once.
QTextLayout& BibTeXTextCanvas::layoutOf(int index) {
  if (auto found = m_layouts.find(index); found != m_layouts.end()) return *found->second;
  if (m_layouts.size() >= kLayoutsKept) m_layouts.clear();
  ++m_work.layouts;
  const Chunk& chunk = m_chunks[index];
  auto layout = std::make_unique<QTextLayout>(m_text.mid(chunk.start, chunk.length), m_font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  QList<QTextLayout::FormatRange> formats;
  const qsizetype end = chunk.start + chunk.length;
  const std::vector<BibTeXHighlightScan::Run>& runs = m_runs.runs;
  // Finds the first run that starts after the piece does, then steps back one, as that run may
  // reach into the piece. For a piece at 1024 and runs at 1000 (50 long) and 1050, it steps back
  // to the first, which is clipped to [1024, 1050) and becomes format start 0, length 26. The runs
  // must be sorted by start.
  auto run = std::upper_bound(runs.cbegin(), runs.cend(), chunk.start,
                              [](qsizetype at, const BibTeXHighlightScan::Run& r) { return at < r.start; });
  if (run != runs.cbegin()) --run;
  for (; run != runs.cend() && run->start < end; ++run) {
    const BibTeXHighlightScan::Style& style = m_runs.styles[run->style];
    const qsizetype from = std::max(run->start, chunk.start);
    const qsizetype to = std::min(run->start + run->length, end);
    if (to <= from) continue;
    QTextCharFormat format;
    format.setForeground(BibTeXViewEnvironment::qColor(style.color, m_runsScheme));
    if (style.font.bold) format.setFontWeight(QFont::Bold);
    if (style.font.italic) format.setFontItalic(true);
    formats.append({int(from - chunk.start), int(to - from), format});
  }
  layout->setFormats(formats);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  if (line.isValid()) {
    line.setLineWidth(chunk.width + 1000);
    line.setPosition(QPointF(0, 0));
  }
  layout->endLayout();
  QTextLayout& made = *layout;
  m_layouts.emplace(index, std::move(layout));
  return made;
}

void BibTeXTextCanvas::paintEvent(QPaintEvent* event) {
  ensureCurrent();
  QPainter painter(viewport());
  if (m_clipSource) painter.setClipPath(m_clipSource());
  const QRectF shown = QRectF(event->rect()).intersected(QRectF(viewport()->rect()));
  const QPointF origin = contentOrigin();
  const BibTeXTheme& theme = *m_look.theme;
  const double top = origin.y() + m_padding.top();

  if (m_lineNumbers) {
    const double rowHeight = numberLineHeight();
    const double left = origin.x() + m_padding.left();
    const double box = gutterBox();
    const QColor ink = BibTeXViewEnvironment::qColor(theme.lineNumberColor(), m_look.scheme);
    painter.setFont(m_font);
    painter.setPen(ink);
    // With rows of 18 and the column's top scrolled to -174, an exposed area from 0 to 100 gives
    // floor(9.7) = 9 to ceil(15.2) = 16, so partly shown rows are drawn too. Above or below all
    // rows the clamps leave at most an edge row.
    const qsizetype first = std::clamp(qsizetype(std::floor((shown.top() - top) / rowHeight)), qsizetype(0),
                                       m_numberCount);
    const qsizetype last = std::clamp(qsizetype(std::ceil((shown.bottom() - top) / rowHeight)), qsizetype(0),
                                      m_numberCount - 1);
    for (qsizetype i = first; i <= last && i < m_numberCount; ++i)
      painter.drawText(QRectF(left, top + double(i) * rowHeight, box, m_fontHeight), Qt::AlignRight | Qt::AlignTop,
                       QString::number(i + 1));
    QColor rule = ink;
    rule.setAlphaF(rule.alphaF() * 0.3f);
    painter.fillRect(QRectF(left + box + kNumberPadding - 1, top, 1, double(m_numberCount) * rowHeight), rule);
  }

  const double rowHeight = textLineHeight();
  const double left = origin.x() + textX();
  const qsizetype lineCount = m_lines.size();
  // Worked out anew for the text, whose rows may differ from the number rows in both height and
  // count.
  const qsizetype first =
      std::clamp(qsizetype(std::floor((shown.top() - top) / rowHeight)), qsizetype(0), lineCount);
  const qsizetype last =
      std::clamp(qsizetype(std::ceil((shown.bottom() - top) / rowHeight)), qsizetype(0), lineCount - 1);
  const auto [selStart, selEnd] = selection();
  QTextCharFormat selected;
  selected.setBackground(BibTeXViewEnvironment::qColor(theme.selectionColor(), m_look.scheme));
  for (qsizetype i = first; i <= last && i < lineCount; ++i) {
    const Line& line = m_lines[i];
    const double y = top + double(i) * rowHeight;
    for (int c = line.firstChunk; c < line.firstChunk + line.chunkCount; ++c) {
      const Chunk& chunk = m_chunks[c];
      const double x = left + chunk.x;
      // Pieces off to either side are skipped before layoutOf(), so scrolling along a very long
      // line lays out only what shows.
      if (x > shown.right() || x + chunk.width < shown.left() || chunk.length == 0) continue;
      QList<QTextLayout::FormatRange> selections;
      // The part of the selection inside this piece, in offsets from the piece's start, as its
      // layout knows nothing of the rest of the text.
      const qsizetype from = std::max(selStart, chunk.start), to = std::min(selEnd, chunk.start + chunk.length);
      if (to > from) selections.append({int(from - chunk.start), int(to - from), selected});
      layoutOf(c).draw(&painter, QPointF(x, y), selections);
    }
  }
}

// Turns a viewport point into a text offset. Above the text gives 0, below it the text's end, left
// of a line its start and right of it its end, before the break.
qsizetype BibTeXTextCanvas::offsetAt(QPointF point) {
  ensureCurrent();
  const QPointF origin = contentOrigin();
  const double y = point.y() - origin.y() - m_padding.top();
  const qsizetype index = std::clamp(qsizetype(std::floor(y / textLineHeight())), qsizetype(0), m_lines.size() - 1);
  const Line& line = m_lines[index];
  if (y < 0) return 0;
  if (y >= double(m_lines.size()) * textLineHeight()) return m_text.size();
  const double x = point.x() - origin.x() - textX();
  if (x <= 0) return line.start;
  for (int c = line.firstChunk; c < line.firstChunk + line.chunkCount; ++c) {
    const Chunk& chunk = m_chunks[c];
    // The last piece takes whatever lies beyond the right edge, where xToCursor() gives its end.
    if (x >= chunk.x + chunk.width && c + 1 < line.firstChunk + line.chunkCount) continue;
    QTextLine textLine = layoutOf(c).lineAt(0);
    if (!textLine.isValid()) return chunk.start;
    return chunk.start + textLine.xToCursor(x - chunk.x);
  }
  return line.start + line.length;
}

void BibTeXTextCanvas::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_selectable) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  // The number column never starts a selection.
  const double x = event->position().x() - contentOrigin().x();
  // The bound is the rule's right edge: with no padding and a box of 30 it is 46 - 8 = 38.
  if (m_lineNumbers && x < textX() - kNumberPadding) {
    clearSelection();
    return;
  }
  m_anchor = m_cursor = offsetAt(event->position());
  m_dragging = true;
  viewport()->update();
}

void BibTeXTextCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging) return;
  m_cursor = offsetAt(event->position());
  viewport()->update();
}

void BibTeXTextCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (m_dragging && event->button() == Qt::LeftButton) {
    m_cursor = offsetAt(event->position());
    m_dragging = false;
    viewport()->update();
  }
}

void BibTeXTextCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_selectable) return;
  const qsizetype at = offsetAt(event->position());
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
  // Set again before each search, since a search moves the finder. In "year = 2020" a double click
  // at offset 2 finds 0 and 4, and one at offset 4, already a boundary, selects just the space.
  words.setPosition(std::min(at, m_text.size()));
  qsizetype start = words.isAtBoundary() && at < m_text.size() ? at : words.toPreviousBoundary();
  words.setPosition(std::min(at, m_text.size()));
  qsizetype end = words.toNextBoundary();
  // The finder gives -1 when there is no boundary on that side, as in an empty text, where the
  // range becomes [0, 0).
  if (start < 0) start = 0;
  if (end < 0) end = m_text.size();
  // m_dragging is not set here, so the mouse release that follows leaves the word selected.
  m_anchor = start;
  m_cursor = end;
  viewport()->update();
}

void BibTeXTextCanvas::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copySelection();
    return;
  }
  if (event->matches(QKeySequence::SelectAll) && m_selectable) {
    selectAll();
    return;
  }
  // Other keys go to the base class, which scrolls with the arrow and page keys.
  QAbstractScrollArea::keyPressEvent(event);
}

void BibTeXTextCanvas::contextMenuEvent(QContextMenuEvent* event) {
  if (!m_selectable) return;
  QMenu menu(this);
  QAction* copy = menu.addAction(tr("Copy"), this, &BibTeXTextCanvas::copySelection);
  copy->setEnabled(!selectedText().isEmpty());
  menu.addAction(tr("Select All"), this, &BibTeXTextCanvas::selectAll);
  // Blocks until the menu closes, so the menu can live on the stack.
  menu.exec(event->globalPos());
}
