/*
 * Turns search results and the set of folded files into rows, vertical positions and selection
 * moves. Positions come from counting rows, so rowOffset, contentHeight and linesIn must agree on
 * how many a result takes, or scrolling and painting drift apart. A Row names its target by URL
 * and match id, while a Line holds indices into the results it was made from; rowOf leads from a
 * Line to a Row, and lineMatch from an id to the match. The keyboard functions change only the
 * list state, never the results.
 */
#include "core/search/search_rows.h"

#include <QDir>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace SearchRows {

namespace {

// Rows a result takes: its file row, and unless folded its matches and its note.
int rowsOf(const FileSearchResult& result, const QSet<QUrl>& collapsed) {
  // A limited result with 3 matches takes 5 rows open and 1 folded.
  if (collapsed.contains(result.url)) return 1;
  return 1 + int(result.lineMatches.size()) + (result.limited ? 1 : 0);
}

}  // namespace

QList<Row> visibleRows(const QList<FileSearchResult>& results, const QSet<QUrl>& collapsed) {
  QList<Row> rows;
  for (const FileSearchResult& result : results) {
    rows.append(Row::file(result.url));
    if (collapsed.contains(result.url)) continue;
    for (const LineMatch& match : result.lineMatches) rows.append(Row::match(match.id, result.url));
  }
  return rows;
}

// Here n counts the rows above. If the first result has 2 matches and a note, the second file's
// row has n = 4 and lies at 4 * 22 + 4 = 92. The note cannot be selected but still takes up
// height, so it is counted.
std::optional<double> rowOffset(const Row& row, const QList<FileSearchResult>& results, const QSet<QUrl>& collapsed) {
  qint64 n = 0;
  for (const FileSearchResult& result : results) {
    if (row.kind == Row::Kind::file && row.url == result.url) return double(n) * rowHeight + padding;
    ++n;
    // A match in a folded file is not listed, so it has no offset.
    if (collapsed.contains(result.url)) continue;
    if (row.kind == Row::Kind::match && row.url == result.url) {
      for (qsizetype k = 0; k < result.lineMatches.size(); ++k)
        if (result.lineMatches[k].id == row.id) return double(n + k) * rowHeight + padding;
      return std::nullopt;
    }
    n += result.lineMatches.size() + (result.limited ? 1 : 0);
  }
  return std::nullopt;
}

double contentHeight(const QList<FileSearchResult>& results, const QSet<QUrl>& collapsed) {
  qint64 n = 0;
  for (const FileSearchResult& result : results) n += rowsOf(result, collapsed);
  // An empty list is still 8 high, from the two paddings.
  return double(n) * rowHeight + 2 * padding;
}

QList<Line> linesIn(const QList<FileSearchResult>& results, const QSet<QUrl>& collapsed, double top, double bottom) {
  QList<Line> lines;
  double y = padding;
  for (int r = 0; r < results.size() && y < bottom; ++r) {
    const FileSearchResult& result = results[r];
    const int count = rowsOf(result, collapsed);
    // A file that ends at or above top is passed in one step, however many matches it has.
    if (y + count * rowHeight <= top) {
      y += count * rowHeight;
      continue;
    }
    // With one file of 3 matches the rows lie at 4, 26, 48 and 70. For top 26 and bottom 50 the
    // file row ends exactly at top and is left out, matches 0 and 1 are added, and the loop stops
    // at 70.
    for (int k = 0; k < count && y < bottom; ++k, y += rowHeight) {
      if (y + rowHeight <= top) continue;
      if (k == 0)
        lines.append({Line::Kind::file, r, -1, y});
      else if (k <= result.lineMatches.size())
        lines.append({Line::Kind::match, r, k - 1, y});
      else
        lines.append({Line::Kind::note, r, -1, y});
    }
  }
  return lines;
}

// The indices are checked against the results passed in, which may be shorter than those the line
// was made from. A note gives none.
std::optional<Row> rowOf(const Line& line, const QList<FileSearchResult>& results) {
  if (line.result < 0 || line.result >= results.size()) return std::nullopt;
  const FileSearchResult& result = results[line.result];
  if (line.kind == Line::Kind::file) return Row::file(result.url);
  if (line.kind == Line::Kind::match && line.match >= 0 && line.match < result.lineMatches.size())
    return Row::match(result.lineMatches[line.match].id, result.url);
  return std::nullopt;
}

// The pointer leads into the results list and holds only while that list is unchanged.
const LineMatch* lineMatch(const QUuid& id, const QUrl& url, const QList<FileSearchResult>& results) {
  const auto result = std::find_if(results.cbegin(), results.cend(), [&](const FileSearchResult& r) { return r.url == url; });
  if (result == results.cend()) return nullptr;
  for (const LineMatch& match : result->lineMatches)
    if (match.id == id) return &match;
  return nullptr;
}

