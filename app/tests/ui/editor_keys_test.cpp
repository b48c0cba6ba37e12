// The editor's keys and clicks through the key table, on a shown view (Xvfb in make test): typing
// and undo, character, word, line and document moves, deletions by cluster, Tab and Shift+Tab,
// paste as its own undo step, Ctrl+F from another widget, double and triple clicks, input-method
// composition, the clipboard, font-size, line, kill and format keys.
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "activate_window.h"
#include "core/editor/format_actions.h"
#include "core/workspace/open_document.h"
#include "editor_pixels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/vorel_text_view.h"

namespace editor_keys_test {

using vorel_test::mono;

// A shown editor over `text` with the caret at `caret`.
struct Editor {
  // The view is shown before the caret is placed, so the selection update in place() runs on a
  // view that already has its size. The width matters to the wrapping tests: they pass 200 instead
  // of 400 so that long text breaks into several rows.
  explicit Editor(const QString& text, qint64 caret = 0, int width = 400) : view(text, mono()) {
    view.resize(width, 300);
    view.show();
    place(caret);
  }
  // Sets anchor, head and range by hand, since the three are separate fields and must agree before
  // afterSelectionChange() is told. The head lands at the far end: place(3, 4) gives anchor 3,
  // head 7 and range {3, 4}. A negative length is not normalised, so pass the lower offset first.
  void place(qint64 caret, qint64 length = 0) {
    core().selectionAnchor = caret;
    core().selectionHead = caret + length;
    core().selection = TextRange{caret, length};
    core().afterSelectionChange(false, false, false);
  }
  // QTest offers the press to shortcuts before it delivers it to the widget, so this reaches both
  // the view's key handling and any shortcut bound to the key.
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&view, key, modifiers); }
  // Text that QTest::keyClicks cannot send (beyond ASCII).
  void type(const QString& text) {
    // Key code 0 leaves only the text to act on, and the whole string arrives in one press.
    // Offsets are UTF-16 units, so "a😀" moves the caret by 3.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(&view, &press);
  }
  EditorCore& core() { return view.core(); }
  QString text() { return view.presentedDocument()->nativeText(); }
  // This is the start of the selection, not its head. The two are equal only while nothing is
  // selected or the selection was extended to the left.
  qint64 caret() { return core().selection.location; }
  VorelTextView view;
};

