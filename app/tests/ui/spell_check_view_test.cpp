// Spell checking in the editor (Xvfb in make test, fake time), over a stand-in checker whose
// misspelled words the tests choose and the real compiler's prose ranges: when a re-check runs,
// which marks the fragments show around the caret and the focus, what clears them, and the
// spelling items of the context menu.
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include "activate_window.h"
#include "core/editor/services/spell/vorel_spell_checker.h"
#include "core/workspace/open_document.h"
#include "fake_spell_backend.h"
#include "fake_timers.h"
#include "render/editor/line_fragment_view.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/vorel_text_view.h"

namespace spell_check_view_test {

CompletionEngine::Response noCompletions(const QString&, qint64) { return {}; }

QFont mono() {
  static const int id = QFontDatabase::addApplicationFont(QStringLiteral(VOREL_FONT_DIR "/DejaVuSansMono.ttf"));
  QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
  font.setPointSizeF(13);
  return font;
}

// An active window with the editor over `text` (caret at its end, focused) and a line edit to take
// the focus away.
struct Editor {
  explicit Editor(const QString& text) {
    auto* layout = new QVBoxLayout(&window);
    view = new VorelTextView(text, mono());
    view->setCompletionRequest(&noCompletions);
    layout->addWidget(view);
    other = new QLineEdit;
    layout->addWidget(other);
    window.resize(600, 400);
  }
  bool show() {
    if (!vorel_test::activate(&window)) return false;
    view->setFocus();
    place(text().size());
    return QTest::qWaitFor([&] { return view->hasFocus(); });
  }
  void place(qint64 caret, qint64 length = 0) {
    core().selectionAnchor = caret;
    core().selectionHead = caret + length;
    core().selection = TextRange{caret, length};
    core().afterSelectionChange(false, false, false);
  }
  // Lets a prose parse and the checker's answer arrive.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      QThreadPool::globalInstance()->waitForDone();
      QCoreApplication::processEvents();
    }
  }
  void advance(double ms) {
    timers.advance(ms);
    settle();
  }
  EditorCore& core() { return view->core(); }
  QString text() { return view->presentedDocument()->nativeText(); }
  QList<TextRange> marks(qsizetype line = 0) {
    const auto& visible = view->lineViews().visible();
    const auto found = visible.find(line);
    return found != visible.end() && found->second ? found->second->misspelledRanges() : QList<TextRange>{};
  }
  QStringList menuTitles(std::optional<qint64> at) {
    menu = view->makeContextMenu(at);
    QStringList titles;
    for (QAction* action : menu->actions())
      titles << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? "" : " (off)"));
    return titles;
  }

  vorel_test::FakeTimers timers;
  QWidget window;
  VorelTextView* view;
  QLineEdit* other;
  std::unique_ptr<QMenu> menu;
};

class SpellCheckViewTest : public QObject {
  Q_OBJECT

  std::shared_ptr<vorel_test::FakeSpellBackend> backend;

private Q_SLOTS:
  void init() {
    backend = std::make_shared<vorel_test::FakeSpellBackend>();
    backend->misspelled = {QStringLiteral("wrld")};
    SpellBackend::installShared(backend);
  }
  void cleanup() { SpellBackend::installShared(nullptr); }

