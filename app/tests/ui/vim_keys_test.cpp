// The Vim mode in the editor pane: which keys the engine takes and which go on to the editor,
// Escape against marked text and the find bar, the mode reaching the window's badge model, and
// the block caret grabbed to PNG (Xvfb in make test).
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <cmath>

#include "activate_window.h"
#include "editor_pixels.h"
#include "core/editor/services/search_controller.h"
#include "core/window/vim_state_model.h"
#include "core/workspace/open_document.h"
#include "render/editor/qt_color.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/editor/caret_view.h"
#include "ui/editor/services/vorel_code_view.h"
#include "ui/editor/vorel_text_view.h"

namespace vim_keys_test {

using vorel_test::mono;
using vorel_test::near;

// `color` at `alpha` of its own over `under`.
QRgb over(const QColor& color, double alpha, QRgb under) {
  const double a = color.alphaF() * alpha;
  auto mix = [a](int ink, int base) { return int(std::lround(ink * a + base * (1 - a))); };
  return qRgb(mix(color.red(), qRed(under)), mix(color.green(), qGreen(under)), mix(color.blue(), qBlue(under)));
}

// An editor pane over `text` with Vim on, its find bar model and badge model, focused.
struct Pane {
  QWidget window;
  VorelSearchController search;
  VimStateModel badge;
  std::shared_ptr<OpenDocument> document;
  VorelCodeView* view = nullptr;

  explicit Pane(const QString& text, const EditorTheme& theme = EditorTheme::xcodeDefault()) {
    document = std::make_shared<OpenDocument>(QUrl::fromLocalFile(QStringLiteral("/proj/a.rnl")), text, std::nullopt);
    VorelCodeViewConfig config;
    config.font = mono(18);
    config.theme = theme;
    config.document = document;
    config.search = &search;
    config.vimMode = true;
    config.vimState = &badge;
    window.resize(420, 200);
    view = VorelCodeView::make(config, &window);
    view->resize(420, 200);
    view->update(config);
  }
  bool focus() {
    if (!vorel_test::activate(&window)) return false;
    text().setFocus();
    return QTest::qWaitForWindowActive(&window) && text().hasFocus();
  }
  VorelTextView& text() { return *view->textView(); }
  VimEngine& vim() { return text().vimEngine(); }
  QString contents() const { return document->nativeText(); }
  void caret(qint64 at) { text().core().selectAndReveal(at, at); }
  void type(const char* keys) { QTest::keyClicks(&text(), QString::fromLatin1(keys)); }
  void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&text(), key, modifiers); }
};

class VimKeysTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void cleanup() { qunsetenv("VOREL_APPEARANCE"); }

  void normalModeKeysEditAndOnlyVimKeysAreTaken() {
    Pane pane(QStringLiteral("abc def\nxyz"));
    QVERIFY(pane.focus());
    QCOMPARE(pane.badge.mode(), std::optional(VimMode::normal()));
    pane.type("dw");
    QCOMPARE(pane.contents(), QStringLiteral("def\nxyz"));
    // Backspace is taken and does nothing; Return and Tab go on to the editor.
    pane.press(Qt::Key_Backspace);
    QCOMPARE(pane.contents(), QStringLiteral("def\nxyz"));
    pane.press(Qt::Key_Return);
    QCOMPARE(pane.contents(), QStringLiteral("\ndef\nxyz"));
    pane.press(Qt::Key_Tab);
    QVERIFY(pane.contents().size() > QStringLiteral("\ndef\nxyz").size());
    // The arrows are h, j, k and l; Ctrl+R is redo.
    pane.press(Qt::Key_Escape);
    pane.type("uu");
    QCOMPARE(pane.contents(), QStringLiteral("def\nxyz"));
    pane.press(Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(pane.contents(), QStringLiteral("\ndef\nxyz"));
    pane.type("u");
    pane.caret(0);
    pane.press(Qt::Key_Down);
    pane.press(Qt::Key_Right);
    QCOMPARE(pane.text().core().selection.location, 5);
    // In insert mode Ctrl+D is the editor's again (it duplicates the line).
    pane.type("i");
    QCOMPARE(pane.badge.mode(), std::optional(VimMode::insert()));
    pane.press(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(pane.contents(), QStringLiteral("def\nxyz\nxyz"));
    pane.press(Qt::Key_Escape);
    QCOMPARE(pane.badge.mode(), std::optional(VimMode::normal()));
  }

  void escapeWaitsForMarkedTextAndTheFindBar() {
    Pane pane(QStringLiteral("abc"));
    QVERIFY(pane.focus());
    pane.type("i");
    QInputMethodEvent compose(QStringLiteral("n"), {});
    QApplication::sendEvent(&pane.text(), &compose);
    pane.press(Qt::Key_Escape);
    QCOMPARE(pane.vim().state.mode, VimMode::insert());
    QInputMethodEvent commit;
    commit.setCommitString(QString());
    QApplication::sendEvent(&pane.text(), &commit);
    pane.press(Qt::Key_Escape);
    QCOMPARE(pane.vim().state.mode, VimMode::normal());
    // "/" opens the find bar; Escape with an operator pending cancels only the operator.
    pane.type("/");
    QVERIFY(pane.search.isVisible());
    pane.type("d");
    pane.press(Qt::Key_Escape);
    QVERIFY(pane.search.isVisible());
    QCOMPARE(pane.vim().state, VimState{});
    // With nothing pending it goes to the view, which closes the bar.
    pane.press(Qt::Key_Escape);
    QVERIFY(!pane.search.isVisible());
  }

  void switchingVimOffClearsTheBadgeAndGivesTheKeysBack() {
    Pane pane(QStringLiteral("abc"));
    QVERIFY(pane.focus());
    pane.type("v");
    QCOMPARE(pane.badge.mode(), std::optional(VimMode::visual(false)));
    VorelCodeViewConfig config;
    config.font = mono(18);
    config.document = pane.document;
    config.search = &pane.search;
    config.vimState = &pane.badge;
    pane.view->update(config);
    QCOMPARE(pane.badge.mode(), std::nullopt);
    pane.type("x");
    QCOMPARE(pane.contents().count(QLatin1Char('x')), 1);
  }

  void theCaretIsABlockOutsideInsertModeInNordDark() {
    qputenv("VOREL_APPEARANCE", "dark");
    Pane pane(QStringLiteral("Text"), EditorTheme::nord());
    QVERIFY(pane.focus());
    pane.caret(1);
    QTest::qWait(100);  // the caret slides for 70 ms
    EditorCore& core = pane.text().core();
    const EditorTheme& theme = core.theme();
    const QRectF cell = *core.caretRect(1);
    const double width = core.caretCellWidth(1);
    const QColor caretColor = toQColor(theme.caret, true);
    QVERIFY(pane.text().caretView()->isBlock());
    QCOMPARE(pane.text().caretView()->width(), int(std::ceil(cell.x() + width)) - int(std::floor(cell.x())));
    const QString folder = QString::fromLocal8Bit(vorel_test::homeFolder());
    const QImage block = pane.text().grab().toImage();
    QVERIFY(block.save(QDir(folder).filePath(QStringLiteral("vim_block_caret_nord.png"))));
    // The middle of the cell carries the caret's colour over whatever is beneath.
    const QImage plain = [&] {
      pane.text().caretView()->hide();
      QImage image = pane.text().grab().toImage();
      pane.text().caretView()->show();
      return image;
    }();
    const int middle = int(cell.x() + width / 2);
    int tinted = 0;
    for (int y = int(cell.top()) + 3; y < int(cell.bottom()) - 3; ++y)
      if (near(block.pixel(middle, y) | 0xFF000000, over(caretColor, 0.45, plain.pixel(middle, y)), 16)) ++tinted;
    QVERIFY2(tinted > int(cell.height()) / 2, qPrintable(QString::number(tinted)));
    // After "i" the caret is a bar again: the cell's middle is as it is without a caret.
    pane.type("i");
    QTest::qWait(100);
    QVERIFY(!pane.text().caretView()->isBlock());
    const QImage bar = pane.text().grab().toImage();
    QVERIFY(bar.save(QDir(folder).filePath(QStringLiteral("vim_bar_caret_nord.png"))));
    QVERIFY(pane.text().caretView()->width() <= 3);
    for (int y = int(cell.top()) + 3; y < int(cell.bottom()) - 3; ++y)
      QVERIFY(near(bar.pixel(middle, y) | 0xFF000000, plain.pixel(middle, y) | 0xFF000000, 4));
  }
};

}  // namespace vim_keys_test

VOREL_WIDGET_TEST(vim_keys_test)(int argc, char** argv) {
  vorel_test::isolateHome();
  QApplication app(argc, argv);
  vim_keys_test::VimKeysTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "vim_keys_test.moc"
