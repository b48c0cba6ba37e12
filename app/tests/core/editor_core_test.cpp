/*
 * Exercises the editor core through edits, undo and document switches, then the themes it is
 * given. The undo tests drive it with a small typist that edits at the selection and moves the
 * caret itself, while a fake clock supplies the pauses that end a typing run. The switching tests
 * hand documents to one core in turn and read back its layout, search and selection state. The
 * undo history belongs to the document and outlives the core, whereas an open typing run belongs
 * to the core and has to end before either goes away.
 */
#include "core/editor/editor_core.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <memory>
#include <vector>

#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "core/workspace/open_document.h"
#include "fake_timers.h"

namespace editor_core_test {

// Drives the core the way the key handlers will: an edit at the selection, then the caret after it.
struct Typist {
  // Both are references, so the core and the clock have to outlive the typist.
  EditorCore& core;
  vorel_test::FakeTimers& time;

  // Moves the caret without telling the core that a run ended. The core can notice only at the
  // next edit, when its location is not the one the run expects.
  void caret(qint64 at) {
    core.selectionAnchor = core.selectionHead = at;
    core.selection = TextRange{at, 0};
  }
  // Replaces the selection and puts the caret behind the text, using the range the core returns,
  // which may differ from the requested one after clamping.
  void type(const QString& text) {
    const TextRange put = core.replaceCharacters(core.selection, text);
    caret(put.location + put.length);
  }
  // Removes a single UTF-16 unit, so it suits plain letters and needs a caret behind at least one
  // of them.
  void backspace() {
    const qint64 at = core.selection.location;
    core.replaceCharacters(TextRange{at - 1, 1}, QString());
    caret(at - 1);
  }
  // The caret stays where it is, since the following text moves up to it.
  void forwardDelete() { core.replaceCharacters(TextRange{core.selection.location, 1}, QString()); }
  // Advances the fake clock, which fires the typing timer if it falls due within that time.
  void pause(double ms) { time.advance(ms); }
  void click(qint64 at) {
    core.closeTypingUndoGroup();  // what a mouse click does before it moves the caret
    caret(at);
  }
  QString text() const { return core.presentedDocument->nativeText(); }
};

// The font key repeats the size passed beside it; tests that set the same key again rely on this
// exact spelling.
std::unique_ptr<EditorCore> makeCore(const QString& text) {
  auto core = std::make_unique<EditorCore>(text, QStringLiteral("Mono@13.0"), 13);
  core->setBoundsWidth(400);
  return core;
}

// Each row: the first text and caret, what the user does, and the text after each undo in turn
// (the last entry is the first text, after which nothing is left to undo).
struct UndoCase {
  // The list of texts also fixes the number of steps: it must have one entry per undo.
  const char* name;
  QString first;
  qint64 caret;
  std::function<void(Typist&)> actions;
  std::vector<QString> afterEachUndo;
};

TEST(EditorCore, TypingGroupsIntoUndoSteps) {
  // Pauses of 400 and 400 milliseconds keep one step although they add up to 800, so the wait
  // starts over with each character instead of running from the first. Return and tab close the
  // run before them and are steps of their own: undoing "ab", Return, "c" shows "ab\n", then "ab",
  // then nothing. The emoji is two units long but counts as one typed character, whereas the
  // longer pasted text stands alone.
  const std::vector<UndoCase> cases = {
      {"quick typing is one step", "xy", 1, [](Typist& t) { t.type("a"), t.type("b"), t.type("c"); }, {"xy"}},
      {"a pause splits", "", 0, [](Typist& t) { t.type("a"), t.type("b"), t.pause(600), t.type("c"); }, {"ab", ""}},
      {"a short pause does not", "", 0, [](Typist& t) { t.type("a"), t.pause(400), t.type("b"), t.pause(400), t.type("c"); }, {""}},
      {"return is its own step", "", 0, [](Typist& t) { t.type("a"), t.type("b"), t.type("\n"), t.type("c"); },
       {"ab\n", "ab", ""}},
      {"a tab is its own step", "", 0, [](Typist& t) { t.type("a"), t.type("\t"), t.type("c"); }, {"a\t", "a", ""}},
      {"backspaces are one step", "abcdef", 6, [](Typist& t) { t.backspace(), t.backspace(), t.backspace(); }, {"abcdef"}},
      {"forward deletes are one step", "abcdef", 2, [](Typist& t) { t.forwardDelete(), t.forwardDelete(), t.forwardDelete(); },
       {"abcdef"}},
      {"typing then deleting breaks", "", 0, [](Typist& t) { t.type("a"), t.type("b"), t.backspace(); }, {"ab", ""}},
      {"a click between characters breaks", "", 0, [](Typist& t) { t.type("a"), t.click(1), t.type("b"); }, {"a", ""}},
      {"a caret moved elsewhere breaks", "xy", 0, [](Typist& t) { t.type("a"), t.caret(3), t.type("b"); }, {"axy", "xy"}},
      {"an emoji then x is one step", "", 0, [](Typist& t) { t.type(QString::fromUtf16(u"😀")), t.type("x"); }, {""}},
      {"a paste inside a run is its own step", "", 0,
       [](Typist& t) { t.type("a"), t.type("b"), t.type("PASTED"), t.type("c"); }, {"abPASTED", "ab", ""}},
  };
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    vorel_test::FakeTimers time;
    auto core = makeCore(c.first);
    Typist t{*core, time};
    // Set before the actions, as this is the selection the first edit uses.
    t.caret(c.caret);
    c.actions(t);
    UndoManager& undo = core->presentedDocument->undoManager();
    for (const QString& expected : c.afterEachUndo) {
      // Stops the row when there are fewer steps than listed; the check after the loop catches
      // extra ones.
      ASSERT_TRUE(undo.canUndo());
      core->undo();
      EXPECT_EQ(t.text(), expected);
    }
    EXPECT_FALSE(undo.canUndo());
  }
}

