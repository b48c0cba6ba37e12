/*
 * Exercises the pieces below the controller's timing one at a time: turning match ranges into line
 * records, reading a file as text, scanning a list of files and collecting results under a cap.
 * The scan is called directly and has finished when it returns, so neither timers nor an event
 * loop are needed. Its results go into an accumulator, which applies the cap, and the tests take
 * them out with takePending, which leaves it empty.
 */
#include "core/search/project_search_scan.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include "core/search/project_search_controller.h"
#include "temp_folder.h"

namespace project_search_scan_test {

using Controller = ProjectSearchController;

TEST(ProjectSearchScan, PutsEachMatchOnTheLineOfItsStart) {
  struct Case {
    const char* name;
    QString text;
    QString query;
    SearchMatchMode mode;
    int lineNumber;
    QString lineText;
    TextRange rangeInLine;
  };
  const Case cases[] = {
      {"after a CR LF", "a\r\nb", "b", SearchMatchMode::containing, 2, "b", {0, 1}},
      {"before a CR LF", "a\r\nb", "a", SearchMatchMode::containing, 1, "a", {0, 1}},
      {"a last line without a break", "x\nlast one", "one", SearchMatchMode::containing, 2, "last one", {5, 3}},
      {"a lone CR joins lines", "a\rb\nc", "b", SearchMatchMode::containing, 1, "a\rb", {2, 1}},
      {"across a break, clipped", "xa\nb", "a\\nb", SearchMatchMode::regex, 1, "xa", {1, 1}},
      {"zero length", "ab\ncd", "(?=d)", SearchMatchMode::regex, 2, "cd", {1, 0}},
      {"at the end after a final feed", "ab\n", "$", SearchMatchMode::regex, 1, "ab", {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<TextRange> ranges = SearchOptions{c.mode, false}.matchRanges(c.text, c.query);
    ASSERT_FALSE(ranges.isEmpty());
    const QList<LineMatch> matches = Controller::lineMatches(ranges, c.text);
    ASSERT_EQ(matches.size(), ranges.size());
    EXPECT_EQ(matches[0].fileRange, ranges[0]);
    EXPECT_EQ(matches[0].lineNumber, c.lineNumber);
    EXPECT_EQ(matches[0].lineText, c.lineText);
    EXPECT_EQ(matches[0].rangeInLine, c.rangeInLine);
  }
  // Every match its own record and id, even on one line.
  const QList<LineMatch> three = Controller::lineMatches({{0, 1}, {2, 1}, {4, 1}}, QStringLiteral("a a a"));
  ASSERT_EQ(three.size(), 3);
  EXPECT_NE(three[0].id, three[1].id);
  EXPECT_EQ(three[2].lineText, QStringLiteral("a a a"));
}

// The size limit is inclusive: a file of maxFileBytes is read, one byte more is refused. The bytes
// FF and FE cannot occur in UTF-8. Invalid text, a folder and a missing file all give the same
// empty result.
TEST(ProjectSearchScan, ReadsOnlySmallUtf8Files) {
  vorel_test::TempFolder folder;
  const QByteArray full(int(Controller::maxFileBytes), 'a');
  EXPECT_TRUE(Controller::readSearchableText(folder.write("full.txt", full)).has_value());
  EXPECT_FALSE(Controller::readSearchableText(folder.write("over.txt", full + "a")).has_value());
  EXPECT_FALSE(Controller::readSearchableText(folder.write("bad.txt", "ok \xff\xfe ok")).has_value());
  EXPECT_EQ(Controller::readSearchableText(folder.write("fine.txt", "caf\xc3\xa9")), QStringLiteral("café"));
  folder.write("dir/inner.txt", "x");
  EXPECT_FALSE(Controller::readSearchableText(folder.url("dir")).has_value());
  EXPECT_FALSE(Controller::readSearchableText(folder.url("missing.txt")).has_value());
}

// The files of one scan, by name, with their match counts.
QMap<QString, int> scan(const Controller::ScanRequest& request) {
  ScanAccumulator accumulator;
  std::atomic<bool> cancelled{false};
  Controller::scanFiles(request, accumulator, cancelled);
  QMap<QString, int> found;
  for (const FileSearchResult& result : accumulator.takePending()) found[result.url.fileName()] = int(result.lineMatches.size());
  return found;
}

TEST(ProjectSearchScan, SkipsFilesByExtensionBeforeLookingAtOpenTexts) {
  vorel_test::TempFolder folder;
  Controller::ScanRequest request;
  request.query = QStringLiteral("word");
  for (const char* name : {"IMAGE.PNG", "photo.Png", "notes.key", "Makefile", "a.rnl", "archive.tar.gz", "big.rnl", "open.svg"})
    request.files.append(folder.write(name, "word"));
  // The disk copy is now four bytes over the limit, so the scan cannot read it. The match expected
  // for big.rnl can come only from the open text, which is just as long.
  folder.write("big.rnl", QByteArray(int(Controller::maxFileBytes), ' ') + "word");
  // Open texts win over the disk, whatever their size; one not listed is not searched.
  request.openTexts.insert(folder.url("a.rnl"), QStringLiteral("word word"));
  request.openTexts.insert(folder.url("big.rnl"), QString(int(Controller::maxFileBytes), QLatin1Char(' ')) + "word");
  request.openTexts.insert(folder.url("open.svg"), QStringLiteral("word"));
  request.openTexts.insert(folder.url("elsewhere.rnl"), QStringLiteral("word"));
  // Extensions are compared without regard to case, and the last one decides for archive.tar.gz.
  // open.svg is left out although its text is open, while Makefile, with no extension, is
  // searched.
  const QMap<QString, int> expected{{"Makefile", 1}, {"a.rnl", 2}, {"big.rnl", 1}};
  EXPECT_EQ(scan(request), expected);
  EXPECT_EQ(Controller::skippedExtensions().size(), 35);
}

// Four files of 4000 matches meet a cap of 10000: two fit whole, the third is cut to 2000 and
// marked limited, and the fourth is dropped.
TEST(ProjectSearchScan, CapsARunAtTenThousandMatches) {
  auto result = [](int order, int matches) {
    FileSearchResult r;
    r.url = QUrl::fromLocalFile(QStringLiteral("/p/%1").arg(order));
    r.order = order;
    r.lineMatches.resize(matches);
    return r;
  };
  ScanAccumulator accumulator;
  for (int order = 0; order < 4; ++order) accumulator.add(result(order, 4000));
  const QList<FileSearchResult> kept = accumulator.takePending();
  ASSERT_EQ(kept.size(), 3);
  EXPECT_EQ(kept[0].lineMatches.size(), 4000);
  EXPECT_FALSE(kept[1].limited);
  EXPECT_EQ(kept[2].lineMatches.size(), 2000);
  EXPECT_TRUE(kept[2].limited);
  EXPECT_TRUE(accumulator.capped());
  EXPECT_TRUE(accumulator.takePending().isEmpty());

  // A file that exactly fills the room is limited although nothing was cut.
  ScanAccumulator exact;
  exact.add(result(0, 9000));
  exact.add(result(1, 1000));
  const QList<FileSearchResult> filled = exact.takePending();
  ASSERT_EQ(filled.size(), 2);
  EXPECT_FALSE(filled[0].limited);
  EXPECT_TRUE(filled[1].limited);
  EXPECT_EQ(filled[1].lineMatches.size(), 1000);
  EXPECT_TRUE(exact.capped());
}

TEST(ProjectSearchScan, StopsStartingFilesOnceCapped) {
  vorel_test::TempFolder folder;
  Controller::ScanRequest request;
  request.query = QStringLiteral("x");
  request.width = 2;
  for (int i = 0; i < 10; ++i) request.files.append(folder.write(QStringLiteral("f%1.txt").arg(i), QByteArray(4000, 'x')));
  ScanAccumulator accumulator;
  std::atomic<bool> cancelled{false};
  Controller::scanFiles(request, accumulator, cancelled);
  EXPECT_TRUE(accumulator.capped());
  // With a width of 2, another file may still be in work when the cap is reached. It must neither
  // raise the total nor be marked as a second limited file.
  EXPECT_EQ(accumulator.totalMatches(), ScanAccumulator::cap);
  int limited = 0;
  for (const FileSearchResult& r : accumulator.takePending()) limited += r.limited;
  EXPECT_EQ(limited, 1);

  // A cancelled run starts nothing.
  ScanAccumulator none;
  cancelled = true;
  Controller::scanFiles(request, none, cancelled);
  EXPECT_EQ(none.totalMatches(), 0);
}

// The width is half the processors in whole numbers, held between 2 and 6: 11 gives 5, 3 gives 1
// and is raised to 2, 64 gives 32 and is lowered to 6.
TEST(ProjectSearchScan, SearchesTwoToSixFilesAtOnce) {
  const std::pair<int, int> cases[] = {{1, 2}, {3, 2}, {4, 2}, {8, 4}, {10, 5}, {11, 5}, {12, 6}, {16, 6}, {64, 6}};
  for (auto [processors, width] : cases) EXPECT_EQ(Controller::scanWidth(processors), width) << processors;
}

}  // namespace project_search_scan_test
