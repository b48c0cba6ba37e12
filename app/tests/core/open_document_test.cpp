/*
 * Tests an open document's text edits, undo and remembered selection, and at the end the undo
 * manager by itself. An edit enters through replaceCharacters inside an undo group: discrete opens
 * and closes a group around one edit, while Typist keeps one group open and passes the run from
 * edit to edit. When a FakePresenter is attached, the document reports to it, and the fake logs
 * the calls for the checks. Tests without a view read the selection that the document itself
 * remembers. A group has to be closed before its edits can be counted as a step.
 */
#include "core/workspace/open_document.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace open_document_test {

// A view that records what the document does to it.
class FakePresenter final : public DocumentPresenter {
public:
  // Puts the pending edit back to idle, with -1 for no location and no length. After an edit the
  // tests therefore read those values from the copies in seen, not from the view.
  void finishEdit(bool) override {
    ++finishedEdits;
    pendingEditLocation = -1;
    pendingEditNewLength = -1;
    pendingEditInsertedNewline = false;
    deferCaretToSelectionChange = false;
  }
  void closeTypingUndoGroup() override { ++closedTypingGroups; }
  void afterSelectionChange(bool scroll, bool keepColumn, bool report) override {
    selectionReactions.push_back({scroll, keepColumn, report});
  }
  void presentDocument(std::shared_ptr<OpenDocument> document) override { attach(std::move(document)); }
  void hideFocusedMatchLayer() override { ++hiddenMatchLayers; }
  void textStorageDidEdit(TextRange edited, qint64 change) override {
    // What the view's storage handler sees in the middle of the edit.
    seen.push_back({edited, change, pendingEditLocation, pendingEditNewLength, pendingEditInsertedNewline,
                    deferCaretToSelectionChange, presentedDocument->nativeText()});
  }
  // Writes the fields directly and adds nothing to selectionReactions, so that list holds just the
  // changes the document asked for.
  void select(qint64 caret) {
    selectionAnchor = selectionHead = caret;
    selection = TextRange{caret, 0};
  }

  // A snapshot by value, because finishEdit resets the view's fields afterwards.
  struct Seen {
    TextRange edited;
    qint64 change, location, newLength;
    bool newline, deferCaret;
    QString text;
  };
  std::vector<Seen> seen;
  int finishedEdits = 0, closedTypingGroups = 0, hiddenMatchLayers = 0;
  // The three flags are scroll, keepColumn and report, in that order.
  std::vector<std::array<bool, 3>> selectionReactions;
};

std::shared_ptr<OpenDocument> makeDocument(const QString& text) {
  return std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/p/main.rnl")), text, text);
}

// An edit as the view makes one outside a typing run: in a group of its own.
OpenDocument::EditResult discrete(OpenDocument& document, TextRange range, const QString& text,
                                  std::optional<SelectionTriple> prior = {}) {
  document.undoManager().beginUndoGrouping();
  // No typing kind and no run are passed, so the edit joins no earlier one. prior is the selection
  // that undoing this edit brings back.
  auto result = document.replaceCharacters(range, text, std::nullopt, nullptr, false, prior);
  document.undoManager().endUndoGrouping();
  return result;
}

// A run of typing as the view drives it: one group open for the whole run.
struct Typist {
  explicit Typist(OpenDocument& document, FakePresenter* view = nullptr) : document(document), view(view) {}
  OpenDocument& document;
  FakePresenter* view;
  std::shared_ptr<TypingRunRecord> run;

  void edit(TypingEditKind kind, TextRange range, const QString& text) {
    // run is empty before the first edit, so the group opens once there and the later edits land
    // in the same group.
    if (!run) document.undoManager().beginUndoGrouping();
    std::optional<SelectionTriple> prior;
    // The selection has to be read before the replacement; afterwards it would describe the new
    // text.
    if (view) prior = SelectionTriple{view->selectionAnchor, view->selectionHead, view->selection};
    // The returned run goes into the next call. Without handing it on, the document could not
    // extend the run.
    run = document.replaceCharacters(range, text, kind, run, false, prior).typingRun;
    // The caret goes behind the inserted text. For a deletion the size is 0, so it ends up at the
    // start of the removed range.
    if (view) view->select(range.location + text.size());
  }
  void close() {
    // Without a run, edit opened no group, so there is none to end. A test must call close before
    // it undoes the run as one step.
    if (run) document.undoManager().endUndoGrouping();
    run.reset();
  }
};