// Undo and redo restore different things: undo the selection from before the run's first edit,
// redo the one in place when undo was called.
TEST(EditorCore, UndoRestoresTheSelectionBeforeTheRunAndRedoTheOneBeforeTheUndo) {
  vorel_test::FakeTimers time;
  auto core = makeCore(QStringLiteral("xy"));
  Typist t{*core, time};
  t.caret(1);
  t.type("a"), t.type("b"), t.type("c");
  core->undo();
  EXPECT_EQ(t.text(), QStringLiteral("xy"));
  EXPECT_EQ(core->selection, (TextRange{1, 0}));  // back before the "a"
  EXPECT_EQ(core->selectionHead, 1);
  core->redo();
  EXPECT_EQ(t.text(), QStringLiteral("xabcy"));
  EXPECT_EQ(core->selection, (TextRange{4, 0}));  // where it was when undo ran

  // A discrete edit with a selection: undo gives the selection back.
  core->selectionAnchor = 0, core->selectionHead = 2, core->selection = TextRange{0, 2};
  // Replaces the first two characters, giving "Z\nbcy". Text of more than one typed character is a
  // step of its own and does not join the earlier run.
  core->replaceCharacters(core->selection, QStringLiteral("Z\n"));
  // Moves the selection away first, so the checks below pass only if undo really brings the old
  // one back.
  core->selectionAnchor = core->selectionHead = 2, core->selection = TextRange{2, 0};
  core->undo();
  EXPECT_EQ(t.text(), QStringLiteral("xabcy"));
  EXPECT_EQ(core->selection, (TextRange{0, 2}));
  EXPECT_EQ(core->selectionAnchor, 0);
  EXPECT_EQ(core->selectionHead, 2);
}