std::optional<Row> moveSelection(const std::optional<Row>& selected, int delta, const QList<FileSearchResult>& results,
                                 const QSet<QUrl>& collapsed) {
  const QList<Row> rows = visibleRows(results, collapsed);
  if (rows.isEmpty()) return std::nullopt;
  // Also -1 when the selected match sits in a folded file.
  const qsizetype at = selected ? rows.indexOf(*selected) : -1;
  if (at < 0) return delta < 0 ? rows.last() : rows.first();
  return rows[std::clamp<qsizetype>(at + delta, 0, rows.size() - 1)];
}

void toggleCollapsed(ListState& state, const QUrl& url) {
  // QSet's remove returns false when the URL was not in the set, which is when it must go in.
  if (!state.collapsed.remove(url)) state.collapsed.insert(url);
}

// Null does not tell the cases apart: nothing selected, a file row just toggled, or a match id
// that these results do not contain.
const LineMatch* activateSelection(ListState& state, const QList<FileSearchResult>& results) {
  if (!state.selected) return nullptr;
  if (state.selected->kind == Row::Kind::match) return lineMatch(state.selected->id, state.selected->url, results);
  toggleCollapsed(state, state.selected->url);
  return nullptr;
}

// Pressed twice on a match, this first selects the file row and then folds it. The selection stays
// visible, since a folded file keeps its row.
void collapseOrSelectParent(ListState& state) {
  if (!state.selected) return;
  if (state.selected->kind == Row::Kind::match)
    state.selected = Row::file(state.selected->url);
  else
    state.collapsed.insert(state.selected->url);
}

void expandSelection(ListState& state) {
  if (state.selected && state.selected->kind == Row::Kind::file) state.collapsed.remove(state.selected->url);
}

std::optional<double> revealOffset(double y, const ScrollGeo& geo) {
  if (geo.visibleHeight <= 0) return std::nullopt;
  // The half point at either edge absorbs rounding, so a row that just fits causes no scroll.
  if (y >= geo.visibleMinY - 0.5 && y + rowHeight <= geo.visibleMinY + geo.visibleHeight + 0.5) return std::nullopt;
  // Scrolls as little as possible: a row above goes to the top edge, one below to the bottom edge.
  // With visibleMinY 100, height 200 and y 290, the target is 290 + 22 - 200 = 112.
  const double target = y < geo.visibleMinY ? y : y + rowHeight - geo.visibleHeight;
  double clamped = 0;
  if (target > 0 && geo.contentHeight - geo.visibleHeight >= 0) clamped = std::min(target, geo.contentHeight - geo.visibleHeight);
  // Carries over whatever distance the view keeps between its offset and visibleMinY; in that
  // example the offset grows by 12.
  return geo.offsetY - geo.visibleMinY + clamped;
}

QString relativeFolder(const QUrl& file, const QUrl& root) {
  const QString rootPath = QDir::cleanPath(root.toLocalFile());
  const QString path = file.toLocalFile();
  const QString folder = QDir::cleanPath(path.left(std::max<qsizetype>(0, path.lastIndexOf(QLatin1Char('/')))));
  if (folder == rootPath) return {};
  // The closing slash keeps /p/app2 from passing as a folder inside /p/app. A root of / already
  // ends in one.
  const QString prefix = rootPath.endsWith(QLatin1Char('/')) ? rootPath : rootPath + QLatin1Char('/');
  return folder.startsWith(prefix) ? folder.mid(prefix.size()) : folder;
}

HighlightedLine highlightedLine(const LineMatch& match, bool highlighted, qsizetype limit) {
  const QString& line = match.lineText;
  qsizetype i = 0;
  while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t'))) ++i;
  HighlightedLine shown;
  shown.highlighted = highlighted;
  // A long line is painted from its start only; the rest is past the row's right edge anyway.
  shown.text = line.mid(i, limit >= 0 ? limit : -1);
  // The match counts from the line's start, the shown text from its first non-blank. With 4
  // leading spaces, location 8 becomes 4.
  const qsizetype start = std::max<qsizetype>(0, match.rangeInLine.location - i);
  // A match beyond the limit comes out below 1, and the line is shown without emphasis.
  const qsizetype length = std::max<qsizetype>(0, std::min<qsizetype>(match.rangeInLine.length, shown.text.size() - start));
  if (length < 1) return shown;
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, shown.text);
  characters.setPosition(start);
  // An edge inside a grapheme, such as between a letter and its combining accent, drops the
  // emphasis but keeps the text.
  if (!characters.isAtBoundary()) return shown;
  characters.setPosition(start + length);
  if (!characters.isAtBoundary()) return shown;
  shown.emphasis = TextRange{start, length};
  return shown;
}

}  // namespace SearchRows
