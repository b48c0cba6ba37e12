/*
 * Draws project search results as rows computed on demand and turns mouse and key input into calls
 * on the panel. No copy of the data is held here: results and folds are read from the panel at the
 * moment of use, so relayout() has to follow a change of either for the scroll range to fit.
 * Painting asks linesIn for the lines in the visible span, places them with rowRect and picks a
 * painter by line kind. The mouse goes the other way, through lineAt to a line and then to a panel
 * call. Scroll geometry flows back through report().
 */
#include "ui/search/search_result_list.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include "core/search/project_search_controller.h"
#include "ui/search/project_search_view.h"
#include "ui/sidebar/file_icon_view.h"
#include "ui/sidebar/sidebar_style.h"

namespace {

using SearchRows::Line;
using SearchRows::rowHeight;

// A row paints at most this much of a line: the rest would be past its right edge.
constexpr qsizetype kShownLineUnits = 400;

// The text is looked up in the panel's translation context, and %lld is swapped by plain text
// replacement, so translations must keep that marker. QString::number adds no group separators:
// 1200 shows as "1200".
QString rowText(const char* key, qint64 n) {
  return QCoreApplication::translate("ProjectSearchView", key).replace(QStringLiteral("%lld"), QString::number(n));
}

// The plus sign says the file's list was cut short: 500 listed matches read "500+" if limited,
// else "500".
QString badgeText(const FileSearchResult& result) {
  const qint64 count = result.lineMatches.size();
  return result.limited ? rowText("%lld+", count) : rowText("%lld", count);
}

// The count badge at a file row's right end.
QRectF badgeRect(const QRectF& row, const FileSearchResult& result) {
  // Painting and the tooltip's hit test share this rectangle, so it measures with the same 11
  // point font that paintFileRow draws with. The 12 extra units leave 6 on either side of the
  // digits.
  const QFontMetricsF metrics(SidebarStyle::font(11));
  const double width = metrics.horizontalAdvance(badgeText(result)) + 12;
  const double height = metrics.height() + 2;
  return QRectF(row.right() - 10 - width, row.center().y() - height / 2, width, height);
}

// Multiplies the alpha instead of replacing it, so a colour that is already translucent stays so:
// 0.5 faded by 0.15 gives 0.075.
QColor fadedColour(QColor colour, double alpha) {
  colour.setAlphaF(float(colour.alphaF() * alpha));
  return colour;
}

}  // namespace

SearchResultList::SearchResultList(ProjectSearchView& view, QWidget* parent) : QAbstractScrollArea(parent), view_(view) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  viewport()->setAutoFillBackground(false);
  // One step of the wheel or scroll bar arrow is counted in whole rows.
  verticalScrollBar()->setSingleStep(int(rowHeight));
  // The list starts unable to take focus, until the panel activates it.
  setActive(false);
}

void SearchResultList::setActive(bool active) { setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus); }

// The range ends where the last row meets the bottom edge: content 1000.4 in a 300 high viewport
// gives 0 to 701, and content that fits gives 0 to 0. Narrowing the range can move the scroll
// value by itself. The explicit report() covers the case where the height changes but the value
// does not.
void SearchResultList::relayout() {
  const double content = SearchRows::contentHeight(view_.controller().results(), view_.state().collapsed);
  const int visible = viewport()->height();
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setRange(0, std::max(0, qCeil(content) - visible));
  report();
  viewport()->update();
}

// The scroll bar clamps the value to its current range, so after rows are added relayout() must
// run before scrolling to them.
void SearchResultList::scrollToOffset(double y) { verticalScrollBar()->setValue(qRound(y)); }

SearchRows::ScrollGeo SearchResultList::geometry() const {
  const double top = verticalScrollBar()->value();
  return {top, double(viewport()->height()), top,
          SearchRows::contentHeight(view_.controller().results(), view_.state().collapsed)};
}

