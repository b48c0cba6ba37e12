// Completion in the editor (Xvfb in make test), over a stand-in compiler whose answers the tests
// choose and may hold back: late answers, caret moves and the popup's keys, edits that never ask,
// placement, applying candidates with tab stops; then the whole road through the real compiler
// and the popup in the dark appearance, grabbed to PNG.
#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QSemaphore>
#include <QThreadPool>
#include <QTest>
#include <QVBoxLayout>
#include <atomic>
#include <functional>
#include <mutex>

#include "core/editor/services/completion_requester.h"
#include "core/workspace/open_document.h"
#include "editor_pixels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/completion_popup_view.h"
#include "ui/editor/services/diagnostic_detail_view.h"
#include "ui/editor/vorel_text_view.h"

namespace completion_text_view_test {

using Response = CompletionEngine::Response;

// The stand-in compiler: every request runs `answer` on the completion queue and is counted.
struct StandIn {
  std::mutex mutex;
  std::function<Response(const QString&, qint64)> answer;
  std::atomic<int> calls{0};
};
StandIn& standIn() {
  static StandIn instance;
  return instance;
}
Response askStandIn(const QString& text, qint64 caret) {
  std::function<Response(const QString&, qint64)> answer;
  {
    std::lock_guard lock(standIn().mutex);
    answer = standIn().answer;
  }
  ++standIn().calls;
  return answer ? answer(text, caret) : Response{};
}
void answerWith(std::function<Response(const QString&, qint64)> answer) {
  std::lock_guard lock(standIn().mutex);
  standIn().answer = std::move(answer);
}

CompletionItem candidate(const QString& label, const QString& applyText = QString(), QList<TextRange> stops = {},
                         CompletionItem::Kind kind = CompletionItem::Kind::function) {
  CompletionItem item;
  item.label = label;
  item.kind = kind;
  item.applyText = applyText.isEmpty() ? label : applyText;
  item.tabStops = std::move(stops);
  return item;
}

// The same candidates wherever asked, for the run of letters before the caret.
std::function<Response(const QString&, qint64)> always(QList<CompletionItem> items) {
  return [items](const QString& text, qint64 caret) {
    qint64 start = caret;
    while (start > 0 && text.at(start - 1).isLetter()) --start;
    return Response{start, items};
  };
}

using vorel_test::mono;

// A shown editor over `text`, the caret at its end, asking the stand-in.
struct Editor {
  explicit Editor(const QString& text, QSize size = QSize(600, 400), bool standInCompiler = true) : view(text, mono()) {
    if (standInCompiler) view.setCompletionRequest(&askStandIn);
    view.resize(size);
    view.show();
    place(text.size());
  }
  void place(qint64 caret, qint64 length = 0) {
    core().selectionAnchor = caret;
    core().selectionHead = caret + length;
    core().selection = TextRange{caret, length};
    core().afterSelectionChange(false, false, false);
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&view, key, modifiers); }
  void type(const QString& text) { QTest::keyClicks(&view, text); }
  bool waitForPopup() { return QTest::qWaitFor([&] { return view.completionPopup() != nullptr; }); }
  // Lets every answer asked for so far arrive.
  void settle() {
    view.completionRequester().completionQueue().waitForDone();
    QCoreApplication::processEvents();
  }
  EditorCore& core() { return view.core(); }
  QString text() { return view.presentedDocument()->nativeText(); }
  TextRange selection() { return core().selection; }
  CompletionPopupView* popup() { return view.completionPopup(); }
  QStringList labels() {
    QStringList out;
    if (popup())
      for (const CompletionItem& item : popup()->items()) out << item.label;
    return out;
  }
  VorelTextView view;
};