TEST(EditorCore, TheTypingGroupIsOpenExactlyWhileARunIs) {
  vorel_test::FakeTimers time;
  auto core = makeCore(QString());
  Typist t{*core, time};
  t.type("a");
  EXPECT_TRUE(core->typingGroupOpen);
  // The place where the next character has to go to continue the run, here right behind the "a".
  EXPECT_EQ(core->typingExpectedLocation, 1);
  // The run keeps an undo group open in the document's history, so level 1 is expected while
  // typing goes on and 0 afterwards.
  EXPECT_EQ(core->presentedDocument->undoManager().groupingLevel(), 1);
  // Exactly 500 milliseconds is already enough to end the run.
  t.pause(500);
  EXPECT_FALSE(core->typingGroupOpen);
  // With no run open there is no expected place, which is written as -1.
  EXPECT_EQ(core->typingExpectedLocation, -1);
  EXPECT_EQ(core->activeTypingRun, nullptr);
  EXPECT_EQ(core->presentedDocument->undoManager().groupingLevel(), 0);
  // A range past the end is clamped, and the result says where the text went.
  EXPECT_EQ(core->replaceCharacters(TextRange{50, 3}, QStringLiteral("zz")), (TextRange{1, 2}));
}

TEST(EditorCore, ATypingTimerFiringAfterItsViewIsGoneDoesNothing) {
  vorel_test::FakeTimers time;
  auto core = makeCore(QString());
  // Held here so the document survives the core and its history can be examined.
  std::shared_ptr<OpenDocument> document = core->presentedDocument;
  Typist t{*core, time};
  t.type("a"), t.type("b");
  // Destroys the core while its run is open and its timer still pending. Had the group stayed open
  // or the timer kept its target, the next lines would show it.
  core.reset();
  time.advance(1000);
  // The run ended with its view; the history is whole and usable.
  EXPECT_EQ(document->presenter(), nullptr);
  // The open group was closed as the core went away; otherwise the history would stay at level 1.
  EXPECT_EQ(document->undoManager().groupingLevel(), 0);
  // Called on the history itself, as no core is left to do it. One step removes both letters.
  document->undoManager().undo();
  EXPECT_EQ(document->nativeText(), QString());
}

// Ten million characters are inserted through the ordinary edit call, and undo and redo have to
// carry all of them as a single step.
TEST(EditorCore, ALargePasteIsOneStepAndRunsKeepOnlyTheirText) {
  vorel_test::FakeTimers time;
  auto core = makeCore(QString());
  const QString paste(10 * 1024 * 1024, QLatin1Char('p'));
  core->replaceCharacters(TextRange{0, 0}, paste);
  EXPECT_EQ(core->presentedDocument->undoManager().undoCount(), 1);
  core->undo();
  EXPECT_TRUE(core->presentedDocument->nativeText().isEmpty());
  core->redo();
  EXPECT_EQ(core->presentedDocument->nativeText().size(), paste.size());
}