void SearchResultList::report() { view_.reportScrollGeo(geometry()); }

void SearchResultList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The range and page step both depend on the viewport height, so a resize needs the full
  // relayout.
  relayout();
}

// Qt calls this when a scroll bar value changes. Nothing is shifted on screen; the whole viewport
// is repainted at the new offset.
void SearchResultList::scrollContentsBy(int, int) {
  report();
  viewport()->update();
}

// Turns the viewport point into a content position and asks for the lines in a sliver 0.01 high
// there. With the bar at 200, a point at y 10 looks up 210 to 210.01. Below the last row the
// answer is empty.
std::optional<Line> SearchResultList::lineAt(QPointF point) const {
  const double y = point.y() + verticalScrollBar()->value();
  const QList<Line> lines = SearchRows::linesIn(view_.controller().results(), view_.state().collapsed, y, y + 0.01);
  if (lines.isEmpty()) return std::nullopt;
  return lines.first();
}

// The reverse of lineAt's shift. The top is negative for a row partly scrolled off: y 190 with the
// bar at 200 gives -10.
QRectF SearchResultList::rowRect(const Line& line) const {
  return QRectF(0, line.y - verticalScrollBar()->value(), viewport()->width(), rowHeight);
}

void SearchResultList::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down: view_.moveSelection(1); break;
    case Qt::Key_Up: view_.moveSelection(-1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: view_.activateSelection(); break;
    case Qt::Key_Left: view_.collapseOrSelectParent(); break;
    case Qt::Key_Right: view_.expandSelection(); break;
    // Other keys, such as Page Down, go to the base class, and the early return keeps them from
    // being accepted here.
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void SearchResultList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const std::optional<Line> line = lineAt(event->position());
  if (!line) return;
  const QList<FileSearchResult>& results = view_.controller().results();
  const std::optional<SearchRows::Row> row = SearchRows::rowOf(*line, results);
  if (!row) return;
  if (row->kind == SearchRows::Row::Kind::file)
    view_.selectFile(row->url);
  else
    view_.selectMatch(row->id, row->url);
}

// A second click is one more click: a file row folds back, a match opens again.
void SearchResultList::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

bool SearchResultList::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  auto* help = static_cast<QHelpEvent*>(event);
  const std::optional<Line> line = lineAt(help->pos());
  if (line && line->kind == Line::Kind::file) {
    const FileSearchResult& result = view_.controller().results()[line->result];
    // The tip belongs to the badge alone, and just when the file's matches were cut short. Both
    // the help position and the badge are in viewport coordinates, so they compare directly.
    if (result.limited && badgeRect(rowRect(*line), result).contains(help->pos())) {
      QToolTip::showText(help->globalPos(),
                         rowText("Only the first %lld matches in this file are listed — refine your search to see the rest.",
                                 result.lineMatches.size()),
                         viewport());
      return true;
    }
  }
  // Anywhere else a tip still showing from a badge is closed.
  QToolTip::hideText();
  event->ignore();
  return true;
}

void SearchResultList::contextMenuEvent(QContextMenuEvent* event) {
  const std::optional<Line> line = lineAt(event->pos());
  if (!line || line->kind != Line::Kind::file) return;
  QMenu menu(this);
  view_.fillFileMenu(menu, view_.controller().results()[line->result].url);
  // With no entries added by the panel, no empty popup appears.
  if (!menu.isEmpty()) menu.exec(event->globalPos());
}