bool near(QRgb pixel, QColor expected, int tolerance = 8) {
  return std::abs(qRed(pixel) - expected.red()) <= tolerance && std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
         std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

class CompletionTextViewTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    answerWith(nullptr);
    standIn().calls = 0;
  }
  void cleanup() { qputenv("VOREL_APPEARANCE", "light"); }

  void onlyTheNewestAnswerShows() {
    // The answer for "#a" comes while "#ab" is being asked; the one for "#ab" waits at a gate.
    QSemaphore gate;
    answerWith([&gate](const QString& text, qint64 caret) {
      if (text.endsWith(u'b')) gate.acquire();
      return Response{1, {candidate(text.mid(1, caret - 1) + QStringLiteral("zzz"))}};
    });
    Editor editor(QStringLiteral("#"));
    editor.type(QStringLiteral("ab"));
    QVERIFY(QTest::qWaitFor([] { return standIn().calls == 2; }));
    QCoreApplication::processEvents();
    QVERIFY(!editor.popup());
    gate.release();
    QVERIFY(editor.waitForPopup());
    QCOMPARE(editor.labels(), QStringList{QStringLiteral("abzzz")});
    QCOMPARE(editor.view.completionContext()->replaceRange, (TextRange{1, 2}));
    // An answer for an editor already gone is dropped with it.
    auto closing = std::make_unique<Editor>(QStringLiteral("#"));
    closing->type(QStringLiteral("b"));
    QVERIFY(QTest::qWaitFor([] { return standIn().calls == 3; }));
    gate.release();
    closing.reset();
    QCoreApplication::processEvents();
  }

  void anAnswerForAnotherCaretIsDropped() {
    QSemaphore gate;
    answerWith([&gate](const QString&, qint64 caret) {
      gate.acquire();
      return Response{caret, {candidate(QStringLiteral("abc"))}};
    });
    Editor editor(QStringLiteral("#a b"));
    editor.place(2);
    editor.type(QStringLiteral("x"));
    editor.place(1);
    gate.release();
    editor.settle();
    QVERIFY(!editor.popup());
    // Nor one for a document no longer shown, nor does a switch leave the popup open.
    editor.place(3);
    editor.type(QStringLiteral("y"));
    editor.view.presentDocument(std::make_shared<OpenDocument>(QUrl(), QStringLiteral("#other"), std::nullopt));
    gate.release();
    editor.settle();
    QVERIFY(!editor.popup());
    gate.release();
    editor.place(editor.text().size());
    editor.type(QStringLiteral("z"));
    QVERIFY(editor.waitForPopup());
    editor.view.presentDocument(std::make_shared<OpenDocument>(QUrl(), QStringLiteral("#third"), std::nullopt));
    QVERIFY(!editor.popup());
  }

  void caretMovesCloseThePopupAndUpDownChoose() {
    // Nothing typed counts as a prefix, so every answer lists all three.
    answerWith([](const QString&, qint64 caret) {
      return Response{caret, {candidate(QStringLiteral("aa")), candidate(QStringLiteral("ab")), candidate(QStringLiteral("ac"))}};
    });
    Editor editor(QStringLiteral("#x\n#"));
    editor.type(QStringLiteral("a"));
    QVERIFY(editor.waitForPopup());
    const TextRange caret = editor.selection();
    editor.key(Qt::Key_Down);
    editor.key(Qt::Key_Down);
    editor.key(Qt::Key_Down);
    QCOMPARE(editor.popup()->selectedIndex(), 2);
    editor.key(Qt::Key_Up);
    QCOMPARE(editor.popup()->selectedIndex(), 1);
    QCOMPARE(editor.selection(), caret);
    editor.key(Qt::Key_Left);
    QVERIFY(!editor.popup());

    editor.type(QStringLiteral("b"));
    QVERIFY(editor.waitForPopup());
    editor.key(Qt::Key_Right);
    QVERIFY(!editor.popup());

    editor.type(QStringLiteral("c"));
    QVERIFY(editor.waitForPopup());
    const QRectF first = *editor.core().caretRect(1);
    QTest::mouseClick(&editor.view, Qt::LeftButton, {}, first.center().toPoint());
    QVERIFY(!editor.popup());
    QCOMPARE(editor.selection().location, 1);

    // Escape closes it without the editor's own cancel.
    int cancels = 0;
    editor.core().onCancelOperation = [&] { ++cancels; };
    editor.place(editor.text().size());
    editor.type(QStringLiteral("d"));
    QVERIFY(editor.waitForPopup());
    editor.key(Qt::Key_Escape);
    QVERIFY(!editor.popup());
    QCOMPARE(cancels, 0);
  }

  void undoRedoNewlinesAndPlainTextNeverAsk() {
    answerWith(always({candidate(QStringLiteral("abc"))}));
    Editor editor(QStringLiteral("#"));
    editor.type(QStringLiteral("a"));
    QVERIFY(editor.waitForPopup());
    editor.key(Qt::Key_Escape);
    editor.settle();
    const int asked = standIn().calls;
    editor.key(Qt::Key_Z, Qt::ControlModifier);
    editor.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor.text(), QStringLiteral("#a"));
    editor.key(Qt::Key_Return);
    QCOMPARE(editor.text(), QStringLiteral("#a\n"));
    editor.settle();
    QCOMPARE(standIn().calls, asked);
    QVERIFY(!editor.popup());

    editor.view.setPlainText(true);
    editor.type(QStringLiteral("#b"));
    editor.settle();
    QCOMPARE(standIn().calls, asked);
    QVERIFY(!editor.popup());
  }

  void nearTheEdgesThePopupMovesInside() {
    answerWith(always({candidate(QStringLiteral("abc")), candidate(QStringLiteral("abd"))}));
    // A narrow view: the popup keeps 8 points from its right edge.
    Editor narrow(QStringLiteral("#"), QSize(340, 400));
    narrow.place(0);
    narrow.type(QString(14, u' '));
    narrow.type(QStringLiteral("#a"));
    QVERIFY(narrow.waitForPopup());
    QCOMPARE(narrow.popup()->geometry().right() + 1, 340 - 8);
    QVERIFY(narrow.popup()->geometry().left() >= 8);
    const QRectF caret = *narrow.core().caretRect(narrow.selection().location);
    QCOMPARE(narrow.popup()->geometry().top(), int(std::lround(caret.bottom() + 2)));

    // On the last line of a short view it opens above the line.
    Editor low(QString(12, u'\n') + QStringLiteral("#"), QSize(600, 280));
    low.type(QStringLiteral("a"));
    QVERIFY(low.waitForPopup());
    const QRectF line = *low.core().caretRect(low.selection().location);
    QCOMPARE(low.popup()->geometry().bottom() + 1, int(std::lround(line.top() - 2)));
    QCOMPARE(low.popup()->height(), 2 * 24 + 35);
    // It scrolls with the text.
    const int top = low.popup()->y();
    low.view.setScrollY(30);
    QCOMPARE(low.popup()->y(), top - 30);
  }

  void theOpenDiagnosticPanelStaysInFront() {
    answerWith(always({candidate(QStringLiteral("abc"))}));
    Editor editor(QStringLiteral("#x\n#"));
    RunelBridge::Diagnostic problem;
    problem.range = TextRange{0, 2};
    problem.message = QStringLiteral("unknown variable: x\nhint: define it first");
    editor.core().updateDiagnostics({problem});
    editor.core().toggleDiagnosticDetail(1);
    QWidget* panel = editor.view.detailView();
    QVERIFY(panel);
    editor.type(QStringLiteral("a"));
    QVERIFY(editor.waitForPopup());
    QVERIFY(editor.view.detailView());
    const QObjectList& children = editor.view.children();
    QVERIFY(children.indexOf(panel) > children.indexOf(editor.popup()));
  }

  void aCallWithTwoPlaceholdersLeavesTwoStops() {
    // Only the first request finds something, so the stops are walked without a popup.
    answerWith([](const QString& text, qint64) {
      if (text.contains(u'(')) return Response{};
      return Response{1, {candidate(QStringLiteral("foo"), QStringLiteral("foo(, )"), {{4, 0}, {6, 0}})}};
    });
    Editor editor(QStringLiteral("#"));
    editor.type(QStringLiteral("f"));
    QVERIFY(editor.waitForPopup());
    editor.settle();
    const int asked = standIn().calls;
    editor.key(Qt::Key_Return);
    QCOMPARE(editor.text(), QStringLiteral("#foo(, )"));
    QCOMPARE(editor.selection(), (TextRange{5, 0}));
    QVERIFY(editor.core().snippetSession);
    editor.settle();
    QCOMPARE(standIn().calls, asked + 1);  // asked again at the first stop
    editor.key(Qt::Key_Tab);
    QCOMPARE(editor.selection(), (TextRange{7, 0}));
    editor.key(Qt::Key_Tab);
    QVERIFY(!editor.core().snippetSession);
    QCOMPARE(editor.text(), QStringLiteral("#foo(,   )"));
    // Applying is an undo step of its own.
    editor.key(Qt::Key_Z, Qt::ControlModifier);
    editor.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.text(), QStringLiteral("#f"));
  }

  void aStopIsSelectedWholeAndCutToTheInsertedText() {
    answerWith([](const QString& text, qint64) {
      if (text.contains(u'(')) return Response{};
      return Response{1, {candidate(QStringLiteral("pad"), QStringLiteral("pad(x)"), {{4, 1}, {5, 9}, {9, 1}})}};
    });
    Editor editor(QStringLiteral("#"));
    editor.type(QStringLiteral("p"));
    QVERIFY(editor.waitForPopup());
    editor.key(Qt::Key_Tab);
    QCOMPARE(editor.text(), QStringLiteral("#pad(x)"));
    QCOMPARE(editor.selection(), (TextRange{5, 1}));
    // The stop past the text is gone, the long one cut to the text's end.
    QCOMPARE(editor.core().snippetSession->stops, (QList<TextRange>{{5, 1}, {6, 1}}));
  }

  void aCandidateEndingInAColonAsksAgainAtOnce() {
    // Inside a call's arguments, or a string there, where the trigger test lets the next
    // request through to the compiler.
    const struct {
      const char* name;
      QString before;
      QString applyText;
      bool asksAgain;
    } cases[] = {
        {"a colon", QStringLiteral("#f("), QStringLiteral("width:"), true},
        {"an equals sign", QStringLiteral("#f("), QStringLiteral("width="), true},
        {"a slash", QStringLiteral("#f(\""), QStringLiteral("wide/"), true},
        {"a letter", QStringLiteral("#f("), QStringLiteral("width"), false},
    };
    for (const auto& c : cases) {
      answerWith(always({candidate(QStringLiteral("width"), c.applyText)}));
      Editor editor(c.before);
      editor.type(QStringLiteral("w"));
      QVERIFY(editor.waitForPopup());
      editor.settle();
      const int asked = standIn().calls;
      editor.key(Qt::Key_Return);
      QCOMPARE(editor.text(), c.before + c.applyText);
      editor.settle();
      QVERIFY2(standIn().calls == asked + (c.asksAgain ? 1 : 0), c.name);
    }
  }

  void withASessionTabMovesOnAndReturnApplies() {
    answerWith(always({candidate(QStringLiteral("foo"), QStringLiteral("foo(a, b)"), {{4, 1}, {7, 1}}),
                       candidate(QStringLiteral("fill"))}));
    Editor editor(QStringLiteral("#"));
    editor.type(QStringLiteral("f"));
    QVERIFY(editor.waitForPopup());
    editor.key(Qt::Key_Return);
    QCOMPARE(editor.text(), QStringLiteral("#foo(a, b)"));
    QCOMPARE(editor.selection(), (TextRange{5, 1}));
    // The request at the first stop shows a popup; Tab closes it and goes on without applying.
    QVERIFY(editor.waitForPopup());
    editor.key(Qt::Key_Tab);
    QVERIFY(!editor.popup());
    QCOMPARE(editor.text(), QStringLiteral("#foo(a, b)"));
    QCOMPARE(editor.selection(), (TextRange{8, 1}));
    // Typing over the stop asks again; Return applies the candidate there.
    editor.type(QStringLiteral("f"));
    QVERIFY(editor.waitForPopup());
    editor.key(Qt::Key_Down);
    editor.key(Qt::Key_Return);
    QCOMPARE(editor.text(), QStringLiteral("#foo(a, fill)"));
    QVERIFY(!editor.core().snippetSession);
  }

  void tabStaysInTheEditorAmongOtherWidgets() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* view = new VorelTextView(QStringLiteral("x"), mono(), &window);
    view->setCompletionRequest(&askStandIn);
    layout->addWidget(field);
    layout->addWidget(view);
    window.resize(500, 300);
    window.show();
    view->core().placeCaretAndReveal(1);
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(view->presentedDocument()->nativeText(), QStringLiteral("x  "));
  }

  void theWholeRoadThroughTheCompiler() {
    Editor editor(QString(), QSize(700, 400), false);
    editor.type(QStringLiteral("#le"));
    QVERIFY(editor.waitForPopup());
    const QList<CompletionItem>& items = editor.popup()->items();
    const auto let = std::find_if(items.begin(), items.end(), [](const CompletionItem& item) {
      return item.label == QStringLiteral("let binding");
    });
    QVERIFY2(let != items.end(), qPrintable(editor.labels().join(u',')));
    QCOMPARE(let->kind, CompletionItem::Kind::syntax);
    for (qsizetype i = 0; i < let - items.begin(); ++i) editor.key(Qt::Key_Down);
    editor.key(Qt::Key_Return);
    QCOMPARE(editor.text(), QStringLiteral("#let name = value"));
    QCOMPARE(editor.selection(), (TextRange{5, 4}));
    QCOMPARE(editor.core().snippetSession->stops, (QList<TextRange>{{5, 4}, {12, 5}}));
    // The first row, whatever the library holds, applies in place of the typed word.
    Editor again(QString(), QSize(700, 400), false);
    again.type(QStringLiteral("#le"));
    QVERIFY(again.waitForPopup());
    const CompletionItem first = again.popup()->items().first();
    QVERIFY(first.label.startsWith(QStringLiteral("le")));
    again.key(Qt::Key_Return);
    QVERIFY(again.text().startsWith(QStringLiteral("#") + first.applyText));
  }

  void thePopupInTheDarkAppearance() {
    qputenv("VOREL_APPEARANCE", "dark");
    answerWith(always({candidate(QStringLiteral("set"), QString(), {}, CompletionItem::Kind::syntax),
                       candidate(QStringLiteral("selector"), QString(), {}, CompletionItem::Kind::function),
                       candidate(QStringLiteral("sequence"), QString(), {}, CompletionItem::Kind::type),
                       candidate(QStringLiteral("separator"), QString(), {}, CompletionItem::Kind::constant)}));
    Editor editor(QStringLiteral("\n"), QSize(600, 400));
    editor.type(QStringLiteral("#se"));
    QVERIFY(editor.waitForPopup());
    QCOMPARE(editor.labels().first(), QStringLiteral("set"));
    const QRect frame = editor.popup()->geometry();
    const QImage image = editor.view.grab().toImage();
    QVERIFY(image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/completion_popup_dark.png")));
    const QPoint origin = frame.topLeft();
    // The panel between rows' text and its right edge, away from the card's shadow.
    QVERIFY(near(image.pixel(origin + QPoint(frame.width() - 20, 4 + 3 * 24 + 12)), QColor(40, 40, 46)));
    // The card behind row 0, left of the badge.
    QVERIFY(near(image.pixel(origin + QPoint(9, 4 + 12)), QColor(60, 59, 67)));
    // The badge's left edge, off its letter: system pink in the dark.
    QVERIFY(near(image.pixel(origin + QPoint(16, 4 + 12)), QColor(255, 55, 95)));
  }
};

}  // namespace completion_text_view_test

VOREL_WIDGET_TEST(completion_text_view_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  completion_text_view_test::CompletionTextViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "completion_text_view_test.moc"
