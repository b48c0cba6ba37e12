/*
 * Runs the project search controller against real files in a temporary folder and checks what it
 * publishes, from a change of the query to the replaced text. Two clocks are at work: the delay
 * before a run and the flushing of batches follow fake timers that a test advances by hand, while
 * the scan takes real time and delivers through the event loop. A test therefore writes its files,
 * opens the fixture, changes the query, advances the delay and then settles. Without the delay
 * there is no run to wait for, and without settling its results stay undelivered.
 */
#include "core/search/project_search_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include "core/workspace/open_document.h"
#include "core/workspace/undo_manager.h"
#include "core/workspace/workspace.h"
#include "fake_timers.h"
#include "temp_folder.h"

namespace project_search_controller_test {

using vorel_test::FakeTimers;

// Reads the folders not yet read and descends into the others too, so a second call after a
// refresh picks up what is new. Without it the children of an unread folder are missing from the
// tree that the search works from.
void loadTree(FileNode& node) {
  if (!node.isDirectory) return;
  if (!node.didLoad) {
    node.children = node.loadChildren();
    node.didLoad = true;
  }
  for (const auto& child : *node.children) loadTree(*child);
}

// A project on disk, its workspace with the whole tree loaded, and a controller, in fake time.
struct Search : vorel_test::TempFolder {
  FakeTimers timers;
  std::unique_ptr<Workspace> workspace;
  std::unique_ptr<ProjectSearchController> controller;