// Resident memory from /proc, in bytes.
qint64 residentBytes() {
  // The second field is the resident size in pages, taken here as 4096 bytes each. A file that
  // cannot be opened or has too few fields gives -1, which the caller rejects before it measures
  // anything.
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return -1;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

TEST(EditorCore, ManyUndoLevelsHoldOnlyTheirReplacedText) {
  vorel_test::FakeTimers time;
  // The document is built before the first measurement, so its own memory is not counted as
  // history.
  auto core = makeCore(QString(1024 * 1024, QLatin1Char('d')));
  // 10,000 steps, each replacing 1,000 units near the end of a 1 MB document: the history keeps
  // the replaced texts (20 MB), never a copy of the document per step (20 GB).
  const qint64 before = residentBytes();
  ASSERT_GT(before, 0);
  // Read once, because each replacement puts in as many units as it takes out and the length stays
  // the same.
  const qint64 length = core->presentedDocument->storage().length();
  for (int i = 0; i < 10000; ++i)
    core->replaceCharacters(TextRange{length - 1000, 1000}, QString(1000, QChar(u'a' + i % 26)));
  // Ten thousand steps of 1,000 units at two bytes each, which is 20,000,000 bytes.
  const qint64 replaced = qint64(10000) * 1000 * 2;
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer keeps freed blocks resident in its quarantine (256 MB by default); a copy per
  // step would still be far beyond.
  const qint64 allocatorSlack = qint64(256) * 1024 * 1024;
#else
  const qint64 allocatorSlack = 0;
#endif
  // Leaves room for twice the replaced text, 40,000,000 bytes, plus the slack. That covers the
  // bookkeeping of the steps but not one copy of the document for each.
  EXPECT_LT(residentBytes() - before, 2 * replaced + allocatorSlack);
  // Each replacement inserts 1,000 units at once and so is never taken for typing, which makes
  // every one a step.
  EXPECT_EQ(core->presentedDocument->undoManager().undoCount(), 10000);
  while (core->presentedDocument->undoManager().canUndo()) core->undo();
  // Undoing all steps has to rebuild the first text exactly, so the saving in memory must not cost
  // any content.
  EXPECT_EQ(core->presentedDocument->nativeText(), QString(1024 * 1024, QLatin1Char('d')));
}

// Presentation.

std::shared_ptr<OpenDocument> document(const char* path, const QString& text) {
  // A null path gives an empty URL, as for a document without a file.
  return std::make_shared<OpenDocument>(path ? QUrl::fromLocalFile(QString::fromLatin1(path)) : QUrl(), text,
                                        std::nullopt);
}

// The action runs while the second document is shown and the first has its layout parked. It may
// change the core, the parked document, or neither.
struct SwitchCase {
  const char* name;
  std::function<void(EditorCore&, OpenDocument& a)> between;
  bool warm;
};

TEST(EditorCore, SwitchingBackIsWarmOnlyWhenNothingChanged) {
  // A parked layout can be used again only if text, theme id, font key and width still match. The
  // width has a tolerance: from 400 a change to 400.4 is still warm and one to 400.6 is not. The
  // edit row changes the document directly, inside its own undo group, because no core is
  // presenting it at that moment.
  const std::vector<SwitchCase> cases = {
      {"unchanged", [](EditorCore&, OpenDocument&) {}, true},
      {"a width change within half a point", [](EditorCore& c, OpenDocument&) { c.setBoundsWidth(400.4); }, true},
      {"a theme of the same id", [](EditorCore& c, OpenDocument&) {
         // Only the colour differs while the id stays, and the id alone decides whether lines have
         // to be laid out again.
         EditorTheme same = EditorTheme::xcodeDefault();
         same.background = EditorColor::fixed(Rgba::hex(0x123456));
         c.setTheme(same);
       }, true},
      {"an edit in between",
       [](EditorCore&, OpenDocument& a) {
         a.undoManager().beginUndoGrouping();
         a.replaceCharacters(TextRange{0, 0}, QStringLiteral("x"));
         a.undoManager().endUndoGrouping();
       },
       false},
      {"another theme", [](EditorCore& c, OpenDocument&) { c.setTheme(EditorTheme::nord()); }, false},
      {"another font size", [](EditorCore& c, OpenDocument&) { c.setFontKey(QStringLiteral("Mono@14.0")); }, false},
      {"a width change of more than half a point", [](EditorCore& c, OpenDocument&) { c.setBoundsWidth(400.6); }, false},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh core and fresh documents for each row, so no width, theme or parked layout carries
    // over.
    auto core = makeCore(QString());
    auto a = document("/p/a.rnl", QStringLiteral("= A\n\ntext *strong*\n"));
    auto b = document("/p/b.rnl", QStringLiteral("= B\n"));
    core->presentDocument(a);
    EXPECT_FALSE(core->lastLayoutWasWarm);
    core->presentDocument(b);
    // Without a parked layout the cold rows would pass without testing anything, so the row stops
    // here.
    ASSERT_TRUE(a->parkedLayout());
    c.between(*core, *a);
    core->presentDocument(a);
    EXPECT_EQ(core->lastLayoutWasWarm, c.warm);
    // Only one of the two documents is presented by the core at a time; switching away clears the
    // presenter of the other.
    EXPECT_EQ(a->presenter(), core.get());
    EXPECT_EQ(b->presenter(), nullptr);
  }
}

// Counts typesetting and hands out one line per call.
struct CountingTypesetter final : EditorTypesetter {
  // Mutable, since typeset is const in the interface but has to record its calls.
  mutable int calls = 0;
  mutable double lastWrapWidth = 0;
  double lineHeight() const override { return 10; }
  double gutterWidth(qint64, bool) const override { return 30; }
  // Treats the whole text as one line, line feeds included, and ignores the width apart from
  // noting it.
  QList<VorelLine> typeset(const QString& text, double wrapWidth) const override {
    ++calls;
    lastWrapWidth = wrapWidth;
    VorelLine line;
    line.range = TextRange{0, text.size()};
    line.yPos = 4;
    line.height = 10;
    return {line};
  }
  // Every character is seven wide, and indexAtX rounds to the nearest boundary: x = 10 gives index
  // 1, x = 11 gives 2.
  double caretOffset(const QString&, qint64 index) const override { return 7.0 * double(index); }
  qint64 indexAtX(const QString&, double x) const override { return qint64(x / 7 + 0.5); }
};

TEST(EditorCore, AWarmSwitchTypesetsNothing) {
  CountingTypesetter typesetter;
  auto core = makeCore(QString());
  core->setTypesetter(&typesetter);
  auto a = document("/p/a.rnl", QStringLiteral("= A\n"));
  auto b = document("/p/b.rnl", QStringLiteral("= B\n"));
  core->presentDocument(a);
  // 400 less 30, 5 and 8 leaves 357. A wrap width computed before the gutter was known would be
  // larger.
  EXPECT_EQ(typesetter.lastWrapWidth, 400 - 30 - 5 - 8);  // the gutter is known before the lines
  core->presentDocument(b);
  // Taken after both documents were laid out once, so any later increase comes from the switch
  // back.
  const int cold = typesetter.calls;
  core->presentDocument(a);
  EXPECT_TRUE(core->lastLayoutWasWarm);
  EXPECT_EQ(typesetter.calls, cold);
  // Guards the index below; the one line covers all four units of "= A\n".
  ASSERT_EQ(core->lines.size(), 1);
  EXPECT_EQ(core->lines[0].range, (TextRange{0, 4}));
  EXPECT_EQ(core->gutterWidth, 30);
  // The core was given a pointer to a local object, so it is detached before the test ends.
  core->setTypesetter(nullptr);
}

TEST(EditorCore, SwitchingKeepsEachDocumentsStateAndResetsTheViews) {
  vorel_test::FakeTimers time;
  auto core = makeCore(QString());
  // Ten units long. Position 8 lies between the parentheses, so the typed "x" leaves the caret at
  // 9.
  auto a = document("/p/a.rnl", QStringLiteral("*ab* #f() "));
  auto b = document("/p/notes.TXT", QStringLiteral("abc"));
  std::vector<std::pair<int, int>> reports;
  core->onSearchStateChange = [&](int index, int count) { reports.push_back({index, count}); };

  core->presentDocument(a);
  EXPECT_FALSE(core->plainText());
  EXPECT_FALSE(core->cachedTokens.isEmpty());
  Typist t{*core, time};
  t.caret(8);
  t.type("x");
  // Search state is planted by hand so that the switch has something to clear.
  core->currentSearchQuery = QStringLiteral("1");
  core->searchMatches = {TextRange{1, 1}};
  core->currentMatchIndex = 0;
  core->presentDocument(b);
  EXPECT_FALSE(core->typingGroupOpen);  // the switch ended the run
  EXPECT_TRUE(core->plainText());
  EXPECT_TRUE(core->cachedTokens.isEmpty());
  EXPECT_EQ(core->currentFileURL, b->url);
  EXPECT_TRUE(core->currentSearchQuery.isEmpty() && core->searchMatches.isEmpty());
  EXPECT_EQ(core->currentMatchIndex, -1);
  ASSERT_FALSE(reports.empty());
  // Whoever shows the search count is told of the reset too: no current match and none found.
  EXPECT_EQ(reports.back(), (std::pair<int, int>{-1, 0}));
  // The selection was saved into the document on leaving it, as it stood after the typed "x".
  EXPECT_EQ(a->selection, (TextRange{9, 0}));

  // A saved selection beyond the text is clamped when the document comes back.
  a->undoManager().undo();  // not presented: its own selection is clamped to 10
  // Both ends lie beyond the ten units. On return the head becomes 10, and the range starting at 7
  // is cut to length 3.
  a->selectionAnchor = a->selectionHead = 40;
  a->selection = TextRange{7, 40};
  core->presentDocument(a);
  EXPECT_EQ(core->selectionHead, 10);
  EXPECT_EQ(core->selection, (TextRange{7, 3}));
  EXPECT_FALSE(core->plainText());
  core->presentDocument(a);  // already shown: nothing happens
  // Three real switches gave one report each, and presenting the shown document again gave none.
  EXPECT_EQ(reports.size(), 3u);
}

TEST(EditorCore, PlainTextFollowsTheLowerCasedExtension) {
  // The check looks at the extension and not at the name: "/p/txt" ends in the right letters but
  // has no extension, so it is not plain text. No URL counts the same way.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"/p/notes.TXT", true}, {"/p/notes.txt", true}, {"/p/build.LOG", true}, {"/p/runel.toml", true},
      {"/p/a.text", true},    {"/p/a.rnl", false},    {"/p/txt", false},       {nullptr, false},
  };
  for (const auto& [path, plain] : cases) {
    SCOPED_TRACE(path ? path : "no URL");
    EXPECT_EQ(isPlainTextDocument(path ? QUrl::fromLocalFile(QString::fromLatin1(path)) : QUrl()), plain);
  }
}

