// The smooth preview's views under QtTest: clicks, drags and double clicks on text, cursors,
// render scales, revealing pages, keys, links, a new generation, and a real page with a selection
// grabbed to PNG. Text models come from a stand-in for the bridge unless the test compiles.
#include "ui/preview/smooth_preview_view.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QVariantAnimation>
#include <cstdlib>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "core/compile/display_list_document.h"
#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/page_text_model.h"
#include "core/preview/preview_text_store.h"
#include "core/preview/preview_state.h"
#include "core/settings/app_settings.h"
#include "render/compile/runel_compiler.h"
#include "test_home.h"
#include "widget_tests.h"

namespace smooth_preview_test {

// Page 0 holds "Hello world" at x 100 on baseline 104, six points a letter; page 1 a web link
// and a file link at (100, 100) and (100, 200); page 2 has no text. Plain strings: moc does
// not read raw ones.
const char* const kPageTexts[] = {
    "{\"runs\":[{\"x\":100,\"y\":104,\"size\":10,\"text\":\"Hello world\","
    "\"cx\":[0,6,12,18,24,30,36,42,48,54,60],\"cw\":[6,6,6,6,6,6,6,6,6,6,6],"
    "\"cc\":[0,1,2,3,4,5,6,7,8,9,10]}],\"links\":[]}",
    "{\"runs\":[],\"links\":[{\"x\":90,\"y\":90,\"w\":40,\"h\":20,\"url\":\"https://example.org/a\"},"
    "{\"x\":90,\"y\":190,\"w\":40,\"h\":20,\"url\":\"file:///etc/passwd\"}]}",
};

// Takes the place of the bridge's page text call. Pages from index 2 on get null and so never have
// a text model. Each string is a fresh strdup() copy because the receiver gives it back through
// freeString().
char* pageTextJson(size_t page) noexcept {
  if (page >= std::size(kPageTexts)) return nullptr;
  return strdup(kPageTexts[page]);
}
// Must stay free(), the counterpart of the strdup() above.
void freeString(char* text) noexcept { std::free(text); }
// Reports zero bytes and no buffer, so pages have nothing to draw. Tests that use it look at text,
// selection and scales, not at page pixels.
uint8_t* noDisplayList(size_t, size_t* length) noexcept {
  *length = 0;
  return nullptr;
}

// Brings background work to rest without a running event loop. Pool jobs finish first, so that
// whatever they posted is already queued when the events are delivered. Timers do not fire here.
void settle() {
  QThreadPool::globalInstance()->waitForDone();
  // The view's writes to its state queue a second step.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents();
}

// Zooms through the screen's state and runs the zoom's animation to its end.
void zoomTo(PreviewState& state, DisplayListPreviewView& view, double magnification) {
  // Pending work is finished first, so that a late layout or state write cannot replace the
  // magnification set next. The animation is then moved to its last frame instead of waited for;
  // without one there is nothing to skip.
  settle();
  state.setScaleFactor(magnification);
  if (QVariantAnimation* animation = view.animation()) animation->setCurrentTime(animation->duration());
  settle();
}

// `at` is in the widget's own coordinates. `button` is the one that caused the event and `buttons`
// those still held after it: a left press passes left for both, a release passes none held, and a
// move has no causing button.
void mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
           Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}