  // Call this after the files are written. The tree is read here once, so a file added later needs
  // a refresh of the workspace and another loadTree.
  ProjectSearchController& open() {
    workspace = std::make_unique<Workspace>(QUrl::fromLocalFile(dir.path()));
    loadTree(*workspace->root());
    controller = std::make_unique<ProjectSearchController>(*workspace);
    return *controller;
  }
  // Lets the running scan finish and deliver.
  void settle() {
    // The limit counts real time, since fake time moves only when the loop below moves it. Each
    // round needs both halves: processing events lets in what the scan has posted, and advancing
    // by flushMs lets a waiting batch go out.
    const QDeadlineTimer deadline(20000);
    while (controller->isSearching() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      timers.advance(ProjectSearchController::flushMs);
    }
    ASSERT_FALSE(controller->isSearching());
  }
  // Needs a query that differs from the current one: an equal query starts no run, and settle then
  // returns at once with the old results. The delay has to pass first because settle waits only
  // while a run is going.
  void search(const QString& query) {
    controller->setQuery(query);
    timers.advance(ProjectSearchController::debounceMs);
    settle();
  }
  QStringList found() const {
    QStringList files;
    for (const FileSearchResult& r : controller->results())
      files << QStringLiteral("%1:%2").arg(workspace->relativePath(r.url)).arg(r.lineMatches.size());
    return files;
  }
};

// Each change restarts the delay. The changes come at 0, 100 and 200 ms, so the run is due at 380
// and not at 180; at 379 nothing has started.
TEST(ProjectSearchController, StartsOneRun180msAfterTheLastChange) {
  Search s;
  s.write("a.rnl", "foo fo f\n");
  s.write("b.rnl", "nothing\n");
  ProjectSearchController& c = s.open();
  c.setQuery("f");
  s.timers.advance(100);
  c.setQuery("fo");
  s.timers.advance(100);
  c.setQuery("foo");
  s.timers.advance(179);
  EXPECT_FALSE(c.isSearching());
  const int before = c.runID();
  s.timers.advance(1);
  EXPECT_TRUE(c.isSearching());
  EXPECT_EQ(c.runID(), before + 1);
  s.settle();
  EXPECT_EQ(s.found(), QStringList{"a.rnl:1"});
  EXPECT_EQ(c.matchCount(), 1);
  EXPECT_EQ(c.fileCount(), 1);

  // Equal values start nothing.
  const int finished = c.runID();
  c.setQuery("foo");
  c.setOptions(SearchOptions{});
  s.timers.advance(1000);
  EXPECT_EQ(c.runID(), finished);

  // While the next run waits, the old results stay.
  c.setQuery("fo");
  s.timers.advance(100);
  EXPECT_EQ(s.found(), QStringList{"a.rnl:1"});
  EXPECT_FALSE(c.isSearching());
  s.timers.advance(80);
  s.settle();
  EXPECT_EQ(s.found(), QStringList{"a.rnl:2"});
}

// Blank queries and bad expressions take effect inside setQuery, before any delay; a query that
// can be searched waits for the timer.
TEST(ProjectSearchController, ClearsForBlanksAndBadExpressions) {
  Search s;
  s.write("a.rnl", "[a] a\n");
  ProjectSearchController& c = s.open();
  s.search("a");
  ASSERT_EQ(c.matchCount(), 2);

  c.setQuery("   ");
  EXPECT_TRUE(c.results().isEmpty());
  EXPECT_EQ(c.matchCount(), 0);
  EXPECT_FALSE(c.regexError());
  const int cleared = c.runID();
  s.timers.advance(1000);
  EXPECT_EQ(c.runID(), cleared);

  c.setOptions(SearchOptions{SearchMatchMode::regex, false});
  c.setQuery("[a");
  EXPECT_EQ(c.regexError(), QStringLiteral("Missing closing bracket in the regular expression at offset 2."));
  EXPECT_TRUE(c.results().isEmpty());
  s.timers.advance(1000);
  EXPECT_FALSE(c.isSearching());

  c.setQuery("[a]");
  EXPECT_FALSE(c.regexError());
  s.timers.advance(ProjectSearchController::debounceMs);
  s.settle();
  EXPECT_EQ(c.matchCount(), 2);

  // Back to plain text, the bad expression is searched as it reads.
  c.setQuery("[a");
  ASSERT_TRUE(c.regexError());
  c.setOptions(SearchOptions{SearchMatchMode::containing, false});
  EXPECT_FALSE(c.regexError());
  s.timers.advance(ProjectSearchController::debounceMs);
  s.settle();
  EXPECT_EQ(c.matchCount(), 1);
}

// Each file holds 20000 times a and a single b, which keeps the first run busy and makes a stray
// batch from it push the count far beyond the 40 matches of the second.
TEST(ProjectSearchController, PublishesOnlyTheCurrentRun) {
  Search s;
  for (int i = 0; i < 40; ++i) s.write(QStringLiteral("f%1.rnl").arg(i, 2, 10, QLatin1Char('0')), QByteArray(20000, 'a') + " b\n");
  ProjectSearchController& c = s.open();
  QList<bool> searching;
  QObject::connect(&c, &ProjectSearchController::isSearchingChanged, [&] { searching.append(c.isSearching()); });
  QList<bool> limitedAtBatches;
  QObject::connect(&c, &ProjectSearchController::resultsChanged, [&] { limitedAtBatches.append(c.resultsLimited()); });

  c.setQuery("a");
  s.timers.advance(ProjectSearchController::debounceMs);
  ASSERT_TRUE(c.isSearching());
  c.setQuery("b");
  s.timers.advance(ProjectSearchController::debounceMs);
  s.settle();
  // The first run's batches and finish went nowhere, and never ended the second's search.
  EXPECT_EQ(searching, (QList<bool>{true, true, false}));
  EXPECT_EQ(c.matchCount(), 40);
  EXPECT_EQ(c.fileCount(), 40);
  // Keeps the event loop turning for 200 ms of real time, so that a late delivery from the
  // replaced run would arrive before the counts are checked again.
  const QDeadlineTimer linger(200);
  while (!linger.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(c.matchCount(), 40);
  ASSERT_EQ(c.results().size(), 40);
  // Files may finish in a different order from the one they were listed in, yet the results must
  // stand in listed order. Every file matches here, so position and order agree without gaps.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(c.results()[i].order, i);
  EXPECT_FALSE(c.resultsLimited());

  // A run over the cap says so only when it ends.
  limitedAtBatches.clear();
  s.search("a");
  EXPECT_TRUE(c.resultsLimited());
  EXPECT_EQ(c.matchCount(), 10000);
  ASSERT_FALSE(limitedAtBatches.isEmpty());
  EXPECT_FALSE(limitedAtBatches.contains(true));
}

TEST(ProjectSearchController, ReplacesInTheEditorAsOneUndoStep) {
  Search s;
  const QUrl a = s.write("a.rnl", "cat and cat\n");
  const QUrl b = s.write("b.rnl", "one cat\n");
  ProjectSearchController& c = s.open();
  Workspace& w = *s.workspace;
  w.selectFile(a);
  s.search("cat");
  ASSERT_EQ(c.matchCount(), 3);

  c.setReplacement("dog");
  c.replace(a);
  EXPECT_EQ(w.document.text(), QStringLiteral("dog and dog\n"));
  EXPECT_TRUE(w.isDirty());
  EXPECT_EQ(s.read("a.rnl"), "cat and cat\n");  // saving is the workspace's
  EXPECT_EQ(w.text(b), std::nullopt);
  w.store.activeDocument->undoManager().undo();
  EXPECT_EQ(w.store.activeDocument->nativeText(), QStringLiteral("cat and cat\n"));
  // The replacement searches again, as any change of the query does.
  s.timers.advance(ProjectSearchController::debounceMs);
  EXPECT_TRUE(c.isSearching());
  s.settle();
}

// Both cases use the replacement $1. With v(\d) it stands for the captured digit, so x v1 v1
// becomes x 1 1; with the plain query v1 it is inserted as it reads, giving x $1 $1.
TEST(ProjectSearchController, ReplacesEverywhereWithTemplatesOnlyInRegexMode) {
  struct Case {
    SearchMatchMode mode;
    QString query;
    QString a;
    QString b;
  };
  const Case cases[] = {
      {SearchMatchMode::regex, "v(\\d)", "x 1 1\n", "2\n"},
      {SearchMatchMode::containing, "v1", "x $1 $1\n", "v2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.toStdString());
    Search s;
    const QUrl a = s.write("a.rnl", "x v1 v1\n");
    const QUrl b = s.write("sub/b.rnl", "v2\n");
    s.write("untouched.rnl", "v1\n");
    ProjectSearchController& controller = s.open();
    controller.setOptions(SearchOptions{c.mode, false});
    s.search(c.query);
    // A file that was not listed stays as it is, even when it would match now.
    QFile::remove(s.path("untouched.rnl"));
    s.write("untouched.rnl", "zzz\n");
    controller.setReplacement("$1");
    controller.replaceAll();
    EXPECT_EQ(s.workspace->text(a), c.a);
    EXPECT_EQ(s.workspace->text(b).value_or(QStringLiteral("v2\n")), c.b);
    EXPECT_EQ(s.workspace->text(s.url("untouched.rnl")), std::nullopt);
  }
}

TEST(ProjectSearchController, ReplacesAllWithTheResultsPresentDuringARun) {
  Search s;
  const QUrl a = s.write("a.rnl", "cat\n");
  ProjectSearchController& c = s.open();
  s.search("cat");
  const QUrl b = s.write("b.rnl", "cat\n");
  s.workspace->refreshAfterDiskChange();
  loadTree(*s.workspace->root());
  c.setQuery("ca");
  s.timers.advance(ProjectSearchController::debounceMs);
  // No events have been processed since the run began, so none of its batches can have come in.
  // The matches found for cat no longer count, and replaceAll must not fall back on them.
  ASSERT_TRUE(c.isSearching());
  // The new run has delivered nothing yet: nothing is replaced.
  c.setReplacement("x");
  c.replaceAll();
  EXPECT_EQ(s.workspace->text(a), std::nullopt);
  s.settle();
  ASSERT_EQ(c.fileCount(), 2);
  c.replaceAll();
  EXPECT_EQ(s.workspace->text(a), QStringLiteral("xt\n"));
  EXPECT_EQ(s.workspace->text(b), QStringLiteral("xt\n"));
}

// Compares the controller's scan with a plain loop over the same files. The loop uses the
// controller's own reading and matching, so the test covers how work is divided and merged, not
// the matching itself.
TEST(ProjectSearchController, FindsWhatASingleThreadFinds) {
  Search s;
  QList<QString> names;
  for (int i = 0; i < 200; ++i) {
    const QString name = QStringLiteral("d%1/e%2/f%3.rnl").arg(i % 7).arg(i % 3).arg(i);
    QByteArray body;
    for (int line = 0; line < 1 + i % 5; ++line) body += QByteArray("line ") + QByteArray::number(line) + (i % 4 ? " needle\r\n" : " hay\n");
    if (i % 9 == 0) body += "needle needle";
    s.write(name, body);
    names << name;
  }
  ProjectSearchController& c = s.open();
  Workspace& w = *s.workspace;
  // File 8 holds only hay on disk, since 8 divides by 4 but not by 9, so a result for it can come
  // only from the editor's text.
  const QUrl edited = s.url(names[8]);
  w.selectFile(edited);
  w.document.setText(QStringLiteral("needle\nneedle in the editor\n"));
  s.search("needle");

  QList<QUrl> files;
  Workspace::collectFileURLs(*w.root(), files);
  ASSERT_EQ(files.size(), 200);
  const QHash<QUrl, QString> open = w.textsByURL();
  QList<FileSearchResult> expected;
  for (int i = 0; i < files.size(); ++i) {
    const std::optional<QString> text =
        open.contains(files[i]) ? open.value(files[i]) : ProjectSearchController::readSearchableText(files[i]);
    ASSERT_TRUE(text);
    const QList<TextRange> ranges = c.options().matchRanges(*text, "needle");
    // i also counts files without a match, so the expected orders have gaps: an order is the place
    // among the scanned files, not among the results.
    if (!ranges.isEmpty()) expected.append({files[i], ProjectSearchController::lineMatches(ranges, *text), i, false});
  }
  ASSERT_EQ(c.results().size(), expected.size());
  int matches = 0;
  for (qsizetype i = 0; i < expected.size(); ++i) {
    const FileSearchResult& got = c.results()[i];
    SCOPED_TRACE(got.url.toString().toStdString());
    ASSERT_EQ(got.url, expected[i].url);
    EXPECT_EQ(got.order, expected[i].order);
    ASSERT_EQ(got.lineMatches.size(), expected[i].lineMatches.size());
    for (qsizetype k = 0; k < got.lineMatches.size(); ++k) {
      EXPECT_EQ(got.lineMatches[k].fileRange, expected[i].lineMatches[k].fileRange);
      EXPECT_EQ(got.lineMatches[k].rangeInLine, expected[i].lineMatches[k].rangeInLine);
      EXPECT_EQ(got.lineMatches[k].lineNumber, expected[i].lineMatches[k].lineNumber);
      EXPECT_EQ(got.lineMatches[k].lineText, expected[i].lineMatches[k].lineText);
    }
    matches += int(got.lineMatches.size());
  }
  EXPECT_EQ(c.fileCount(), expected.size());
  EXPECT_EQ(c.matchCount(), matches);
  EXPECT_EQ(c.results()[0].url, files[0]);
  // The editor's text won over the disk's.
  const auto editedResult = std::find_if(c.results().cbegin(), c.results().cend(), [&](auto& r) { return r.url == edited; });
  ASSERT_NE(editedResult, c.results().cend());
  EXPECT_EQ(editedResult->lineMatches[1].lineText, QStringLiteral("needle in the editor"));
}

}  // namespace project_search_controller_test