void SearchResultList::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QList<FileSearchResult>& results = view_.controller().results();
  const double top = verticalScrollBar()->value();
  // Work per repaint depends on the rows in view, not on the number of matches.
  for (const Line& line : SearchRows::linesIn(results, view_.state().collapsed, top, top + viewport()->height())) {
    const QRectF row = rowRect(line);
    const FileSearchResult& result = results[line.result];
    if (line.kind == Line::Kind::note) {
      paintNoteRow(painter, row, result);
      continue;
    }
    const std::optional<SearchRows::Row> id = SearchRows::rowOf(line, results);
    // Selection is compared by row identity rather than by position, so folding a file above does
    // not shift it to another row.
    const bool selected = id && view_.state().selected && *view_.state().selected == *id;
    if (selected) SidebarStyle::drawSelection(painter, row, !view_.editorFocused());
    // While the editor has the keyboard a selected row keeps its selection background but is drawn
    // in the ordinary inks.
    const bool highlighted = selected && !view_.editorFocused();
    if (line.kind == Line::Kind::file)
      paintFileRow(painter, row, result, highlighted);
    else
      paintMatchRow(painter, row, result.lineMatches[line.match], highlighted);
  }
}

// Lays out from both ends: chevron and icon from the left, the badge at the right, then the name
// and folder share what is left. In a row 300 wide with a 24 wide badge, the name starts at 43 and
// text must stop at 262.
void SearchResultList::paintFileRow(QPainter& painter, const QRectF& row, const FileSearchResult& result,
                                    bool highlighted) const {
  const QColor white = SidebarStyle::color(NamedColor::white);
  const QColor secondary = SidebarStyle::color(NamedColor::secondaryLabel);
  double x = row.left() + 8;
  const bool expanded = !view_.state().collapsed.contains(result.url);
  SidebarStyle::drawSymbol(painter, u"chevron.right", highlighted ? white : secondary, 10,
                           QRectF(x, row.top(), 10, row.height()), expanded ? 90 : 0);
  x += 10 + 5;
  paintFileIcon(painter, QRectF(x, row.top(), 15, row.height()), FileIcons::icon(result.url),
                highlighted ? std::optional<QColor>(white) : std::nullopt);
  x += 15 + 5;

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QFont caption = SidebarStyle::font(11);
  const QFontMetricsF captionMetrics(caption);
  const QRectF badge = badgeRect(row, result);
  const double badgeHeight = badge.height();
  painter.setPen(Qt::NoPen);
  painter.setBrush(highlighted ? fadedColour(white, 0.2) : fadedColour(secondary, 0.15));
  painter.drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
  painter.setFont(caption);
  painter.setPen(highlighted ? fadedColour(white, 0.85) : secondary);
  painter.drawText(badge, Qt::AlignCenter, badgeText(result));

  const double textRight = badge.left() - 4;
  const QFont nameFont = SidebarStyle::font(13, QFont::Medium);
  const QFontMetricsF nameMetrics(nameFont);
  // The name has first claim on the space and the folder takes the remainder. With 219 units free
  // and a name 100 wide, the folder starts at 148 and has 114. A name that fills the space leaves
  // no folder.
  const QString name = nameMetrics.elidedText(result.url.fileName(), Qt::ElideRight, std::max(0.0, textRight - x));
  painter.setFont(nameFont);
  painter.setPen(highlighted ? white : SidebarStyle::color(NamedColor::label));
  painter.drawText(QRectF(x, row.top(), std::max(0.0, textRight - x), row.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
  x += nameMetrics.horizontalAdvance(name) + 5;
  const QString folder = SearchRows::relativeFolder(result.url, view_.rootURL());
  if (!folder.isEmpty() && x < textRight) {
    painter.setFont(caption);
    painter.setPen(highlighted ? fadedColour(white, 0.75) : secondary);
    painter.drawText(QRectF(x, row.top(), textRight - x, row.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     captionMetrics.elidedText(folder, Qt::ElideMiddle, textRight - x));
  }
  painter.restore();
}

void SearchResultList::paintMatchRow(QPainter& painter, const QRectF& row, const LineMatch& match, bool highlighted) const {
  const QColor white = SidebarStyle::color(NamedColor::white);
  const QColor ink = highlighted ? white : SidebarStyle::color(NamedColor::label);
  painter.save();
  const QFont numberFont = SidebarStyle::font(11);
  painter.setFont(numberFont);
  painter.setPen(highlighted ? fadedColour(white, 0.8) : SidebarStyle::color(NamedColor::secondaryLabel));
  const double x = row.left() + 26;
  painter.drawText(QRectF(x, row.top(), 30, row.height()), Qt::AlignVCenter | Qt::AlignRight,
                   rowText("%lld", match.lineNumber));

  // The line in up to three runs: before, the match in bold on its tint, after; the run that
  // reaches the right edge is cut with an ellipsis and nothing follows it.
  const SearchRows::HighlightedLine shown = SearchRows::highlightedLine(match, highlighted, kShownLineUnits);
  const QFont plain = SidebarStyle::font(12);
  QFont bold = plain;
  bold.setBold(true);
  struct Run {
    QString text;
    bool marked;
  };
  // For "int foo = 1" with the match at 4, length 3, the runs are "int ", "foo" and " = 1". A
  // match at the start of the line makes an empty first run, which the loop skips.
  QList<Run> runs;
  if (shown.emphasis) {
    runs.append({shown.text.left(shown.emphasis->location), false});
    runs.append({shown.text.mid(shown.emphasis->location, shown.emphasis->length), true});
    runs.append({shown.text.mid(shown.emphasis->location + shown.emphasis->length), false});
  } else {
    runs.append({shown.text, false});
  }
  double pen = x + 30 + 8;
  const double right = row.right() - 10;
  for (const Run& run : runs) {
    if (run.text.isEmpty()) continue;
    const QFont& font = run.marked ? bold : plain;
    // Bold text is wider than plain, so a run is measured in the font it is drawn with; otherwise
    // the next run would overlap it or leave a gap.
    const QFontMetricsF metrics(font);
    const double room = right - pen;
    if (room <= 0) break;
    const double width = metrics.horizontalAdvance(run.text);
    // With 226 units of room, a first run 50 wide leaves 176; a second run of 200 is then elided
    // to fit and ends the loop.
    const bool cut = width > room;
    const QString text = cut ? metrics.elidedText(run.text, Qt::ElideRight, room) : run.text;
    const double drawn = cut ? metrics.horizontalAdvance(text) : width;
    const QRectF box(pen, row.top(), drawn, row.height());
    // On a highlighted row the match stands out by its bold type alone, as the tint uses the
    // accent colour too.
    if (run.marked && !highlighted) {
      const double h = metrics.height();
      painter.fillRect(QRectF(pen, row.center().y() - h / 2, drawn, h),
                       fadedColour(SidebarStyle::color(NamedColor::controlAccent), 0.25));
    }
    painter.setFont(font);
    painter.setPen(ink);
    // TextSingleLine draws line break characters as spaces, so the text stays on one row.
    painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    pen += drawn;
    if (cut) break;
  }
  painter.restore();
}

void SearchResultList::paintNoteRow(QPainter& painter, const QRectF& row, const FileSearchResult& result) const {
  const double x = row.left() + 30;
  SidebarStyle::drawSymbol(painter, u"exclamationmark.triangle.fill", SidebarStyle::color(NamedColor::orange), 10,
                           QRectF(x, row.top(), 10, row.height()));
  painter.save();
  const QFont caption = SidebarStyle::font(11);
  painter.setFont(caption);
  painter.setPen(SidebarStyle::color(NamedColor::secondaryLabel));
  // The text starts 16 past the icon's left edge and stops 10 short of the row's end. The clamp
  // keeps the width from going negative in a very narrow panel.
  const QRectF text(x + 10 + 6, row.top(), std::max(0.0, row.right() - 10 - (x + 16)), row.height());
  const QString note =
      rowText("Only the first %lld matches are shown — refine your search to see the rest.", result.lineMatches.size());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetricsF(caption).elidedText(note, Qt::ElideRight, text.width()));
  painter.restore();
}