TEST(OpenDocument, RangesAreClampedIntoTheText) {
  // In the last case 2 plus the largest qint64 does not fit in a qint64, so the end cannot be
  // found by plain addition. The range still has to shrink to the single c at 2.
  struct Case {
    const char* text;
    TextRange range;
    const char* expected;
    qint64 location;
  } cases[] = {
      {"abcdefghijkl", {5, 10}, "abcdeX", 5},                   // the end stops at the text's end
      {"abcdefghijklmnopqrst", {-5, 10}, "Xfghijklmnopqrst", 0},  // the end counts from -5
      {"abc", {7, 2}, "abcX", 3},                                // beyond the end: an insertion there
      {"abc", {1, -4}, "aXbc", 1},                               // a negative length replaces nothing
      {"abc", {2, std::numeric_limits<qint64>::max()}, "abX", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto document = makeDocument(QString::fromLatin1(c.text));
    auto result = discrete(*document, c.range, QStringLiteral("X"));
    EXPECT_EQ(document->nativeText(), QString::fromLatin1(c.expected));
    EXPECT_EQ(result.location, c.location);
    EXPECT_EQ(result.newLength, 1);
    // Undo has to work with the clamped range as well: for abc with {7, 2} it takes away the X at
    // 3 and nothing else.
    document->undoManager().undo();
    EXPECT_EQ(document->nativeText(), QString::fromLatin1(c.text));
  }
}

TEST(OpenDocument, ThreeTypedCharactersUndoInOneStepToTheEarlierSelection) {
  auto document = makeDocument(QStringLiteral("xy"));
  FakePresenter view;
  view.presentDocument(document);
  view.select(1);
  Typist typist{*document, &view};
  typist.edit(TypingEditKind::insert, {1, 0}, QStringLiteral("a"));
  typist.edit(TypingEditKind::insert, {2, 0}, QStringLiteral("b"));
  typist.edit(TypingEditKind::insert, {3, 0}, QStringLiteral("c"));
  // The range covers the typed text in its current place: it starts at 1 and has grown by one for
  // a, b and c.
  EXPECT_EQ(typist.run->range, (TextRange{1, 3}));
  typist.close();
  EXPECT_EQ(document->nativeText(), QStringLiteral("xabcy"));
  EXPECT_EQ(document->undoManager().undoCount(), 1);

  document->undoManager().undo();
  EXPECT_EQ(document->nativeText(), QStringLiteral("xy"));
  // The caret stood at 1 before the a. Undo goes back to that selection, not to 2 or 3, which were
  // passed as prior with b and c.
  EXPECT_EQ(view.selectionHead, 1);
  EXPECT_EQ(view.selection, (TextRange{1, 0}));
  ASSERT_FALSE(view.selectionReactions.empty());
  // After an undo the view is told to scroll to the caret, to forget the kept column and to report
  // the change.
  EXPECT_EQ(view.selectionReactions.back(), (std::array<bool, 3>{true, false, true}));
  EXPECT_FALSE(document->undoManager().canUndo());
}

TEST(OpenDocument, BackwardDeletionsGrowTheRunToTheFront) {
  auto document = makeDocument(QStringLiteral("abc"));
  Typist typist{*document};
  // Removing c at 2 and then b at 1 puts each new character in front: oldText goes from c to bc
  // and the start moves from 2 to 1. The length stays 0 because nothing was inserted.
  typist.edit(TypingEditKind::deleteBackward, {2, 1}, QString());
  typist.edit(TypingEditKind::deleteBackward, {1, 1}, QString());
  EXPECT_EQ(typist.run->oldText, QStringLiteral("bc"));
  EXPECT_EQ(typist.run->range, (TextRange{1, 0}));
  typist.close();
  EXPECT_EQ(document->nativeText(), QStringLiteral("a"));
  document->undoManager().undo();
  EXPECT_EQ(document->nativeText(), QStringLiteral("abc"));
  EXPECT_FALSE(document->undoManager().canUndo());
}

TEST(OpenDocument, ForwardDeletionsAppendToTheRun) {
  auto document = makeDocument(QStringLiteral("abcd"));
  Typist typist{*document};
  // The caret stays at 1 and the text moves up to it, so the same range {1, 1} removes b, then c,
  // then d.
  for (int i = 0; i < 3; ++i) typist.edit(TypingEditKind::deleteForward, {1, 1}, QString());
  EXPECT_EQ(typist.run->oldText, QStringLiteral("bcd"));
  typist.close();
  document->undoManager().undo();
  EXPECT_EQ(document->nativeText(), QStringLiteral("abcd"));
}

TEST(OpenDocument, UndoThenRedoRestoresTextAndSelection) {
  auto document = makeDocument(QStringLiteral("hello"));
  // Anchor 1, head 3 and the range {1, 2} describe the same two characters, el.
  const SelectionTriple before{1, 3, {1, 2}};
  discrete(*document, {1, 2}, QStringLiteral("EYY"), before);
  // The caret behind the replacement: start 1 plus the 3 characters of EYY gives 4. No view is
  // attached, so the document has to be told of this move itself.
  const SelectionTriple after{4, 4, {4, 0}};
  document->restoreSelection(after.anchor, after.head, after.selection);

  document->undoManager().undo();
  EXPECT_EQ(document->nativeText(), QStringLiteral("hello"));
  EXPECT_EQ(document->currentSelection(), before);
  ASSERT_TRUE(document->undoManager().canRedo());

  document->undoManager().redo();
  EXPECT_EQ(document->nativeText(), QStringLiteral("hEYYlo"));
  EXPECT_EQ(document->currentSelection(), after);  // the selection from when the undo ran
  // The redo must have registered its own opposite, or this second undo would find no step.
  document->undoManager().undo();
  EXPECT_EQ(document->nativeText(), QStringLiteral("hello"));
}

TEST(OpenDocument, ReplacingAllTextWithItselfChangesNothing) {
  auto document = makeDocument(QStringLiteral("same"));
  FakePresenter view;
  view.presentDocument(document);
  document->replaceAllText(QStringLiteral("same"));
  EXPECT_FALSE(document->undoManager().canUndo());
  // The revision counts real changes of the text, so it stays at 0 here and is 1 after the text
  // becomes other.
  EXPECT_EQ(document->textRevision(), 0u);
  EXPECT_FALSE(document->isDirty);
  EXPECT_EQ(view.closedTypingGroups, 0);

  document->replaceAllText(QStringLiteral("other"));
  EXPECT_EQ(view.closedTypingGroups, 1);
  EXPECT_EQ(document->textRevision(), 1u);
  EXPECT_TRUE(document->isDirty);
  // No group is opened by the test, so replaceAllText has to make its own for the change to become
  // one step.
  EXPECT_EQ(document->undoManager().undoCount(), 1);
  document->undoManager().undo();
  EXPECT_EQ(document->nativeText(), QStringLiteral("same"));
}

TEST(OpenDocument, AnEditWithoutPresenterClampsTheRememberedSelection) {
  auto document = makeDocument(QStringLiteral("0123456789"));
  // All these positions fit the ten digits. In the three characters of abc, 9 and 8 both come down
  // to 3, and {6, 4} becomes the empty range {3, 0}.
  document->restoreSelection(9, 8, {6, 4});
  // The range {2, 1} would still fit into abc. The session ends because of the replacement, not
  // because its range fell outside the text.
  document->snippetSession = SnippetSession{{{2, 1}}, 0};
  document->replaceAllText(QStringLiteral("abc"));
  EXPECT_EQ(document->selectionAnchor, 3);
  EXPECT_EQ(document->selectionHead, 3);
  EXPECT_EQ(document->selection, (TextRange{3, 0}));
  EXPECT_FALSE(document->snippetSession);
}

TEST(OpenDocument, TheViewSeesThePendingEditWhileTheStorageChanges) {
  auto document = makeDocument(QStringLiteral("ab"));
  int edits = 0;
  document->onEdit = [&](OpenDocument&) { ++edits; };
  FakePresenter view;
  view.presentDocument(document);
  // Switched on by hand, so that the edit has something to switch off.
  view.jumpFlashActive = true;
  discrete(*document, {1, 0}, QStringLiteral("\nx"));

  ASSERT_EQ(view.seen.size(), 1u);
  const auto& seen = view.seen[0];
  // Two characters went in at 1 and none were removed, so the edited range is {1, 2} in the new
  // text and the change is 2 - 0 = 2.
  EXPECT_EQ(seen.edited, (TextRange{1, 2}));
  EXPECT_EQ(seen.change, 2);
  EXPECT_EQ(seen.location, 1);
  EXPECT_EQ(seen.newLength, 2);
  EXPECT_TRUE(seen.newline);
  EXPECT_TRUE(seen.deferCaret);
  EXPECT_EQ(seen.text, QStringLiteral("a\nxb"));  // the text readers see is already the new one
  EXPECT_EQ(view.finishedEdits, 1);
  EXPECT_FALSE(view.jumpFlashActive);
  EXPECT_EQ(view.hiddenMatchLayers, 1);
  EXPECT_EQ(edits, 1);

  // A view that goes away detaches, so the document never calls a dead view.
  { FakePresenter gone; gone.presentDocument(document); }
  // Presenting the document in gone also took it from the first view, so no presenter is left once
  // gone is destroyed, and the next edit runs without one.
  EXPECT_EQ(document->presenter(), nullptr);
  discrete(*document, {0, 0}, QStringLiteral("z"));
  EXPECT_EQ(document->nativeText(), QStringLiteral("za\nxb"));
}

TEST(OpenDocument, AParkedLayoutIsReusedOnlyWithinHalfAPointAndUntilTheNextEdit) {
  EditorLayoutCache layout;
  layout.boundsWidth = 400;
  layout.fontKey = QStringLiteral("Mono@13.0");
  layout.themeKey = QStringLiteral("light");
  struct Case {
    double width;
    bool reused;
  } cases[] = {{400.5, true}, {399.5, true}, {400.6, false}, {399.4, false}};
  // 400.5 and 399.5 lie exactly 0.5 from 400, and a double holds these numbers without rounding,
  // so the first two cases show that the limit itself still counts as a match.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(layout.reusableFor(0, c.width, layout.fontKey, layout.themeKey, false), c.reused);
  }
  // Each of these three calls departs from a fitting one in a single argument, which is enough to
  // refuse the layout.
  EXPECT_FALSE(layout.reusableFor(1, 400, layout.fontKey, layout.themeKey, false));
  EXPECT_FALSE(layout.reusableFor(0, 400, layout.fontKey, layout.themeKey, true));
  EXPECT_FALSE(layout.reusableFor(0, 400, QStringLiteral("Mono@14.0"), layout.themeKey, false));

  auto first = makeDocument(QStringLiteral("a"));
  auto second = makeDocument(QStringLiteral("b"));
  first->setParkedLayout(layout);
  second->setParkedLayout(layout);
  // Stamps can be compared between documents: the layout parked later has the larger one.
  EXPECT_GT(second->layoutParkStamp(), first->layoutParkStamp());
  discrete(*first, {1, 0}, QString());  // even an empty edit
  EXPECT_FALSE(first->parkedLayout());
  // Dropping the layout does not reset the stamp, so a stamp other than 0 does not mean that a
  // layout is parked.
  EXPECT_NE(first->layoutParkStamp(), 0u);
}