TEST(EditorCore, AQueuedJumpAppliesOnceAfterTheSwitch) {
  auto core = makeCore(QString());
  auto a = document("/p/a.rnl", QStringLiteral("0123456789"));
  auto b = document("/p/b.rnl", QStringLiteral("abcdef"));
  // Queued before any document is presented. It takes the place of the document's own selection on
  // the next switch and is then cleared.
  core->pendingJump = EditorCore::PendingJump{TextRange{2, 3}, EditorJumpKind::open};
  core->presentDocument(a);
  EXPECT_EQ(core->selection, (TextRange{2, 3}));
  EXPECT_FALSE(core->pendingJump);
  // A selection different from the jump, so the last check can tell a saved selection from a jump
  // applied twice.
  core->selectRange(TextRange{9, 0});
  core->presentDocument(b);
  core->presentDocument(a);
  EXPECT_EQ(core->selection, (TextRange{9, 0}));  // the saved selection, not the old jump
}

TEST(EditorCore, TheSameFontOrThemeIdCausesNoRelayout) {
  auto core = makeCore(QStringLiteral("text"));
  // Only differences are compared, since building the core may already have laid out the text.
  const quint64 before = core->rebuildCount;
  core->setFontKey(QStringLiteral("Mono@13.0"));
  EditorTheme recoloured = EditorTheme::xcodeDefault();
  recoloured.background = EditorColor::fixed(Rgba::hex(0xFF0000));
  core->setTheme(recoloured);
  EXPECT_EQ(core->rebuildCount, before);
  EXPECT_EQ(core->theme().background, recoloured.background);  // stored all the same
  core->setTheme(EditorTheme::gruvbox());
  core->setFontKey(QStringLiteral("Mono@13.5"));
  // One relayout for the new theme id and one for the new font key.
  EXPECT_EQ(core->rebuildCount, before + 2);
  // Turning spell checking on twice schedules one recheck.
  core->setSpellCheckingEnabled(false);
  // Counted after switching off, so that only the change from off to on is measured and the
  // second, unchanged call adds nothing.
  const quint64 rechecks = core->spellRecheckRequests;
  core->setSpellCheckingEnabled(true);
  core->setSpellCheckingEnabled(true);
  EXPECT_EQ(core->spellRecheckRequests, rechecks + 1);
}

