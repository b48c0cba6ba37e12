// The editor pane as the project window uses it: made over a view holder, updated with the
// window's configuration, writing edits into the bound text, and the jump controller's closures.
#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <memory>

#include "activate_window.h"
#include "core/editor/services/search_controller.h"
#include "core/workspace/open_document.h"
#include "editor_pixels.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/services/vorel_code_view.h"
#include "ui/editor/vorel_text_view.h"

namespace vorel_code_view_test {

using vorel_test::mono;

// Each call makes a separate document, though the URL is the same one. The jump test relies on
// that when it presents a second document in place of the first.
std::shared_ptr<OpenDocument> document(const QString& text) {
  return std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/proj/a.rnl")), text, std::nullopt);
}

// The editor pane made in `pane` and shown at `size`; null when the window never shows.
VorelCodeView* showPane(QWidget& pane, const VorelCodeViewConfig& config, QSize size) {
  // Constructing the layout on the pane installs it there, and a widget holds just one, so call
  // this once per pane. The layout also hands the view to the pane, which deletes it.
  auto* layout = new QVBoxLayout(&pane);
  VorelCodeView* view = VorelCodeView::make(config, &pane);
  layout->addWidget(view);
  // The configuration goes in before the window is shown, so the first exposure already has it.
  view->update(config);
  pane.resize(size);
  pane.show();
  // A QVERIFY here would only leave this helper and not the test, so failure travels back as null.
  // Callers check the pointer before they use it.
  return QTest::qWaitForWindowExposed(&pane) ? view : nullptr;
}

// Each private slot is one test, run in the order declared. The class has no fields: every test
// builds its own models, configuration and pane, so none depends on what an earlier one left.
class VorelCodeViewTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void aFullHolderKeepsTheEditorAndOneViewBuildsAnew() {
    // Declared before the configuration and the pane, the holder outlives both: locals go in
    // reverse order, so the views under the pane are gone before it is.
    EditorViewHolder holder;
    VorelCodeViewConfig config;
    config.font = mono();
    config.viewHolder = &holder;
    config.document = document(QStringLiteral("line\n").repeated(200));
    QWidget pane;
    VorelCodeView* first = showPane(pane, config, QSize(400, 200));
    QVERIFY(first);
    QCOMPARE(holder.scrollView.data(), first);
    QCOMPARE(holder.textView.data(), first->textView());
    EditorCore& core = first->textView()->core();
    first->textView()->moveCaret(500, false);
    const int scrolled = first->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);  // the caret's line is centred
    // Counted after the first layout has settled, so an equal count further down means that
    // neither the second make nor its update laid the text out again.
    const quint64 rebuilds = core.rebuildCount;

    // The pane is made again: the same editor, caret, scroll and layout.
    VorelCodeView* again = VorelCodeView::make(config, &pane);
    // The same configuration is applied a second time, as a host does after making the pane. Caret
    // and scroll position must survive this as well as the make.
    again->update(config);
    QCOMPARE(again, first);
    QCOMPARE(core.selection, (TextRange{500, 0}));
    QCOMPARE(again->verticalScrollBar()->value(), scrolled);
    QCOMPARE(core.rebuildCount, rebuilds);

    // New colours under the same id are not handed on.
    VorelCodeViewConfig recoloured = config;
    // Only the colour changes and the theme's id stays, which is the case under test. The check
    // below needs the default theme's keyword and string colours to differ.
    recoloured.theme.keyword = recoloured.theme.string;
    again->update(recoloured);
    QVERIFY(!(first->textView()->theme().keyword == recoloured.theme.keyword));

