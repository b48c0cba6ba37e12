// SearchRows: the geometry and keyboard rules of the project search's result list, as functions
// of the results and the list's own state. Every row (file, match, truncation note) is exactly
// `rowHeight` high with `padding` above the first and below the last, so positions come from one
// pass over the results and nothing is measured. Pure; main thread by use.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

#include "core/editor/text_range.h"
#include "core/search/project_search_scan.h"

namespace SearchRows {

inline constexpr double rowHeight = 22;
inline constexpr double padding = 4;

// A selectable row: a file's, or one match's in that file.
struct Row {
  enum class Kind { file, match };
  Kind kind = Kind::file;
  QUrl url;
  QUuid id;  // match rows only

  static Row file(const QUrl& url) { return {Kind::file, url, {}}; }
  static Row match(const QUuid& id, const QUrl& url) { return {Kind::match, url, id}; }
  bool operator==(const Row& other) const {
    return kind == other.kind && url == other.url && (kind == Kind::file || id == other.id);
  }
};

// The list's scroll geometry as the view last reported it, in points.
struct ScrollGeo {
  double visibleMinY = 0;
  double visibleHeight = 0;
  double offsetY = 0;
  double contentHeight = 0;
  bool operator==(const ScrollGeo&) const = default;
};

// What the list keeps across searches and tab switches.
struct ListState {
  QSet<QUrl> collapsed;
  std::optional<Row> selected;
  ScrollGeo scrollGeo;
};

// One painted line of the list; `match` is the index in the result's matches (match lines).
struct Line {
  enum class Kind { file, match, note };
  Kind kind = Kind::file;
  int result = 0;
  int match = -1;
  double y = 0;
};

// The selectable rows in order: each file, then its matches unless folded. Notes are skipped.
QList<Row> visibleRows(const QList<FileSearchResult>& results, const QSet<QUrl>& collapsed);
// The top of the row in content coordinates; none when it is not listed.
std::optional<double> rowOffset(const Row& row, const QList<FileSearchResult>& results, const QSet<QUrl>& collapsed);
double contentHeight(const QList<FileSearchResult>& results, const QSet<QUrl>& collapsed);
// The lines meeting [top, bottom), skipping whole files above without visiting their matches.
QList<Line> linesIn(const QList<FileSearchResult>& results, const QSet<QUrl>& collapsed, double top, double bottom);
std::optional<Row> rowOf(const Line& line, const QList<FileSearchResult>& results);

// The first result of `url`, and in it the match `id`; other results are not searched.
const LineMatch* lineMatch(const QUuid& id, const QUrl& url, const QList<FileSearchResult>& results);

// Up and down: the next selection, starting over from the first row (down) or the last (up) when
// the selected row is not listed; the ends stay put. None only when there are no rows.
std::optional<Row> moveSelection(const std::optional<Row>& selected, int delta, const QList<FileSearchResult>& results,
                                 const QSet<QUrl>& collapsed);
void toggleCollapsed(ListState& state, const QUrl& url);
// Return: a selected match to open with the keyboard in the editor; a file row folds or unfolds.
const LineMatch* activateSelection(ListState& state, const QList<FileSearchResult>& results);
// Left: a match selects its file row, a file row folds. Right: a file row unfolds.
void collapseOrSelectParent(ListState& state);
void expandSelection(ListState& state);

// Where to scroll to bring a row at `y` into view, clamped to the content; none when it is
// already in view or the list has no height yet.
std::optional<double> revealOffset(double y, const ScrollGeo& geo);

// The file's folder below the project folder; empty at the top level, the whole folder outside.
QString relativeFolder(const QUrl& file, const QUrl& root);

// A match's line as a row shows it: leading blanks and tabs dropped, at most `limit` units kept,
// and the match's part marked when it is not empty and falls on character boundaries.
struct HighlightedLine {
  QString text;
  std::optional<TextRange> emphasis;  // bold; white ink when highlighted, else on the accent tint
  bool highlighted = false;           // the whole line in white ink
};
HighlightedLine highlightedLine(const LineMatch& match, bool highlighted, qsizetype limit = -1);

}  // namespace SearchRows