// A whole size still gets its ".0". Keys are compared as text, so "13" and "13.0" would count as
// different fonts and cause a relayout.
TEST(EditorCore, FontKeysWriteTheSizeWithAFraction) {
  EXPECT_EQ(editorFontKey(QStringLiteral("Menlo"), 13), QStringLiteral("Menlo@13.0"));
  EXPECT_EQ(editorFontKey(QStringLiteral("Menlo"), 13.5), QStringLiteral("Menlo@13.5"));
}

// Themes.

TEST(EditorTheme, BuiltInThemesAndTheirResolution) {
  QStringList ids;
  for (const EditorTheme& theme : EditorTheme::builtInThemes()) {
    ids << theme.id;
    EXPECT_TRUE(theme.isBuiltIn);
  }
  // The order is checked along with the ids, so a new built-in theme has to be added here at its
  // place.
  EXPECT_EQ(ids, (QStringList{"xcode-default", "catppuccin-mocha", "runel-default", "atom-one", "catppuccin-latte",
                              "gruvbox", "nord"}));
  EXPECT_EQ(EditorTheme::resolve(u"no-such-theme").id, QStringLiteral("xcode-default"));
  EXPECT_EQ(EditorTheme::resolve(u"NORD").id, QStringLiteral("xcode-default"));  // ids match exactly

  // There are two different fallbacks: settings with nothing stored give runel-default, while a
  // stored id that no theme has gives xcode-default.
  DefaultsStore missing;
  AppSettings fresh(missing);
  EXPECT_EQ(fresh.editorTheme().id, QStringLiteral("runel-default"));
  fresh.setEditorThemeID(QStringLiteral("gone"));
  EXPECT_EQ(fresh.editorTheme().id, QStringLiteral("xcode-default"));
  // The unknown id stays stored as it was; only the lookup falls back.
  EXPECT_EQ(fresh.editorThemeID(), QStringLiteral("gone"));
  fresh.setEditorThemeID(QStringLiteral("gruvbox"));
  EXPECT_EQ(fresh.editorTheme().background, EditorTheme::gruvbox().background);
}