void click(QWidget* widget, QPointF at) {
  mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
  mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
// A single move goes straight to the end point, so the distance from the press is exactly `to`
// minus `from`. The click and drag limits tested below rely on that.
void drag(QWidget* widget, QPointF from, QPointF to) {
  mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
  mouse(widget, QEvent::MouseMove, to, Qt::LeftButton, Qt::NoButton);
  mouse(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}
// A key event starts out accepted and a widget that has no use for it ignores it, so the result
// tells whether the key was handled.
bool key(QWidget* widget, int code, Qt::KeyboardModifiers modifiers) {
  QKeyEvent event(QEvent::KeyPress, code, modifiers);
  QApplication::sendEvent(widget, &event);
  return event.isAccepted();
}

// Revisions count up from `revision`: pages(3, 10) gives 10, 11 and 12, while pages(3, 20) gives
// 20, 21 and 22. The two share none, so every page counts as new.
QList<DisplayPage> pages(int count, quint64 revision, QSizeF size = QSizeF(300, 300)) {
  QList<DisplayPage> list;
  for (int i = 0; i < count; ++i) list.append(DisplayPage{size, revision + quint64(i)});
  return list;
}

class SmoothPreviewTest : public QObject {
  Q_OBJECT
  BridgeApi api_;
  // The view gets a plain pointer to this document and to the state. Both are declared before the
  // view, so they also outlive it on destruction.
  DisplayListDocument document_;
  std::unique_ptr<PreviewState> state_;
  std::unique_ptr<SmoothPreviewView> view_;
  QList<QPointF> jumps_;
  QList<QUrl> opened_;

  SmoothPageView* page(qsizetype index) { return view_->pageView(index); }

private Q_SLOTS:
  // Starts from the real function table and replaces three entries, so any other bridge call still
  // reaches the real code. The ripple is switched off for the whole run.
  void initTestCase() {
    api_ = BridgeApi::real();
    api_.pageTextJson = &pageTextJson;
    api_.freeString = &freeString;
    api_.pageDisplayList = &noDisplayList;
    previewClickRippleEnabled = false;
  }

  void init() {
    // Installed before the view exists, so that its first text request already reaches the
    // functions above. The bridge is handed the address of a member, which cleanup() takes away
    // again.
    BridgeApi::install(&api_);
    document_ = DisplayListDocument();
    document_.update(pages(3, 10));
    state_ = std::make_unique<PreviewState>();
    view_ = std::make_unique<SmoothPreviewView>(state_.get());
    view_->resize(800, 600);
    view_->setDocument(&document_);
    jumps_.clear();
    opened_.clear();
    view_->onSourceClick = [this](qsizetype, QPointF point) { jumps_.append(point); };
    view_->setUrlOpener([this](const QUrl& url) { opened_.append(url); });
    view_->updateView();
    // Page points are the page views' own pixels at 100 %.
    zoomTo(*state_, *view_, 1);
    // When init() fails, QtTest skips the test function, so no test runs with points and pixels
    // that do not match.
    QCOMPARE(state_->visibleArea().magnification(), 1.0);
  }

  void cleanup() {
    // The view goes before the state it points to. settle() then lets remaining pool jobs end
    // while the test's bridge functions are still installed; only after that are they removed.
    view_.reset();
    state_.reset();
    settle();
    BridgeApi::install(nullptr);
  }

  void clicksJumpAndDragsSelect() {
    SmoothPageView* text = page(0);
    QVERIFY(text);
    // The first letter covers x 100 to 106, and y 100 lies just above the baseline at 104, so the
    // click is on the text.
    click(text, {103, 100});
    QCOMPARE(jumps_, QList<QPointF>{QPointF(103, 100)});
    QVERIFY(!view_->hasSelection());
    QVERIFY(!view_->selection().anchor);

    drag(text, {102, 100}, {104, 100});  // 2 points, across a cluster's middle: still a click
    QCOMPARE(jumps_.size(), 2);
    QVERIFY(!view_->hasSelection());

    drag(text, {101, 100}, {131, 100});  // 30 points: "Hello", no jump
    QCOMPARE(jumps_.size(), 2);
    QVERIFY(view_->hasSelection());
    // Letters are six points wide: 101 is before the middle of the first one and gives offset 0,
    // while 131 is before the middle of the sixth (130 to 136) and gives offset 5.
    QCOMPARE(view_->selection().start(), (PreviewTextPosition{0, 0, 0}));
    QCOMPARE(view_->selection().end(), (PreviewTextPosition{0, 0, 5}));
    QVERIFY(!text->selectionOverlay()->shape().isEmpty());
    QVERIFY(text->selectionOverlay()->shape().boundingRect().contains(QPointF(115, 100)));
  }

  void aDoubleClickJumpsThenSelectsTheWord() {
    SmoothPageView* text = page(0);
    // The "w" spans x 136 to 142, so 140 falls on it. The word runs from offset 6 to 11, the end
    // being one past its last letter.
    click(text, {140, 100});
    QCOMPARE(jumps_.size(), 1);
    // Qt sends a double click in place of the second press, so a full sequence is press, release,
    // double click, release. The second release must not count as another jump.
    mouse(text, QEvent::MouseButtonDblClick, {140, 100}, Qt::LeftButton);
    mouse(text, QEvent::MouseButtonRelease, {140, 100}, Qt::NoButton);
    QCOMPARE(jumps_.size(), 1);
    QCOMPARE(view_->selection().start(), (PreviewTextPosition{0, 0, 6}));
    QCOMPARE(view_->selection().end(), (PreviewTextPosition{0, 0, 11}));
  }

  void cursorsFollowTextAndLinks() {
    // Page 2's model never arrives, so its cursor stays the arrow.
    QVERIFY(page(1) && page(2));
    const std::pair<qsizetype, Qt::CursorShape> cases[] = {
        {0, Qt::IBeamCursor}, {1, Qt::PointingHandCursor}, {2, Qt::ArrowCursor}};
    for (auto [index, shape] : cases) {
      // Set to a shape that no case expects, so the result has to come from the move and cannot be
      // left over.
      page(index)->setCursor(Qt::WaitCursor);
      mouse(page(index), QEvent::MouseMove, {100, 100}, Qt::NoButton, Qt::NoButton);
      QCOMPARE(page(index)->cursor().shape(), shape);
    }
    mouse(page(0), QEvent::MouseMove, {250, 250}, Qt::NoButton, Qt::NoButton);
    QCOMPARE(page(0)->cursor().shape(), Qt::ArrowCursor);
  }

  void linksOpenOnlyWebAndMailUrls() {
    // The web link covers x 90 to 130 and y 90 to 110. A click on a link opens it and must not
    // also jump to the source.
    click(page(1), {100, 100});
    QCOMPARE(opened_, QList<QUrl>{QUrl("https://example.org/a")});
    QVERIFY(jumps_.isEmpty());
    click(page(1), {100, 200});  // a file URL is consumed and opens nothing
    QCOMPARE(opened_.size(), 1);
    QVERIFY(jumps_.isEmpty());

    // Released 2 points outside the link, 2.5 from the press: followed.
    drag(page(1), {129.5, 100}, {132, 100});
    QCOMPARE(opened_.size(), 2);
    // Moved 4 points from the press: disarmed, and not a click either.
    drag(page(1), {100, 100}, {104, 100});
    // Still 2: the release at 104 is inside the link, so only the distance moved can have
    // cancelled it.
    QCOMPARE(opened_.size(), 2);
    QVERIFY(jumps_.isEmpty());
  }

  void keysAndTheContextMenuWhileASelectionExists() {
    // A known text on the clipboard shows whether a key really copied something.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(!page(0)->makeContextMenu());
    QVERIFY(!key(view_.get(), Qt::Key_Escape, Qt::NoModifier));  // without a selection: not ours

    drag(page(0), {101, 100}, {131, 100});
    QVERIFY(view_->hasSelection());
    // Copying needs exactly Ctrl+C. With Shift added, or Meta in place of Ctrl, the key must stay
    // unhandled and the clipboard unchanged.
    QVERIFY(!key(view_.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier));
    QVERIFY(!key(view_.get(), Qt::Key_C, Qt::MetaModifier));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    // The test owns the menu and triggers its action without showing it, so no popup has to be
    // closed.
    std::unique_ptr<QMenu> menu(page(2)->makeContextMenu());  // any page offers it
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Copy"));

    menu->actions()[0]->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Hello"));
    // Put back so that the next check proves the key's own copy and not the menu's.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(key(view_.get(), Qt::Key_C, Qt::ControlModifier));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Hello"));
    QVERIFY(key(view_.get(), Qt::Key_Escape, Qt::NoModifier));
    QVERIFY(!view_->hasSelection());
    QVERIFY(page(0)->selectionOverlay()->shape().isEmpty());
  }

  void aNewGenerationDropsTheSelection() {
    drag(page(0), {101, 100}, {131, 100});
    QVERIFY(view_->hasSelection());
    document_.update(pages(3, 20));
    view_->updateView();
    QVERIFY(!view_->selection().anchor);
    QVERIFY(page(0)->selectionOverlay()->shape().isEmpty());
    // Revision 10 was page 0's before the update. Its model must be gone, or old text could be
    // matched with a new page.
    QVERIFY(!view_->textStore().cachedModel(0, 10));
  }

  void renderScalesFollowTheMagnification() {
    // Not in a window: two device pixels per point.
    QCOMPARE(view_->deviceScale(), 2.0);
    // The scale is not simply twice the magnification: 1.5 gives 4 rather than 3, and 7 gives 12
    // rather than 14. One view takes the steps in order, and the last one checks that it comes
    // back down to 2.
    const std::pair<double, double> steps[] = {{1, 2}, {2, 4}, {1.5, 4}, {7, 12}, {1, 2}};
    for (auto [magnification, scale] : steps) {
      zoomTo(*state_, *view_, magnification);
      QVERIFY(page(0));
      QCOMPARE(page(0)->content()->renderScale, scale);
    }
  }

  // The shared preview machinery: the sync controller's callbacks, and the fit from the state.
  void theSyncControllerClearsTheSelectionWhileTheViewLives() {
    // Declared before the view because its callbacks are called again after the view has been
    // destroyed.
    PreviewSyncController sync;
    PreviewState state;
    auto view = std::make_unique<SmoothPreviewView>(&state, &sync);
    view->resize(800, 600);
    view->setDocument(&document_);
    view->updateView();
    settle();
    QVERIFY(sync.scroll && sync.currentScrollFraction && sync.clearTextSelection);
    QVERIFY(state.isFitLocked());
    QVERIFY(std::abs(state.scaleFactor() - state.visibleArea().magnification()) < 0.001);
    // 800 over 300 is about 2.67 before any margins, so a fitted width stays above 2.
    QVERIFY(state.visibleArea().magnification() > 2);  // 300-point pages fitted to the width
    zoomTo(state, *view, 1);
    // Setting a scale by hand has to release the fit; otherwise the next layout would undo the
    // zoom.
    QVERIFY(!state.isFitLocked());
    drag(view->pageView(0), {101, 100}, {131, 100});
    QVERIFY(view->hasSelection());
    sync.clearTextSelection();
    QVERIFY(!view->hasSelection());
    QVERIFY(view->pageView(0)->selectionOverlay()->shape().isEmpty());
    view.reset();
    // The callbacks stay callable but must not reach into the deleted view. Getting past both
    // calls without a crash is the check.
    sync.clearTextSelection();  // the view is gone: nothing
    sync.scroll(0, QPointF(10, 10));
  }

  void bitmapsTakeTheNearestWholePixelSize() {
    QCOMPARE(smoothPagePixelSize(QSizeF(595, 842), 3), QSize(1785, 2526));
    QCOMPARE(smoothPagePixelSize(QSizeF(100.2, 100.1), 2.5), QSize(251, 250));  // 250.5 and 250.25
    // 0.1 times 2 rounds to 0, and a NaN or negative side has no usable size. Each becomes 1, so a
    // bitmap never has an empty side.
    QCOMPARE(smoothPagePixelSize(QSizeF(0.1, 0.1), 2), QSize(1, 1));
    QCOMPARE(smoothPagePixelSize(QSizeF(qQNaN(), -5), 2), QSize(1, 1));
  }

  void scrollToPageRevealsItsTop() {
    // Lower than the three stacked 300-point pages, so the scroll bar has a range to move in.
    view_->resize(400, 300);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    QScrollBar* bar = view_->verticalScrollBar();
    // The second argument numbers the request. A new number makes the same page count again, as
    // the next request shows.
    view_->setScrollToPage(1, 1);
    view_->updateView();
    QCOMPARE(bar->value(), 310);  // page 1's top 6 points below the viewport's
    view_->setScrollToPage(1, 2);  // the same page again after a scroll
    bar->setValue(100);
    view_->updateView();
    QCOMPARE(bar->value(), 310);
    view_->setScrollToPage(0, 3);
    view_->updateView();
    QCOMPARE(bar->value(), 0);
    bar->setValue(50);
    // With three pages the valid indexes are 0 to 2, so 3 is ignored and the bar stays at 50.
    view_->setScrollToPage(3, 4);  // the page count: nothing
    view_->updateView();
    QCOMPARE(bar->value(), 50);
  }

  // «Hello world» through the real bridge, "world" selected, grabbed to PNG.
  void aSelectionOnARealPage() {
    BridgeApi::install(nullptr);
    QTemporaryDir dir;
    PendingCompile request;
    request.source = QStringLiteral("Hello world\n");
    request.projectRoot = QUrl::fromLocalFile(dir.path());
    request.mainRelativePath = QStringLiteral("main.rnl");
    request.backend = PreviewBackend::smooth;
    const CompileOutcome outcome = RunelCompiler::compileAndDecode(request);
    QCOMPARE(outcome.pages.size(), 1);
    DisplayListDocument real;
    real.update(outcome.pages);
    PreviewState state;
    SmoothPreviewView view(&state);
    view.resize(700, 900);
    view.setDocument(&real);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.updateView();
    SmoothPageView* pageView = view.pageView(0);
    QVERIFY(pageView);
    // Rendering finishes later than updateView(), so the test waits for a first shown render.
    // Grabbed sooner, the page could still be without its glyphs.
    QTRY_VERIFY(pageView->content()->rendersShown() > 0);
    settle();
    const PageTextModel* model = view.textModel(0);
    QVERIFY(model);
    // `at` stays -1 until a run contains the word, which also ends the loop, so `run` and `at` are
    // set together. `at` is an offset inside that run's text.
    qsizetype run = -1, at = -1;
    for (qsizetype k = 0; k < model->runs.size() && at < 0; ++k)
      if ((at = model->runs[k].text.indexOf(QStringLiteral("world"))) >= 0) run = k;
    QVERIFY(run >= 0);
    const PreviewTextRun& words = model->runs[run];
    // Widget pixels per page point. The view is fitted here, not zoomed to 1, so points taken from
    // the model need this factor before they are used as mouse positions.
    const double scale = pageView->width() / pageView->pageSizePoints().width();
    // A box in page points around the characters from `from` up to but not including `to`. It
    // starts 0.8 of the font size above the baseline: size 10 on baseline 104 covers y 96 to 106.
    // One point comes off each side to keep neighbouring letters and the selection's edge out of
    // the counts.
    const auto box = [&](qsizetype from, qsizetype to) {
      return QRectF(words.xOffset(from), words.y - 0.8 * words.size, words.xOffset(to) - words.xOffset(from),
                    words.size)
          .adjusted(1, 0, -1, 0);
    };
    // With "Hello world" in one run `at` is 6, so `hello` ends at offset 5 and leaves out the
    // space before the selected word.
    const QRectF world = box(at, at + 5), hello = box(words.text.indexOf(QStringLiteral("Hello")), at - 1);
    const QPointF inWorld = world.center() * scale;
    mouse(pageView, QEvent::MouseButtonDblClick, inWorld, Qt::LeftButton);
    mouse(pageView, QEvent::MouseButtonRelease, inWorld, Qt::NoButton);
    QVERIFY(view.hasSelection());
    QCOMPARE(view.selection().start().char_, at);
    QCOMPARE(view.selection().end().char_, at + 5);

    const QImage shot = pageView->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/smooth_preview_selection.png")));
    const qreal ratio = shot.devicePixelRatio();
    const QColor accent = pageView->selectionOverlay()->fill();
    // Accent: blue clearly above red over a white page; ink: dark pixels.
    const auto count = [&](const QRectF& points, auto&& test) {
      const QRect pixels = QRectF(points.topLeft() * scale * ratio, points.size() * scale * ratio).toRect();
      int found = 0;
      for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
          if (shot.rect().contains(x, y) && test(QColor(shot.pixel(x, y)))) ++found;
      return found;
    };
    // Qt gives greys a hue of -1 and a saturation of 0, so white paper and black ink fail the
    // saturation limit and only coloured pixels near the accent's hue count.
    const auto tinted = [&](const QColor& c) {
      return std::abs(c.hue() - accent.hue()) < 30 && c.saturation() > 40;
    };
    const auto ink = [](const QColor& c) { return c.lightness() < 140; };
    QVERIFY2(count(world, tinted) > 20, "accent in world's box");
    // No accent at all in the unselected word: the highlight must not reach past the selection.
    // The ink counts below show that both words were really drawn, so this zero does not come from
    // a blank page.
    QCOMPARE(count(hello, tinted), 0);
    QVERIFY2(count(world, ink) > 5, "glyphs in world's box");
    QVERIFY2(count(hello, ink) > 5, "glyphs in hello's box");
  }
};

}  // namespace smooth_preview_test

VOREL_WIDGET_TEST(smooth_preview_test)(int argc, char** argv) {
  vorel_test::isolateHome();
  const char* display = std::getenv("DISPLAY");
  // Chooses the offscreen platform only when there is no display and the caller has not picked a
  // platform. It has to happen before QApplication, whose constructor loads the platform plugin.
  if ((!display || !*display) && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  smooth_preview_test::SmoothPreviewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "smooth_preview_test.moc"
