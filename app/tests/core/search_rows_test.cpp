/*
 * Checks how search results are laid out as one list of rows: each file, then its matches unless
 * the file's URL is in the folded set. Positions, arrow keys, folding and scrolling are tested
 * against that order. The functions work on results, folded set and selection passed in by the
 * caller, so a fixture with two results is enough. The last two tests cover the folder label and
 * the shown line with its marked match.
 */
#include "core/search/search_rows.h"

#include <gtest/gtest.h>

namespace search_rows_test {

using namespace SearchRows;

// Each match gets a new random id, so a match row can only be named through the result that holds
// it. That is why the fixture keeps its results and builds rows from them.
FileSearchResult result(const QString& path, int matches, bool limited = false) {
  FileSearchResult r;
  r.url = QUrl::fromLocalFile(path);
  r.limited = limited;
  for (int i = 0; i < matches; ++i) {
    LineMatch m;
    m.id = QUuid::createUuid();
    m.fileRange = {i * 10, 3};
    m.lineNumber = i + 1;
    m.lineText = QStringLiteral("line with foo");
    // In "line with foo" the word foo starts at 10.
    m.rangeInLine = {10, 3};
    r.lineMatches.append(m);
  }
  return r;
}

// Files a (3 matches) and b (2, limited).
struct Fixture {
  QList<FileSearchResult> results{result("/p/a.rnl", 3), result("/p/sub/b.rnl", 2, true)};
  Row a() const { return Row::file(results[0].url); }
  Row b() const { return Row::file(results[1].url); }
  Row m(int file, int k) const { return Row::match(results[file].lineMatches[k].id, results[file].url); }
};

TEST(SearchRows, PlacesEveryRowFromOnePassOverTheResults) {
  Fixture f;
  const QList<Row> order{f.a(), f.m(0, 0), f.m(0, 1), f.m(0, 2), f.b(), f.m(1, 0), f.m(1, 1)};
  EXPECT_EQ(visibleRows(f.results, {}), order);
  // The top padding is 4 and a row is 22 high, so row i starts at 4 + 22 × i.
  const double tops[] = {4, 26, 48, 70, 92, 114, 136};
  for (int i = 0; i < order.size(); ++i) EXPECT_EQ(rowOffset(order[i], f.results, {}), tops[i]) << i;
  // The note row under b takes 158 to 180, then the bottom padding.
  EXPECT_EQ(contentHeight(f.results, {}), 184);
  // The last match spans 136 to 158, so it is still partly below 150 and comes back together with
  // the note.
  const QList<Line> lines = linesIn(f.results, {}, 150, 1000);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[1].kind, Line::Kind::note);
  EXPECT_EQ(lines[1].y, 158);

  // a folded: b moves up under it.
  const QSet<QUrl> folded{f.results[0].url};
  // Folding hides the three matches of a but not its own row at 4, so b follows at 26 and its
  // first match at 48.
  EXPECT_EQ(rowOffset(f.b(), f.results, folded), 26);
  EXPECT_EQ(rowOffset(f.m(1, 0), f.results, folded), 48);
  EXPECT_EQ(rowOffset(f.m(0, 0), f.results, folded), std::nullopt);
  EXPECT_EQ(linesIn(f.results, folded, 0, 30).size(), 2);
  // A match of an old run is nowhere.
  EXPECT_EQ(rowOffset(Row::match(QUuid::createUuid(), f.results[0].url), f.results, {}), std::nullopt);
}

