// In-editor search on EditorCore, and the find bar's model bound to it the way the code view binds
// them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <utility>
#include <vector>

#include "core/editor/editor_core.h"
#include "core/editor/services/search_controller.h"
#include "core/workspace/open_document.h"
#include "fake_timers.h"
#include "row_typesetter.h"

namespace editor_search_test {

struct RecordingHost final : EditorHost {
  int focusTaken = 0;
  std::vector<bool> highlightChanges;  // the bounce flag of each
  void takeFocus() override { ++focusTaken; }
  void focusedMatchDidChange(bool bounce) override { highlightChanges.push_back(bounce); }
};

struct Editor {
  vorel_test::RowTypesetter typesetter;
  RecordingHost host;
  std::unique_ptr<EditorCore> core;
  std::shared_ptr<OpenDocument> document;
  std::vector<std::pair<int, int>> reports;

  explicit Editor(const QString& text) {
    core = std::make_unique<EditorCore>(QString(), QStringLiteral("Mono@13.0"), 13);
    core->setTypesetter(&typesetter);
    core->setHost(&host);
    core->setBoundsWidth(400);
    document = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/p/a.rnl")), text, std::nullopt);
    core->presentDocument(document);
    core->onSearchStateChange = [this](int index, int count) { reports.push_back({index, count}); };
  }
  ~Editor() {
    core->setHost(nullptr);
    core->setTypesetter(nullptr);
  }
  void caret(qint64 at) {
    core->selectionAnchor = core->selectionHead = at;
    core->selection = TextRange{at, 0};
  }
  QList<qint64> matchStarts() const {
    QList<qint64> starts;
    for (const TextRange& match : core->searchMatches) starts.append(match.location);
    return starts;
  }
  QString text() const { return document->nativeText(); }
};

TEST(EditorSearch, FindsCaseInsensitivelyAndPicksTheNearestMatch) {
  {
    Editor e(QStringLiteral("xAbyaBzab"));
    e.core->setSearchQuery(QStringLiteral("ab"));
    EXPECT_EQ(e.matchStarts(), (QList<qint64>{1, 4, 7}));
    EXPECT_EQ(e.reports.back(), (std::pair<int, int>{0, 3}));
  }
  // Matches at 2, 9 and 11 with the head at 10: 9 and 11 are as near, the earlier wins.
  Editor e(QStringLiteral("xxabxxxxxabab"));
  e.caret(10);
  e.core->setSearchQuery(QStringLiteral("ab"));
  ASSERT_EQ(e.matchStarts(), (QList<qint64>{2, 9, 11}));
  EXPECT_EQ(e.core->currentMatchIndex, 1);
  ASSERT_TRUE(e.core->jumpHighlight);
  EXPECT_EQ(e.core->jumpHighlight->left(), 30 + 5 + 9 * 7);
  EXPECT_TRUE(e.host.highlightChanges.back());  // a new query bounces

  // Steps wrap both ways and leave the selection alone.
  e.core->findNext();
  e.core->findNext();
  EXPECT_EQ(e.core->currentMatchIndex, 0);
  e.core->findPrevious();
  EXPECT_EQ(e.core->currentMatchIndex, 2);
  EXPECT_EQ(e.reports.back(), (std::pair<int, int>{2, 3}));
  EXPECT_EQ(e.core->selection, (TextRange{10, 0}));

  // An edit searches again, near where it was, without a bounce.
  e.host.highlightChanges.clear();
  e.core->replaceCharacters(TextRange{0, 0}, QStringLiteral("AB"));
  EXPECT_EQ(e.matchStarts(), (QList<qint64>{0, 4, 11, 13}));
  EXPECT_EQ(e.core->currentMatchIndex, 0);
  ASSERT_FALSE(e.host.highlightChanges.empty());
  EXPECT_FALSE(e.host.highlightChanges.back());

  // An empty query ends the search.
  e.core->setSearchQuery(QString());
  EXPECT_TRUE(e.core->searchMatches.isEmpty());
  EXPECT_FALSE(e.core->jumpHighlight);
  EXPECT_EQ(e.reports.back(), (std::pair<int, int>{-1, 0}));
}

TEST(EditorSearch, ReplacesOneOrAllAndAllIsOneUndoStep) {
  {
    Editor e(QStringLiteral("a a"));
    e.core->setSearchQuery(QStringLiteral("a"));
    e.core->replaceAllMatches(QStringLiteral("aa"));
    EXPECT_EQ(e.text(), QStringLiteral("aa aa"));
    EXPECT_EQ(e.core->searchMatches.size(), 4);  // found again after the last edit
    e.core->undo();
    EXPECT_EQ(e.text(), QStringLiteral("a a"));
  }
  Editor e(QStringLiteral("cat cat cat"));
  e.caret(5);
  e.core->setSearchQuery(QStringLiteral("cat"));
  ASSERT_EQ(e.core->currentMatchIndex, 1);
  e.core->replaceCurrentMatch(QStringLiteral("dog"));
  EXPECT_EQ(e.text(), QStringLiteral("cat dog cat"));
  // Searching again near the replaced one: the first at 0 and the last at 8 are 4 away, the
  // earlier wins.
  EXPECT_EQ(e.matchStarts(), (QList<qint64>{0, 8}));
  EXPECT_EQ(e.core->currentMatchIndex, 0);
  // With nothing to replace, nothing happens.
  Editor none(QStringLiteral("abc"));
  none.core->setSearchQuery(QStringLiteral("z"));
  none.core->replaceCurrentMatch(QStringLiteral("y"));
  none.core->replaceAllMatches(QStringLiteral("y"));
  EXPECT_EQ(none.text(), QStringLiteral("abc"));
  EXPECT_FALSE(none.document->undoManager().canUndo());
}

TEST(EditorSearch, FinishingSelectsTheCurrentMatchAndAJumpHighlightStays) {
  Editor e(QStringLiteral("one two one"));
  e.caret(9);
  e.core->setSearchQuery(QStringLiteral("ONE"));
  e.core->finishSearch();
  EXPECT_EQ(e.core->selection, (TextRange{8, 3}));
  EXPECT_EQ(e.core->selectionHead, 11);
  EXPECT_TRUE(e.core->currentSearchQuery.isEmpty());
  EXPECT_EQ(e.reports.back(), (std::pair<int, int>{-1, 0}));
  EXPECT_EQ(e.host.focusTaken, 1);

  // A jump's highlight outlives a search that comes and goes; the next edit ends it.
  e.core->jumpTo(TextRange{4, 3}, false);
  ASSERT_TRUE(e.core->jumpFlashActive);
  ASSERT_TRUE(e.core->jumpHighlight);
  EXPECT_TRUE(e.host.highlightChanges.back());
  e.core->setSearchQuery(QStringLiteral("zzz"));
  e.core->setSearchQuery(QString());
  EXPECT_TRUE(e.core->jumpHighlight);
  e.core->replaceCharacters(TextRange{0, 0}, QStringLiteral("x"));
  EXPECT_FALSE(e.core->jumpFlashActive);
  EXPECT_FALSE(e.core->jumpHighlight);
}

TEST(EditorSearch, ABigTextSearchesAgainAfterAnEditWithoutStalling) {
  // A one-character query over a megabyte: every unit is a match and each edit finds them all.
  Editor e(QString(1 << 20, QLatin1Char('e')));
  e.core->setSearchQuery(QStringLiteral("e"));
  EXPECT_EQ(e.core->searchMatches.size(), 1 << 20);
  e.core->replaceCharacters(TextRange{10, 1}, QStringLiteral("x"));
  EXPECT_EQ(e.core->searchMatches.size(), (1 << 20) - 1);
}

// The controller bound to an editor as the code view binds it, the reports a turn late.
struct Bound {
  Editor editor;
  VorelSearchController search;
  int applied = 0;
  Bound(const QString& text) : editor(text) {
    EditorCore* core = editor.core.get();
    search.applyQuery = [this, core](const QString& query) {
      ++applied;
      core->setSearchQuery(query);
    };
    search.goToNext = [core] { core->findNext(); };
    search.doHide = [core] { core->finishSearch(); };
    core->onSearchStateChange = [this](int index, int count) {
      QMetaObject::invokeMethod(&search, [this, index, count] { search.setMatchState(index, count); },
                                Qt::QueuedConnection);
    };
  }
};

TEST(SearchController, ShowsHidesAndDismisses) {
  Bound b(QStringLiteral("ab ab ab"));
  int ticks = 0;
  QObject::connect(&b.search, &VorelSearchController::focusAndSelectAllTickChanged, [&] { ++ticks; });
  b.search.show();
  EXPECT_TRUE(b.search.isVisible());
  b.search.setQuery(QStringLiteral("ab"));
  const int searches = b.applied;
  b.search.setQuery(QStringLiteral("ab"));  // the same query does not search
  EXPECT_EQ(b.applied, searches);
  // The counts follow the editor one turn later.
  EXPECT_EQ(b.search.matchCount(), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(b.search.matchCount(), 3);
  EXPECT_EQ(b.search.currentMatch(), 1);
  // Ctrl+F while shown: refocus and search again.
  b.search.show();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(b.applied, searches + 1);
  EXPECT_TRUE(b.search.isVisible());

  // Hiding with the second match current leaves it selected.
  b.search.goToNext();
  b.search.hide();
  EXPECT_FALSE(b.search.isVisible());
  EXPECT_TRUE(b.search.query().isEmpty());
  EXPECT_EQ(b.editor.core->selection, (TextRange{3, 2}));
  QCoreApplication::processEvents();
  EXPECT_EQ(b.search.matchCount(), 0);
  EXPECT_EQ(b.search.currentMatch(), 0);

  // Dismissing (a new file) clears the search but leaves the selection alone.
  b.editor.caret(0);
  b.search.show();
  b.search.setQuery(QStringLiteral("ab"));
  b.search.goToNext();
  b.search.dismiss();
  EXPECT_FALSE(b.search.isVisible());
  EXPECT_TRUE(b.search.query().isEmpty());
  EXPECT_TRUE(b.editor.core->searchMatches.isEmpty());
  EXPECT_EQ(b.editor.core->selection, (TextRange{0, 0}));
  // Hidden with an empty query, a dismissal does nothing.
  const int before = b.applied;
  b.search.dismiss();
  EXPECT_EQ(b.applied, before);
}

}  // namespace editor_search_test