  void aTypedWordIsMarkedOnceTheCaretLeavesIt() {
    Editor editor(QStringLiteral("Hello "));
    QVERIFY(editor.show());
    QTest::keyClicks(editor.view, QStringLiteral("wrld"));
    QCOMPARE(editor.core().spellPendingDelay, std::optional<double>(0.12));
    editor.advance(120);
    // Found, but the caret at its end hides the mark.
    QCOMPARE(editor.core().spellChecker().misspelledRanges, (QList<TextRange>{{6, 4}}));
    QCOMPARE(editor.core().lastCaretSuppressed, std::optional<TextRange>(TextRange{6, 4}));
    QVERIFY(editor.marks().isEmpty());
    // A space finishes the word: the mark goes with the edit and comes back after 0.02 s.
    const quint64 parses = editor.core().spellProseParses;
    QTest::keyClick(editor.view, Qt::Key_Space);
    QVERIFY(editor.core().spellChecker().misspelledRanges.isEmpty());
    QCOMPARE(editor.core().spellPendingDelay, std::optional<double>(0.02));
    editor.advance(19);
    QCOMPARE(editor.core().spellProseParses, parses);
    editor.advance(1);
    QCOMPARE(editor.core().spellProseParses, parses + 1);
    QCOMPARE(editor.marks(), (QList<TextRange>{{6, 4}}));
    QVERIFY(!editor.core().lastCaretSuppressed);

    // Back at the word's end the mark hides again; a selection or the focus elsewhere shows it.
    editor.place(10);
    QVERIFY(editor.marks().isEmpty());
    editor.place(8, 2);
    QCOMPARE(editor.marks(), (QList<TextRange>{{6, 4}}));
    editor.place(8);
    QVERIFY(editor.marks().isEmpty());
    editor.other->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return !editor.view->hasFocus(); }));
    QCOMPARE(editor.marks(), (QList<TextRange>{{6, 4}}));
  }

  void aFastRecheckIsNotSlowedByALaterSlowOne() {
    Editor editor(QStringLiteral("Hello wrld\n"));
    QVERIFY(editor.show());
    editor.advance(200);  // the first check, from presenting
    const quint64 parses = editor.core().spellProseParses;
    const quint64 checks = editor.core().spellChecker().requestSeq;
    editor.core().scheduleSpellRecheck(true, 0.02);
    editor.advance(10);
    editor.core().scheduleSpellRecheck(false, 0.12);
    QCOMPARE(editor.core().spellPendingDelay, std::optional<double>(0.02));
    editor.advance(19);
    QVERIFY(editor.core().spellRecheckPending());
    editor.advance(1);
    QVERIFY(!editor.core().spellRecheckPending());
    QCOMPARE(editor.core().spellProseParses, parses + 1);  // the first call asked to reparse
    QCOMPARE(editor.core().spellChecker().requestSeq, checks + 1);
    // Without a reparse the cached prose is checked again.
    editor.core().scheduleSpellRecheck(false, 0.12);
    editor.advance(120);
    QCOMPARE(editor.core().spellProseParses, parses + 1);
    QCOMPARE(editor.core().spellChecker().requestSeq, checks + 2);
    // Only the visible prose was sent, blanks in place of the markup.
    QCOMPARE(backend->checkedTexts.last(), QStringLiteral("Hello wrld "));
  }

  void plainTextAndAnEmptyViewClearTheMarks() {
    Editor editor(QStringLiteral("Hello wrld\n"));
    QVERIFY(editor.show());
    editor.place(0);
    editor.advance(200);
    QCOMPARE(editor.marks(), (QList<TextRange>{{6, 4}}));
    editor.core().setPlainText(true);
    editor.core().scheduleSpellRecheck(false, 0.12);
    editor.advance(120);
    QVERIFY(editor.core().spellChecker().misspelledRanges.isEmpty());
    QVERIFY(editor.marks().isEmpty());

    Editor empty(QString{});
    QVERIFY(empty.show());
    empty.advance(200);
    empty.core().cachedProseRanges = {TextRange{0, 1}};
    empty.core().spellChecker().misspelledRanges = {TextRange{0, 4}};
    empty.core().scheduleSpellRecheck(false, 0.12);
    empty.advance(120);
    QVERIFY(empty.core().spellChecker().misspelledRanges.isEmpty());
  }

  void onlyTheVisibleProseAndItsMarginAreSent() {
    // Code alone: nothing to ask about.
    Editor code(QStringLiteral("#let wrld = 1\n"));
    QVERIFY(code.show());
    code.advance(200);
    QVERIFY(backend->checkedTexts.isEmpty());
    QVERIFY(code.core().spellChecker().misspelledRanges.isEmpty());

    // A long document: the window is the visible lines and 4000 units after them, not the text.
    QString text;
    while (text.size() < 400000) text += QStringLiteral("Some prose with a wrld in it, line after line.\n");
    Editor large(text);
    QVERIFY(large.show());
    large.place(0);
    large.advance(200);
    QCOMPARE(backend->checkedTexts.size(), 1);
    const qsizetype sent = backend->checkedTexts.last().size();
    QVERIFY2(sent > 4000 && sent < 4000 + 3 * 2000, qPrintable(QString::number(sent)));
    QVERIFY(!large.core().spellChecker().misspelledRanges.isEmpty());
    QVERIFY(large.core().spellChecker().misspelledRanges.last().location < sent);
  }

  void theContextMenuOffersTheSpellingItemsOverAMisspelledWord() {
    Editor editor(QStringLiteral("Hello wrld\n"));
    QVERIFY(editor.show());
    editor.advance(200);
    QCOMPARE(editor.core().spellChecker().misspelledRanges, (QList<TextRange>{{6, 4}}));
    const QStringList clipboard{QStringLiteral("Cut (off)"), QStringLiteral("Copy (off)"), QStringLiteral("-"),
                                QStringLiteral("Select All")};
    auto withoutPaste = [](QStringList titles) {
      titles.removeIf([](const QString& title) { return title.startsWith(QStringLiteral("Paste")); });
      return titles;
    };
    // Elsewhere only the clipboard's items.
    QCOMPARE(withoutPaste(editor.menuTitles(2)), clipboard);
    QCOMPARE(withoutPaste(editor.menuTitles(std::nullopt)), clipboard);
    QCOMPARE(withoutPaste(editor.menuTitles(10)), clipboard);  // just past the word
    // No suggestions: the disabled item.
    QCOMPARE(withoutPaste(editor.menuTitles(6)),
             QStringList({QStringLiteral("No Guesses Found (off)"), QStringLiteral("-"), QStringLiteral("Ignore Spelling"),
                          QStringLiteral("Learn Spelling"), QStringLiteral("-")}) + clipboard);

    backend->guessesByLanguage[QStringLiteral("en_US")] = {QStringLiteral("world"), QStringLiteral("weld")};
    QCOMPARE(withoutPaste(editor.menuTitles(9)).mid(0, 3),
             (QStringList{QStringLiteral("world"), QStringLiteral("weld"), QStringLiteral("-")}));
    editor.menu->actions().at(0)->trigger();
    QCOMPARE(editor.text(), QStringLiteral("Hello world\n"));

    // Learning schedules a re-check that no longer finds the word.
    QTest::keyClick(editor.view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("Hello wrld\n"));
    editor.advance(200);
    editor.menuTitles(7);
    for (QAction* action : editor.menu->actions())
      if (action->text() == QStringLiteral("Learn Spelling")) action->trigger();
    QCOMPARE(backend->learnt, QStringList{QStringLiteral("wrld")});
    QCOMPARE(editor.core().spellPendingDelay, std::optional<double>(0.12));
    editor.advance(120);
    QVERIFY(editor.core().spellChecker().misspelledRanges.isEmpty());
  }
};

}  // namespace spell_check_view_test

VOREL_WIDGET_TEST(spell_check_view_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  spell_check_view_test::SpellCheckViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "spell_check_view_test.moc"