TEST(SearchRows, ArrowsWalkTheRowsAndStopAtTheEnds) {
  Fixture f;
  const QSet<QUrl> bFolded{f.results[1].url};
  const Row stale = Row::match(QUuid::createUuid(), f.results[0].url);
  struct Case {
    const char* name;
    std::optional<Row> selected;
    int delta;
    QSet<QUrl> collapsed;
    Row expected;
  };
  // With nothing selected, down starts at the first row and up at the last visible one. A selected
  // row that is no longer shown is treated the same way: with b folded, moving up from one of its
  // matches lands on b itself, now the last row.
  const Case cases[] = {
      {"down from nothing", std::nullopt, 1, {}, f.a()},
      {"up from nothing", std::nullopt, -1, {}, f.m(1, 1)},
      {"up from nothing, b folded", std::nullopt, -1, bFolded, f.b()},
      {"down on the last", f.m(1, 1), 1, {}, f.m(1, 1)},
      {"up on the first", f.a(), -1, {}, f.a()},
      {"down into b", f.m(0, 2), 1, {}, f.b()},
      {"a stale match counts as none", stale, 1, {}, f.a()},
      {"a folded match counts as none", f.m(1, 0), -1, bFolded, f.b()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(moveSelection(c.selected, c.delta, f.results, c.collapsed), c.expected);
  }
  EXPECT_EQ(moveSelection(std::nullopt, 1, {}, {}), std::nullopt);
}

TEST(SearchRows, ReturnAndTheSideArrowsFoldAndOpen) {
  Fixture f;
  ListState state;
  state.selected = f.a();
  // On a file row the call switches the folding and returns null. On a match row it returns a
  // pointer into the results passed in, so that list must outlive the use of the pointer.
  EXPECT_EQ(activateSelection(state, f.results), nullptr);
  EXPECT_TRUE(state.collapsed.contains(f.results[0].url));
  activateSelection(state, f.results);
  EXPECT_TRUE(state.collapsed.isEmpty());

  state.selected = f.m(1, 1);
  EXPECT_EQ(activateSelection(state, f.results), &f.results[1].lineMatches[1]);
  // From a match, the first call only moves the selection up to its file; folding takes a second
  // call.
  collapseOrSelectParent(state);
  EXPECT_EQ(state.selected, f.b());
  EXPECT_TRUE(state.collapsed.isEmpty());
  collapseOrSelectParent(state);
  EXPECT_TRUE(state.collapsed.contains(f.results[1].url));
  expandSelection(state);
  EXPECT_TRUE(state.collapsed.isEmpty());

  // A match of an old run opens nothing.
  state.selected = Row::match(QUuid::createUuid(), f.results[0].url);
  EXPECT_EQ(activateSelection(state, f.results), nullptr);
  state.selected.reset();
  EXPECT_EQ(activateSelection(state, f.results), nullptr);
  collapseOrSelectParent(state);
  EXPECT_TRUE(state.collapsed.isEmpty());
}

TEST(SearchRows, RevealsARowAtTheNearerEdge) {
  // The view shows 100 to 300 of a content 1000 high. A row at 278.5 ends at 300.5, half a point
  // past the edge, and still counts as in view.
  const ScrollGeo geo{100, 200, 100, 1000};
  EXPECT_EQ(revealOffset(50, geo), 50);           // above: to the top
  EXPECT_EQ(revealOffset(400, geo), 400 + 22 - 200);  // below: to the bottom
  // Aligning the row's bottom would give 990 + 22 - 200 = 812, but the furthest offset is 1000 -
  // 200 = 800.
  EXPECT_EQ(revealOffset(990, geo), 800);         // clamped to the content
  EXPECT_EQ(revealOffset(120, geo), std::nullopt);  // in view
  EXPECT_EQ(revealOffset(278.5, geo), std::nullopt);
  // A view without height gives no offset.
  EXPECT_EQ(revealOffset(400, ScrollGeo{0, 0, 0, 1000}), std::nullopt);
  EXPECT_EQ(revealOffset(400, ScrollGeo{0, 300, 0, 100}), 0);  // content shorter than the view
}

TEST(SearchRows, ShowsTheFolderBelowTheProject) {
  const QUrl root = QUrl::fromLocalFile("/work/p");
  EXPECT_EQ(relativeFolder(QUrl::fromLocalFile("/work/p/main.rnl"), root), "");
  EXPECT_EQ(relativeFolder(QUrl::fromLocalFile("/work/p/chapters/intro/a.rnl"), root), "chapters/intro");
  // The root must match whole path components: /work/p2 begins with the characters of /work/p but
  // lies outside it, so its full path is shown.
  EXPECT_EQ(relativeFolder(QUrl::fromLocalFile("/work/p2/a.rnl"), root), "/work/p2");
  EXPECT_EQ(relativeFolder(QUrl::fromLocalFile("/p/x/a.rnl"), QUrl::fromLocalFile("/")), "p/x");
}

TEST(SearchRows, MarksTheMatchInTheShownLine) {
  struct Case {
    const char* name;
    QString line;
    TextRange range;
    // With -1 the line isn't cut.
    qsizetype limit;
    QString text;
    std::optional<TextRange> emphasis;
  };
  // Dropping two leading tabs moves the range from 10 to 8. A range running past the end is
  // clipped, so length 10 from 1 in "abc" becomes 2. One that would split a surrogate pair, or has
  // nothing left to cover, gives no emphasis.
  const Case cases[] = {
      {"leading tabs dropped", "\t\tlet x = foo", {10, 3}, -1, "let x = foo", TextRange{8, 3}},
      {"zero length", "abc", {1, 0}, -1, "abc", std::nullopt},
      {"past the end, clipped", "abc", {1, 10}, -1, "abc", TextRange{1, 2}},
      {"starting in the dropped blanks", "  abc", {0, 3}, -1, "abc", TextRange{0, 3}},
      {"wholly past the end", "abc", {5, 2}, -1, "abc", std::nullopt},
      {"half an emoji", QString::fromUtf8("a😀b"), {1, 1}, -1, QString::fromUtf8("a😀b"), std::nullopt},
      {"a whole emoji", QString::fromUtf8("a😀b"), {1, 2}, -1, QString::fromUtf8("a😀b"), TextRange{1, 2}},
      {"a long line keeps its start", QString(100, 'x') + "foo", {100, 3}, 50, QString(50, 'x'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineMatch match;
    match.lineText = c.line;
    match.rangeInLine = c.range;
    const HighlightedLine shown = highlightedLine(match, false, c.limit);
    EXPECT_EQ(shown.text, c.text);
    EXPECT_EQ(shown.emphasis, c.emphasis);
  }
}

}  // namespace search_rows_test