// QTest runs each private slot as one test, in order of declaration. Every slot builds its own
// view, but the clipboard belongs to the application, so a test that reads it must fill it first.
class EditorKeysTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void typingThenUndoEmptiesTheLine() {
    Editor editor{QString()};
    // Three separate key presses have to merge into one undo step: a single Ctrl+Z empties the
    // text, and a single Ctrl+Shift+Z brings all three letters back.
    QTest::keyClicks(&editor.view, QStringLiteral("abc"));
    QCOMPARE(editor.text(), QStringLiteral("abc"));
    QCOMPARE(editor.caret(), 3);
    editor.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.text(), QString());
    editor.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor.text(), QStringLiteral("abc"));
  }

  void characterStepsAndDeletionsTakeWholeClusters() {
    Editor editor{QString()};
    editor.type(QStringLiteral("a😀"));
    QCOMPARE(editor.caret(), 3);
    // The emoji is a surrogate pair at offsets 1 and 2. Left must go from 3 straight to 1, because
    // a caret at 2 would split the pair.
    editor.key(Qt::Key_Left);
    QCOMPARE(editor.caret(), 1);
    editor.key(Qt::Key_Right);
    QCOMPARE(editor.caret(), 3);
    // The letter and its combining accent are two units but one cluster, so the text grows from 3
    // to 5 units and one Backspace takes it back to 3.
    editor.type(QStringLiteral("e\u0301"));
    editor.key(Qt::Key_Backspace);
    QCOMPARE(editor.text(), QStringLiteral("a😀"));
    editor.place(1);
    editor.key(Qt::Key_Delete);
    QCOMPARE(editor.text(), QStringLiteral("a"));
    // Shift extends from the anchor; a plain Left then collapses to the selection's start.
    Editor words(QStringLiteral("one two three"), 4);
    words.key(Qt::Key_Right, Qt::ShiftModifier);
    words.key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(words.core().selection, (TextRange{4, 2}));
    words.key(Qt::Key_Left);
    QCOMPARE(words.core().selection, (TextRange{4, 0}));
    // Alt deletes by word and Ctrl to the start of the line. From 4 the first removes "one ";
    // then, from 7 in "two three", the second removes "two thr" and leaves "ee".
    words.key(Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(words.text(), QStringLiteral("two three"));
    words.place(7);
    words.key(Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(words.text(), QStringLiteral("ee"));
  }

  // The stops of a case are reached one after another, each from the stop before. In "x =
  // 3.14;\ny" the caret goes from 0 to 1 after "x", to 8 because the blanks, the sign and the
  // whole number are one move, to 9 after the semicolon and to 10 on the next line.
  void wordMovesStopAtWordsAndClosers() {
    const struct {
      const char* name;
      QString text;
      Qt::Key key;
      qint64 from;
      std::vector<qint64> stops;
    } cases[] = {
        {"right over a call", QStringLiteral("foo(bar)"), Qt::Key_Right, 0, {3, 7, 8}},
        {"right over a number", QStringLiteral("x = 3.14;\ny"), Qt::Key_Right, 0, {1, 8, 9, 10}},
        {"left before an opener", QStringLiteral("f(x"), Qt::Key_Left, 2, {1, 0}},
        {"left to the previous line's last non-blank", QStringLiteral("ab  \n  cd"), Qt::Key_Left, 7, {2}},
        {"right to the next line's first non-blank", QStringLiteral("ab\n  cd"), Qt::Key_Right, 2, {5}},
        {"an accent stays with its letter", QStringLiteral("ae\u0301 x"), Qt::Key_Right, 0, {3, 5}},
        {"never between CR and LF", QStringLiteral("a;\r\nb"), Qt::Key_Right, 1, {4}},
    };
    for (const auto& c : cases) {
      Editor editor(c.text, c.from);
      for (qint64 stop : c.stops) {
        editor.key(c.key, Qt::AltModifier);
        // The message names the case and both offsets, since the line number is the same for the
        // whole table. A failure leaves the slot at once, so later cases do not run.
        QVERIFY2(editor.caret() == stop, qPrintable(QStringLiteral("%1: at %2, not %3")
                                                        .arg(QLatin1String(c.name)).arg(editor.caret()).arg(stop)));
      }
    }
  }

  void verticalMovesKeepTheColumnAndLineMovesStopAtTheWrap() {
    Editor editor(QStringLiteral("0123456789\nab\n0123456789"), 6);
    // The lines start at 0, 11 and 14. Column 6 does not exist in "ab", so the caret stops at 13,
    // yet the wanted column must be remembered: the next Down lands on 14 + 6 = 20, not on 16.
    editor.key(Qt::Key_Down);
    QCOMPARE(editor.caret(), 13);  // the end of the short line
    editor.key(Qt::Key_Down);
    QCOMPARE(editor.caret(), 20);  // back at column 6
    // With no line below, Down goes to the end of the text; Up on the first line likewise goes to
    // 0.
    editor.key(Qt::Key_Down);
    QCOMPARE(editor.caret(), editor.text().size());
    editor.place(3);
    editor.key(Qt::Key_Up);
    QCOMPARE(editor.caret(), 0);
    editor.key(Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(editor.caret(), editor.text().size());
    editor.key(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(editor.caret(), 0);
    // Home on a soft-wrapped line goes to the start of the row.
    Editor wrapped(QStringLiteral("word ").repeated(30), 12, 200);
    // Guards the use of lines[1] below. It also makes sure that the text really wrapped, as Home
    // on an unwrapped line would prove nothing about rows.
    QVERIFY(wrapped.core().lines.size() > 2);
    wrapped.place(wrapped.core().lines[1].range.location + 2);
    wrapped.key(Qt::Key_Home);
    QCOMPARE(wrapped.caret(), wrapped.core().lines[1].range.location);
  }

  // End, or a click past a row's end, on a wrapped row: the caret shows at the end of that row and
  // what is typed there joins the row's last word, never the next row's first.
  void theCaretStaysOnTheRowItIsShownOn() {
    const struct {
      const char* name;
      QString text;
      bool click;
    } cases[] = {
        {"End, a row broken after a blank", QStringLiteral("word ").repeated(30), false},
        {"a click, a row broken after a blank", QStringLiteral("word ").repeated(30), true},
        {"End, a row broken inside a word", QStringLiteral("x").repeated(120), false},
        {"a click, a row broken inside a word", QStringLiteral("x").repeated(120), true},
    };
    for (const auto& c : cases) {
      Editor editor(c.text, 1, 200);
      EditorCore& core = editor.core();
      QVERIFY2(core.lines.size() > 2, c.name);
      // The row and its text are copied, not referenced, because typing later in the loop lays the
      // lines out again while the old values are still compared.
      const VorelLine first = core.lines[0];
      const QString firstRow = core.lineText(0);
      const bool brokenAfterBlank = firstRow.endsWith(QLatin1Char(' '));
      const auto toRowEnd = [&] {
        // The click lands 4 pixels from the view's right edge at half the row's height, which is
        // beyond the last character, so it must resolve to the row's end just as End does.
        if (c.click)
          QTest::mouseClick(&editor.view, Qt::LeftButton, {},
                            QPoint(editor.view.width() - 4, int(first.yPos + first.height / 2)));
        else
          editor.key(Qt::Key_End);
      };
      toRowEnd();
      // The offset alone cannot tell the rows apart: where a word is broken, the end of one row
      // and the start of the next are the same offset. Hence the drawn rectangle is checked, for
      // the first row's middle and for the right half of the view.
      const std::optional<QRectF> caret = core.headCaretRect();
      QVERIFY2(caret && std::abs(caret->center().y() - (first.yPos + first.height / 2)) < 1, c.name);
      QVERIFY2(caret->left() > editor.view.width() / 2, c.name);
      const qint64 at = editor.caret();
      // Home goes to the start of the row the caret shows on.
      editor.key(Qt::Key_Home);
      QVERIFY2(editor.caret() == 0, c.name);
      toRowEnd();
      QVERIFY2(editor.caret() == at, c.name);
      QTest::keyClicks(&editor.view, QStringLiteral("X"));
      // The first row starts at offset 0, so an offset in the text is also an index into firstRow.
      // The two characters read back are the one that stood before the caret and the new X.
      QVERIFY2(editor.text().mid(at - 1, 2) == QString(firstRow.at(at - 1)) + QLatin1Char('X'), c.name);
      // After a blank the row has room for it.
      if (brokenAfterBlank) QVERIFY2(core.lineIndex(at) == 0, c.name);
    }
  }

  void tabIndentsLinesListsAndCarets() {
    Editor all(QStringLiteral("a\n\nb"));
    // The selection covers all 4 units. The two filled lines gain two spaces each and the empty
    // one gains none, so the selection grows with the text from 4 to 8.
    all.place(0, 4);
    all.key(Qt::Key_Tab);
    QCOMPARE(all.text(), QStringLiteral("  a\n\n  b"));
    QCOMPARE(all.core().selection, (TextRange{0, 8}));
    Editor outdent(QStringLiteral("\t  x"));
    outdent.place(0, 4);
    // Qt reports Shift+Tab as Key_Backtab with Shift held, not as Key_Tab. One step back takes off
    // the tab alone and leaves the two spaces after it.
    outdent.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(outdent.text(), QStringLiteral("  x"));
    // On a list item Tab indents the whole line wherever the caret is, and the caret moves along
    // from 4 to 6. On the plain line below, the two spaces go in at the caret instead.
    Editor item(QStringLiteral("- item"), 4);
    item.key(Qt::Key_Tab);
    QCOMPARE(item.text(), QStringLiteral("  - item"));
    QCOMPARE(item.caret(), 6);  // still before "e"
    Editor plain(QStringLiteral("ab"), 1);
    plain.key(Qt::Key_Tab);
    QCOMPARE(plain.text(), QStringLiteral("a  b"));
    // Return keeps the line's indentation.
    Editor indented(QStringLiteral("  x"), 3);
    indented.key(Qt::Key_Return);
    QCOMPARE(indented.text(), QStringLiteral("  x\n  "));
  }

  void tabWalksSnippetStopsAndEscapeEndsThem() {
    Editor editor(QStringLiteral("f(a, b)"), 2);
    // The session is put in by hand: the stops are "a" at 2 and "b" at 5, and the last value makes
    // the first stop current. Tab and Shift+Tab then select a stop without changing the text.
    editor.core().snippetSession = SnippetSession{{TextRange{2, 1}, TextRange{5, 1}}, 0};
    editor.key(Qt::Key_Tab);
    QCOMPARE(editor.core().selection, (TextRange{5, 1}));
    editor.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(editor.core().selection, (TextRange{2, 1}));
    editor.key(Qt::Key_Backtab, Qt::ShiftModifier);  // the first stop: nothing
    QCOMPARE(editor.core().selection, (TextRange{2, 1}));
    QVERIFY(editor.core().snippetSession);
    editor.key(Qt::Key_Tab);
    // "b" is still selected from the previous Tab when the session ends, so this Tab acts as an
    // ordinary one and replaces it. With the blank after the comma that makes three spaces.
    editor.key(Qt::Key_Tab);  // past the last stop: the session ends and two spaces replace "b"
    QVERIFY(!editor.core().snippetSession);
    QCOMPARE(editor.text(), QStringLiteral("f(a,   )"));
    // Escape ends a session, else asks the host.
    int cancels = 0;
    // The counter shows the order of precedence: the first Escape is used up by the session and
    // leaves it at 0, and only the second reaches the host.
    editor.core().onCancelOperation = [&] { ++cancels; };
    editor.core().snippetSession = SnippetSession{{TextRange{0, 1}}, 0};
    editor.key(Qt::Key_Escape);
    QVERIFY(!editor.core().snippetSession);
    QCOMPARE(cancels, 0);
    editor.key(Qt::Key_Escape);
    QCOMPARE(cancels, 1);
    // Keys the editor does not know change nothing.
    const QString before = editor.text();
    editor.key(Qt::Key_F13);
    editor.key(Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(editor.text(), before);
  }

  void pasteIsAnUndoStepOfItsOwn() {
    Editor editor{QString()};
    QTest::keyClicks(&editor.view, QStringLiteral("ab"));
    QApplication::clipboard()->setText(QStringLiteral("X"));
    // The paste must close the typing before it and keep apart from the typing after it. That
    // gives three steps, "ab", "X" and "cd", of which the two undos below take back the last two.
    editor.key(Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(&editor.view, QStringLiteral("cd"));
    QCOMPARE(editor.text(), QStringLiteral("abXcd"));
    editor.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("abX"));
    editor.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("ab"));
    // Cut and copy need a selection.
    editor.place(0, 1);
    editor.key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("b"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a"));
    // The first cut left an empty selection, so this one has nothing to take and must not delete
    // the character next to the caret.
    editor.key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("b"));
  }

  void findReachesTheHostFromAnotherWidget() {
    QWidget window;
    // The layout hands both widgets to the window, which deletes them when it goes out of scope;
    // that is why they are created with new and never deleted here.
    auto* layout = new QVBoxLayout(&window);
    auto* view = new VorelTextView(QStringLiteral("text"), mono());
    auto* field = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(field);
    int finds = 0;
    view->core().onFindShortcut = [&] { ++finds; };
    // Shortcuts fire only in the active window, so activation is checked before the key is sent.
    // The key goes to the line edit, yet the view's closure must be the one called.
    QVERIFY(vorel_test::activate(&window));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(finds, 1);
  }

  void droppedFilesInsertTheirPathsAsOneStep() {
    Editor editor(QStringLiteral("ab"), 0);
    // A path under the workspace root is written relative to the current file's folder: from
    // /proj/chapters, /proj/img/a.png becomes ../img/a.png. /tmp/b.png lies outside the root and
    // stays absolute.
    editor.core().workspaceRoot = QUrl::fromLocalFile(QStringLiteral("/proj"));
    editor.core().currentFileURL = QUrl::fromLocalFile(QStringLiteral("/proj/chapters/one.rnl"));
    auto drop = [&](const QList<QUrl>& urls) {
      QMimeData data;
      data.setUrls(urls);
      // The point lies just right of the end of "ab" while the caret is at 0, so the result shows
      // that the paths go where the files are dropped and not where the caret was.
      const QPointF at = editor.core().caretRect(2)->center() + QPointF(1, 0);
      // The drag enters first, as the window system delivers it.
      QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&editor.view, &enter);
      QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&editor.view, &event);
      return enter.isAccepted() && event.isAccepted();
    };
    QVERIFY(drop({QUrl::fromLocalFile(QStringLiteral("/proj/img/a.png")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.png"))}));
    QCOMPARE(editor.text(), QStringLiteral("ab../img/a.png /tmp/b.png"));
    QCOMPARE(editor.caret(), editor.text().size());
    // Web links are no files: nothing is inserted.
    QVERIFY(!drop({QUrl(QStringLiteral("http://example.org/c.png"))}));
    QCOMPARE(editor.text(), QStringLiteral("ab../img/a.png /tmp/b.png"));
    // A thousand files are one undo step.
    Editor many{QString()};
    QList<QUrl> urls;
    // Ten names of 8 characters, 90 of 9 and 900 of 10 make 9890, and the 999 blanks between them
    // bring it to 10889. The bound of 10000 below is therefore passed only if practically
    // everything was inserted.
    for (int i = 0; i < 1000; ++i) urls << QUrl::fromLocalFile(QStringLiteral("/x/%1.png").arg(i));
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&many.view, &enter);
    QDropEvent event(QPointF(50, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&many.view, &event);
    QVERIFY(many.text().size() > 10000);
    many.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(many.text(), QString());
  }

  void theMenuOffersCutAndCopyOnlyForASelection() {
    Editor editor(QStringLiteral("some text"), 2);
    // Builds a new menu on each call, so the answer reflects the selection at that moment. A title
    // that is not found also gives false; the positive checks after the selection is made show
    // that the entries do exist.
    auto enabled = [&](const char* title) {
      const std::unique_ptr<QMenu> menu = editor.view.makeContextMenu();
      for (QAction* action : menu->actions())
        if (action->text() == QLatin1String(title)) return action->isEnabled();
      return false;
    };
    QVERIFY(!enabled("Cut"));
    QVERIFY(!enabled("Copy"));
    editor.place(0, 4);
    QVERIFY(enabled("Cut"));
    QVERIFY(enabled("Copy"));
    QVERIFY(enabled("Select All"));
  }

  void multipleClicksSelectWordsAndLines() {
    Editor editor(QStringLiteral("alpha beta gamma\nnext"));
    QVERIFY(QTest::qWaitForWindowExposed(&editor.view));
    // caretRect() gives the leading edge of the character at the offset. Three pixels further
    // right lies on that character, so a click there picks its word without ambiguity.
    auto pointAt = [&](qint64 offset) {
      const QRectF caret = *editor.core().caretRect(offset);
      return QPoint(int(caret.x() + 3), int(caret.center().y()));
    };
    // Presses with their own timestamps, so the run of clicks does not hang on the test's pace.
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, quint64 time) {
      QMouseEvent event(type, QPointF(at), editor.view.mapToGlobal(QPointF(at)), button,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                        Qt::NoModifier);
      event.setTimestamp(time);
      QApplication::sendEvent(&editor.view, &event);
    };
    send(QEvent::MouseButtonPress, pointAt(7), Qt::LeftButton, 1000);
    send(QEvent::MouseButtonRelease, pointAt(7), Qt::LeftButton, 1010);
    // The second press is an ordinary press and not a double-click event, so the view has to
    // recognise the run itself, from 100 ms between presses at the same place.
    send(QEvent::MouseButtonPress, pointAt(7), Qt::LeftButton, 1100);
    QCOMPARE(editor.core().selection, (TextRange{6, 4}));  // "beta"
    // Dragging left grows by words and keeps "beta".
    send(QEvent::MouseMove, pointAt(1), Qt::NoButton, 1200);
    QCOMPARE(editor.core().selection, (TextRange{0, 10}));
    QCOMPARE(editor.core().selectionHead, 0);
    send(QEvent::MouseButtonRelease, pointAt(1), Qt::LeftButton, 1300);
    // Three presses in one place select the line without its feed; a later one only places.
    for (quint64 time : {5000, 5100, 5200}) send(QEvent::MouseButtonPress, pointAt(12), Qt::LeftButton, time);
    QCOMPARE(editor.core().selection, (TextRange{0, 16}));
    // This press comes 3800 ms after the last one, too late to continue the run, so the count
    // starts again and only the caret is placed.
    send(QEvent::MouseButtonPress, pointAt(12), Qt::LeftButton, 9000);
    QCOMPARE(editor.core().selection, (TextRange{12, 0}));
  }
  // Input methods, their events sent straight to the view.
  void inputMethodsComposeInPlace() {
    Editor editor(QStringLiteral("ab word cd"));
    editor.place(3, 4);
    // Sends one input-method event. A negative caret leaves out the cursor attribute, and a null
    // commit leaves out the commit string, so compose(QString()) is a bare empty preedit, which is
    // how a composition is cancelled.
    auto compose = [&](const QString& preedit, int caret = -1, const QString& commit = {}, int from = 0, int length = 0) {
      QList<QInputMethodEvent::Attribute> attributes;
      if (caret >= 0) attributes.append({QInputMethodEvent::Cursor, caret, 1});
      QInputMethodEvent event(preedit, attributes);
      if (!commit.isNull()) event.setCommitString(commit, from, length);
      QApplication::sendEvent(&editor.view, &event);
    };
    // The selected "word" gives way to the preedit, which is real text in the document and marked
    // as {3, 2}. The caret is counted from the start of the marked text: 3 + 1 = 4.
    compose(QStringLiteral("ni"), 1);
    QCOMPARE(editor.text(), QStringLiteral("ab ni cd"));
    QCOMPARE(editor.core().markedTextRange, (TextRange{3, 2}));
    QCOMPARE(editor.caret(), 4);
    compose(QStringLiteral("你好"), 9);  // a caret past the preedit stands at its end
    QCOMPARE(editor.text(), QStringLiteral("ab 你好 cd"));
    QCOMPARE(editor.caret(), 5);
    compose(QString());  // cancelled: the marked text goes, and the selection stays deleted
    QCOMPARE(editor.text(), QStringLiteral("ab  cd"));
    QCOMPARE(editor.core().selection, (TextRange{3, 0}));
    QCOMPARE(editor.core().markedTextRange.location, -1);
    // A commit replaces the composition; one character follows the typing rules.
    compose(QStringLiteral("("));
    // A single committed character is treated as if typed, so the bracket gets its closing partner
    // and the caret stays between them at 4. The two brackets committed next go in as they are,
    // with no partners added.
    compose(QString(), -1, QStringLiteral("("));
    QCOMPARE(editor.text(), QStringLiteral("ab () cd"));
    QCOMPARE(editor.caret(), 4);
    compose(QString(), -1, QStringLiteral("(("));
    QCOMPARE(editor.text(), QStringLiteral("ab ((() cd"));
    // A replacement range beyond the text is clamped to it.
    compose(QString(), -1, QStringLiteral("Z"), 1000, 5);
    QCOMPARE(editor.text(), QStringLiteral("ab ((() cdZ"));
    // The start is clamped to 0 first and the length is counted from there, so the two units "ab"
    // are replaced by "Y". In the case before, the start is clamped to the end and nothing is
    // removed.
    compose(QString(), -1, QStringLiteral("Y"), -1000, 2);
    QCOMPARE(editor.text(), QStringLiteral("Y ((() cdZ"));
    // The queries come from the storage.
    editor.place(3, 2);
    // The call goes through QWidget, where the query is public; being virtual, it still reaches
    // the view's own answer. For {3, 2} the cursor is the head, 5, and the anchor is 3.
    QCOMPARE(static_cast<QWidget&>(editor.view).inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("(("));
    QCOMPARE(static_cast<QWidget&>(editor.view).inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
    QCOMPARE(static_cast<QWidget&>(editor.view).inputMethodQuery(Qt::ImAnchorPosition).toInt(), 3);
    QCOMPARE(static_cast<QWidget&>(editor.view).inputMethodQuery(Qt::ImSurroundingText).toString(), editor.text());
  }

  void theInputMethodsCaretRectangleLiesOnAWrappedRow() {
    Editor editor(QStringLiteral("word ").repeated(30), 0, 200);
    QVERIFY(editor.core().lines.size() > 2);
    const VorelLine& second = editor.core().lines[1];
    editor.place(second.range.location + 2);
    const QRect rect = static_cast<QWidget&>(editor.view).inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // One pixel of slack on either side allows for the rounding from the row's fractional position
    // to a QRect. The left edge must be beyond the gutter, as the caret is two characters into the
    // row.
    QVERIFY(rect.top() >= int(second.yPos) - 1);
    QVERIFY(rect.bottom() <= int(second.yPos + second.height) + 1);
    QVERIFY(rect.left() > int(editor.core().gutterWidth));
  }

  void clipboardAndFontKeys() {
    Editor editor(QStringLiteral("line"));
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    editor.key(Qt::Key_C, Qt::ControlModifier);  // nothing selected
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    // The line ending must survive the paste: the CR and LF both remain in the text and are not
    // reduced to a single feed.
    QApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
    editor.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("a\r\nbline"));
    QFont big = mono();
    // 48 points is the largest size the keys reach, so enlarging from there changes nothing.
    // Making it smaller takes off one point, and Ctrl+0 goes back to 13 whatever the size was.
    big.setPointSizeF(48);
    editor.view.setEditorFont(big);
    editor.key(Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(editor.view.editorFont().pointSizeF(), 48.0);
    editor.key(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(editor.view.editorFont().pointSizeF(), 47.0);
    editor.key(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(editor.view.editorFont().pointSizeF(), 13.0);
  }

  void lineAndFormatKeys() {
    Editor editor(QStringLiteral("one\ntwo"), 5);
    // The moved line is the last one and has no feed, so the feed must stay between the lines and
    // not travel with the text. The caret goes along with "two", which is why the next key
    // comments that line.
    editor.key(Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(editor.text(), QStringLiteral("two\none"));
    editor.key(Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("// two\none"));
    editor.key(Qt::Key_Colon, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor.text(), QStringLiteral("two\none"));
    editor.key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("two\ntwo\none"));
    editor.place(0, 3);
    // The selection has to stay on "two" inside the asterisks. Otherwise the underline that
    // follows would wrap the markers too and not give *#underline[two]*.
    editor.key(Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("*two*\ntwo\none"));
    editor.key(Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("*#underline[two]*\ntwo\none"));
    // With a selection, only the selected text is killed, not the rest of the line: the bracket
    // and asterisk after it remain. Meta+Y then puts the killed text back at the caret.
    editor.key(Qt::Key_K, Qt::MetaModifier);
    QCOMPARE(editor.text(), QStringLiteral("*#underline[]*\ntwo\none"));
    editor.key(Qt::Key_Y, Qt::MetaModifier);
    QCOMPARE(editor.text(), QStringLiteral("*#underline[two]*\ntwo\none"));
  }

  void aFormatButtonGivesTheEditorTheFocus() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new VorelTextView(QStringLiteral("word"), mono());
    auto* button = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(button);
    QVERIFY(vorel_test::activate(&window));
    button->setFocus();
    // Focus arrives through the event loop, so it is waited for. It must really have left the view
    // first, or the last check would hold without applyFormat() doing anything.
    QTRY_VERIFY(button->hasFocus());
    view->core().selectRange(TextRange{0, 4});
    // The function is called directly and nothing is clicked, so it is applyFormat() itself that
    // must bring the focus back to the view; the line edit merely stands for a widget that holds
    // it.
    FormatActions::applyFormat(view->core(), EditorFormatAction::bold);
    QCOMPARE(view->presentedDocument()->nativeText(), QStringLiteral("*word*"));
    QTRY_VERIFY(view->hasFocus());
  }
};

}  // namespace editor_keys_test

VOREL_WIDGET_TEST(editor_keys_test)(int argc, char** argv) {
  // Runs before the QApplication is created, so that whatever is looked up in the home directory
  // at start already finds the isolated one. The application must in turn exist before any test
  // makes a widget or loads the font.
  vorel_test::isolateHome();
  QApplication app(argc, argv);
  editor_keys_test::EditorKeysTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "editor_keys_test.moc"