TEST(UndoManager, GroupsNestAndEmptyGroupsLeaveNoStep) {
  UndoManager undo;
  QStringList log;
  // Serves by its address alone, as the target the steps are registered for; the test never reads
  // its value.
  int target = 0;
  undo.beginUndoGrouping();
  undo.registerUndo(&target, [&] { log.append(QStringLiteral("outer")); });
  // The inner group becomes part of the outer one and makes no step of its own.
  undo.beginUndoGrouping();
  undo.registerUndo(&target, [&] { log.append(QStringLiteral("inner")); });
  undo.endUndoGrouping();
  // The name is set after the inner group ended but while the outer one is open, so it belongs to
  // the whole step.
  undo.setActionName(QStringLiteral("Typing"));
  undo.endUndoGrouping();
  undo.beginUndoGrouping();
  undo.endUndoGrouping();
  EXPECT_EQ(undo.undoCount(), 1);
  EXPECT_EQ(undo.undoActionName(), QStringLiteral("Typing"));

  undo.undo();
  EXPECT_EQ(log, (QStringList{QStringLiteral("inner"), QStringLiteral("outer")}));  // newest first
  EXPECT_FALSE(undo.canRedo());  // the closures registered no opposite
}

TEST(UndoManager, UndoFillsRedoAndANewStepEmptiesIt) {
  UndoManager undo;
  int value = 0;
  int target = 0;
  // A std::function rather than auto, because the closure registered inside has to call set by
  // name.
  std::function<void(int)> set = [&](int next) {
    const int old = value;
    value = next;
    // Calling set from within an undo registers the opposite again, and that registration fills
    // the redo side; during a redo it fills the undo side. old is copied because the local is gone
    // when the closure runs.
    undo.registerUndo(&target, [&, old] {
      EXPECT_TRUE(undo.isUndoing() || undo.isRedoing());
      set(old);
    });
  };
  undo.beginUndoGrouping();
  set(1);
  undo.endUndoGrouping();
  undo.beginUndoGrouping();
  set(2);
  undo.endUndoGrouping();
  undo.undo();
  EXPECT_EQ(value, 1);
  undo.redo();
  EXPECT_EQ(value, 2);
  undo.undo();
  undo.undo();
  EXPECT_EQ(value, 0);
  // The two undos went from 2 to 1 and from 1 to 0, and each left one step to redo.
  EXPECT_EQ(undo.redoCount(), 2);
  undo.beginUndoGrouping();
  set(5);
  undo.endUndoGrouping();
  EXPECT_FALSE(undo.canRedo());
  // A group left open at the first level closes before its undo.
  undo.beginUndoGrouping();
  set(6);
  undo.undo();
  EXPECT_EQ(value, 5);
  // If the level stayed above 0, the next group would nest in the old one and not become a step of
  // its own.
  EXPECT_EQ(undo.groupingLevel(), 0);
}

}  // namespace open_document_test