TEST(EditorTheme, ColoursFollowTheAppearance) {
  const EditorTheme& nord = EditorTheme::nord();
  // The argument is true for the dark appearance. The two values change places in Nord, where
  // 2E3440 is the text colour in light and the background in dark.
  EXPECT_EQ(nord.background.resolved(false), Rgba::hex(0xECEFF4));
  EXPECT_EQ(nord.plainText.resolved(false), Rgba::hex(0x2E3440));
  EXPECT_EQ(nord.background.resolved(true), Rgba::hex(0x2E3440));
  EXPECT_EQ(nord.plainText.resolved(true), Rgba::hex(0xD8DEE9));
  EXPECT_EQ(nord.escape.resolved(false), Rgba::hex(0xEBCE8D));
  // This theme keeps its dark background even in the light appearance.
  EXPECT_EQ(EditorTheme::catppuccinMocha().background.resolved(false), Rgba::hex(0x1E1E2E));
  EXPECT_EQ(EditorTheme::catppuccinMocha().selection.resolved(true), Rgba::hex(0x45475A).withAlpha(0.6));
  // Named colours are one fixed table, different in the two appearances.
  const EditorTheme& xcode = EditorTheme::xcodeDefault();
  EXPECT_NE(xcode.background.resolved(false), xcode.background.resolved(true));
  // Operators have no colour of their own here and use that of plain text.
  EXPECT_EQ(xcode.operatorToken, xcode.plainText);
  EXPECT_EQ(xcode.activeLineNumber, EditorTheme::runelDefault().activeLineNumber);
  EXPECT_EQ(xcode.activeLineNumber.resolved(true), Rgba::grey(1, 0.72));
  EXPECT_EQ(xcode.errorBannerBackground.resolved(false).alpha, 0.9);

  EditorTheme copy = nord;
  copy.background = EditorColor::fixed(Rgba::hex(0));
  // Because equality looks only at the id, two themes that compare equal may still differ in
  // colour. To check a colour, compare the field itself, as the tests above do.
  EXPECT_EQ(copy, nord);  // equal by id
  EXPECT_FALSE(nord == EditorTheme::gruvbox());
}

}  // namespace editor_core_test