    // A holder with one view is empty: a new editor, and both fields replaced.
    holder.textView.clear();
    // Only the text view's field was cleared and the scroll view's still points at the first
    // editor. One live field is not enough for reuse.
    VorelCodeView* fresh = VorelCodeView::make(config, &pane);
    QVERIFY(fresh != first);
    QCOMPARE(holder.scrollView.data(), fresh);
    QCOMPARE(holder.textView.data(), fresh->textView());
    // Deleting a child takes it out of its parent's list, so the pane does not delete it again.
    // The first editor is left to the pane.
    delete fresh;
  }

  void pageKeysMoveTheCaretWithTheView() {
    VorelCodeViewConfig config;
    config.font = mono();
    config.document = document(QStringLiteral("line\n").repeated(200));
    QWidget pane;
    VorelCodeView* view = showPane(pane, config, QSize(400, 300));
    QVERIFY(view);
    VorelTextView* text = view->textView();
    EditorCore& core = text->core();
    // Lines start at 0, 5, 10 and so on, so offset 12 is row index 2 and two characters in.
    text->moveCaret(12, false);  // line 3, column 2
    const auto row = [&] { return *core.lineIndex(core.selectionHead); };
    // The caret's place in the viewport: its top in the document less the scroll offset. A page
    // key should leave this value as it was.
    const auto onScreen = [&] { return core.headCaretRect()->top() - view->verticalScrollBar()->value(); };
    // A page is one line less than the view holds. With a height of 300 and lines of 20 it is (300
    // - 20) / 20 = 14 rows.
    const int rows = int((text->height() - core.lines[0].height) / core.lines[0].height);
    QVERIFY(rows > 3);
    const double before = onScreen();

    QTest::keyClick(text, Qt::Key_PageDown);
    QCOMPARE(row(), 2 + rows);
    QCOMPARE(core.selectionHead - core.lines[row()].range.location, 2);  // the column stays
    QVERIFY(view->verticalScrollBar()->value() > 0);
    // The scroll bar holds whole pixels while line positions are fractional, hence the tolerance
    // of one.
    QVERIFY(std::abs(onScreen() - before) <= 1);
    QTest::keyClick(text, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(row(), 2 + 2 * rows);
    // The first page down moved the caret by `rows` lines of five characters, to 12 + 5 * rows.
    // Shift leaves the anchor there and moves only the head.
    QCOMPARE(core.selectionAnchor, 12 + 5 * rows);
    // A selection collapses to its start, a page up.
    QTest::keyClick(text, Qt::Key_PageUp);
    // The selection starts on row 2 + rows, so one page up from its start is row 2, column 2,
    // which is offset 12 again.
    QCOMPARE(core.selection, (TextRange{12, 0}));
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    // On the first row Page Up goes to the start of the text; on the last, Page Down to its end.
    QTest::keyClick(text, Qt::Key_PageUp);
    // Fewer rows lie above row 2 than a page has, so the move stops on the first row and keeps
    // column 2. Only the next press, made on the first row, goes to offset 0.
    QCOMPARE(core.selection, (TextRange{2, 0}));
    QTest::keyClick(text, Qt::Key_PageUp);
    QCOMPARE(core.selection, (TextRange{0, 0}));
    // The division rounds down, so one more press is added to cover the rest. With 14 rows a page
    // that is 15 presses, 210 rows, enough to pass the 200 lines from the top.
    for (int i = 0; i < 200 / rows + 1; ++i) QTest::keyClick(text, Qt::Key_PageDown);
    QCOMPARE(core.selection.location, config.document->nativeText().size());
  }

  void editsReachTheBoundTextOnlyInAShownWindow() {
    QStringList written;
    VorelCodeViewConfig config;
    config.font = mono();
    config.text = QStringLiteral("ab");
    config.setText = [&](const QString& text) { written << text; };
    // Without a parent the view is a window of its own, and the pointer owns it. It is declared
    // after `written`, which its closure refers to, and so is destroyed first.
    std::unique_ptr<VorelCodeView> view(VorelCodeView::make(config));
    view->update(config);
    EditorCore& core = view->textView()->core();
    // The edit changes the view's text, but the window is not shown yet, so nothing may reach the
    // binding.
    core.replaceCharacters(TextRange{2, 0}, QStringLiteral("c"));
    QVERIFY(written.isEmpty());
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    core.replaceCharacters(TextRange{3, 0}, QStringLiteral("d"));
    // One write, holding the whole text and not just the change. The "c" typed before the window
    // was shown arrives with it.
    QCOMPARE(written, QStringList{QStringLiteral("abcd")});
  }

  void theJumpControllerMovesSelectsAndInserts() {
    EditorJumpController jumps;
    VorelCodeViewConfig config;
    config.font = mono();
    config.text = QStringLiteral("hello");
    config.jumpController = &jumps;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    VorelCodeView* view = VorelCodeView::make(config, &window);
    auto* field = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(field);
    view->update(config);
    QVERIFY(vorel_test::activate(&window));
    EditorCore& core = view->textView()->core();

    // Offset 9 is past the five characters of "hello", so the caret stops at the end, 5.
    jumps.perform(9, true);
    QCOMPARE(core.selection, (TextRange{5, 0}));
    QVERIFY(view->textView()->hasFocus());

    field->setFocus();
    // A preview only puts the caret at the start of the range and flashes it: {1, 3} becomes {1,
    // 0}. The field keeps the focus, so someone typing there is not interrupted.
    jumps.performSelect(TextRange{1, 3}, EditorJumpKind::preview);
    QVERIFY(field->hasFocus());
    QCOMPARE(core.selection, (TextRange{1, 0}));
    QVERIFY(core.jumpFlashActive);
    QVERIFY(core.jumpHighlight);
    // Opening the same range selects it, ends the flash and takes the focus.
    jumps.performSelect(TextRange{1, 3}, EditorJumpKind::open);
    QCOMPARE(core.selection, (TextRange{1, 3}));
    QVERIFY(!core.jumpFlashActive);
    QVERIFY(view->textView()->hasFocus());

    // An empty insert must not delete the selection. "ell" is still selected afterwards, which is
    // why "EY" then turns "hello" into "hEYo" with the caret at 1 + 2 = 3.
    jumps.performInsert(QString());
    QCOMPARE(view->textView()->presentedDocument()->nativeText(), QStringLiteral("hello"));
    jumps.performInsert(QStringLiteral("EY"));
    QCOMPARE(view->textView()->presentedDocument()->nativeText(), QStringLiteral("hEYo"));
    QCOMPARE(core.selection, (TextRange{3, 0}));

    // A queued jump waits for the next document.
    jumps.performQueue(TextRange{2, 2}, EditorJumpKind::open);
    view->textView()->presentDocument(document(QStringLiteral("other text")));
    QCOMPARE(core.selection, (TextRange{2, 2}));
  }

  // The bottom bar's buttons reach the editor through the format controller; the focus follows.
  void theFormatControllerAppliesTheFormatAndFocusesTheEditor() {
    EditorFormatController formats;
    VorelCodeViewConfig config;
    config.font = mono();
    config.text = QStringLiteral("Title\nword");
    config.formatController = &formats;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    VorelCodeView* view = VorelCodeView::make(config, &window);
    auto* field = new QLineEdit;
    layout->addWidget(view);
    layout->addWidget(field);
    view->update(config);
    QVERIFY(vorel_test::activate(&window));
    // The update fills in the closure. Calling an empty std::function would throw, so it is
    // checked first.
    QVERIFY(formats.perform);
    EditorCore& core = view->textView()->core();
    core.selectRange(TextRange{6, 4});
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    formats.perform(EditorFormatAction::italic);
    QCOMPARE(view->textView()->presentedDocument()->nativeText(), QStringLiteral("Title\n_word_"));
    // "word" began at 6. The opening underscore pushes it to 7, and the selection still covers the
    // four letters without the marks.
    QCOMPARE(core.selection, (TextRange{7, 4}));
    QTRY_VERIFY(view->textView()->hasFocus());
    core.selectRange(TextRange{0, 0});
    // The caret is at the start of the first line with nothing selected, and the mark goes in
    // front of that whole line.
    formats.perform(EditorFormatAction::heading);
    QCOMPARE(view->textView()->presentedDocument()->nativeText(), QStringLiteral("= Title\n_word_"));
  }

  // The find bar's model drives the editor through the closures the pane fills in: Ctrl+F shows
  // it, Ctrl+G steps, Escape closes it and selects the current match; the highlight bounces.
  void theSearchControllerDrivesTheEditor() {
    VorelSearchController search;
    VorelCodeViewConfig config;
    config.font = mono();
    config.search = &search;
    config.document = document(QStringLiteral("one two one two one"));
    QWidget pane;
    VorelCodeView* view = showPane(pane, config, QSize(500, 200));
    QVERIFY(view);
    QVERIFY(vorel_test::activate(&pane));
    VorelTextView* text = view->textView();
    text->setFocus();
    EditorCore& core = text->core();

    QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(search.isVisible());
    // The query is in capitals and the text is not, so three matches also show that case is
    // ignored. They start at 0, 8 and 16.
    search.setQuery(QStringLiteral("ONE"));
    QCOMPARE(core.searchMatches.size(), 3);
    // The editor has its matches at once, but the model's count may arrive only after the event
    // loop has run, so this check retries.
    QTRY_COMPARE(search.matchCount(), 3);
    QCOMPARE(search.currentMatch(), 1);
    QVERIFY(core.jumpHighlight);
    QCOMPARE(text->matchBounce()->state(), QAbstractAnimation::Running);
    // The bounce has to end before the grab, or the highlight would be painted at a passing scale.
    QTRY_COMPARE(text->matchBounce()->state(), QAbstractAnimation::Stopped);
    QCOMPARE(text->matchScale(), 1.0);

    // The highlight is painted in the theme's find colour over the current match.
    const QRectF highlight = *core.jumpHighlight;
    const QImage shot = text->grab().toImage();
    // The highlight's rectangle is in document coordinates, so the scroll offset is taken off to
    // get a pixel of the grabbed widget.
    const QColor painted = shot.pixelColor(highlight.topLeft().toPoint() + QPoint(4, 2 - int(text->scrollY())));  // above the glyphs
    const QColor find = QColor::fromRgbF(1.0f, 0xFA / 255.f, 0x5C / 255.f);
    // Blue tells this yellow from white: it is 92 in the find colour, so a value of 152 or more
    // fails, as white's 255 does.
    QVERIFY2(std::abs(painted.red() - find.red()) < 30 && std::abs(painted.blue() - find.blue()) < 60,
             qPrintable(painted.name()));

    QTest::keyClick(text, Qt::Key_G, Qt::ControlModifier);
    QTRY_COMPARE(search.currentMatch(), 2);
    QTest::keyClick(text, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    // Two steps back from match 2 go to 1 and then round to the last, 3.
    QTest::keyClick(text, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(search.currentMatch(), 3);

    QTest::keyClick(text, Qt::Key_Escape);
    QVERIFY(!search.isVisible());
    // The third match is the current one, so Escape selects the three characters at 16.
    QCOMPARE(core.selection, (TextRange{16, 3}));
    QVERIFY(!core.jumpHighlight);
    QTRY_COMPARE(search.matchCount(), 0);
    QVERIFY(text->hasFocus());
  }

  void focusAndCaretReachTheHost() {
    std::vector<bool> focus;
    std::vector<qint64> carets;
    VorelCodeViewConfig config;
    config.font = mono();
    config.text = QStringLiteral("some text");
    config.onFocusChange = [&](bool focused) { focus.push_back(focused); };
    config.onCursorChange = [&](qint64 offset, bool movedByEdit) {
      // Moves that no edit caused are left out, so the list holds just what typing did.
      if (movedByEdit) carets.push_back(offset);
    };
    std::unique_ptr<VorelCodeView> view(VorelCodeView::make(config));
    view->update(config);
    QVERIFY(vorel_test::activate(view.get()));
    view->textView()->setFocus();
    // The list must hold a single true: one change reported once, with no loss of focus in
    // between.
    QTRY_COMPARE(focus, std::vector<bool>{true});
    QTest::keyClick(view->textView(), Qt::Key_X);
    QCOMPARE(carets, std::vector<qint64>{1});
  }
};

}  // namespace vorel_code_view_test

VOREL_WIDGET_TEST(vorel_code_view_test)(int argc, char** argv) {
  // The home folder is replaced before the application object exists, so nothing it starts can
  // look in the real one.
  vorel_test::isolateHome();
  QApplication app(argc, argv);
  vorel_code_view_test::VorelCodeViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "vorel_code_view_test.moc"
