// The preview chrome under QtTest on a fake compile service: the pane's contents per compile
// state and renderer, the lock button, the toolbar row, the fit button, the page field and its
// click catcher, the sync button, the detached window, jumps that must not scroll, and a
// screenshot of the smooth screen.
#include "ui/preview/preview_pane.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVariantAnimation>
#include <cmath>

#include "core/editor/services/preview_sync_controller.h"
#include "core/preview/preview_state.h"
#include "core/settings/app_settings.h"
#include "preview_fixtures.h"
#include "render/compile/runel_compiler.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/preview/display_list_page_view.h"
#include "ui/preview/display_list_preview_view.h"
#include "ui/preview/preview_controller.h"
#include "ui/preview/preview_sync_button.h"
#include "ui/preview/smooth_preview_view.h"

using preview_fixtures::FakeBridge;
using preview_fixtures::FakePage;

namespace preview_chrome_test {

// Three rounds, because handling an event may start another pool job whose result comes back as an
// event again. Only posted events are delivered here, not timers, so an animation does not advance
// by itself.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
  }
}

// Sets the clock of a running animation to its end instead of waiting for it, so the final
// position is there at once. With no animation this is just settle().
void finishAnimation(DisplayListPreviewView* view) {
  if (QVariantAnimation* animation = view->animation()) animation->setCurrentTime(animation->duration());
  settle();
}

// Publishes a compile outcome as the compile thread would: `pages` pages, or an error.
void publish(RunelCompiler& compiler, int pages, bool failed = false, PreviewBackend backend = PreviewBackend::displayList) {
  CompileOutcome outcome;
  PendingCompile request;
  request.backend = backend;
  // The epoch is read at the time of the call, so an outcome published after resetForFileSwitch()
  // belongs to the new file.
  request.fileEpoch = compiler.fileEpoch();
  if (failed) outcome.diagnostics.append(RunelBridge::Diagnostic{});
  // A failed outcome carries no pages whatever `pages` says. Otherwise the revisions count from 1:
  // two pages get 1 and 2. The bridge's own page list stays empty in these tests, so page sizes
  // reach the screens through this outcome.
  for (int i = 0; i < pages && !failed; ++i) outcome.pages.append(DisplayPage{QSizeF(300, 400), quint64(i + 1)});
  compiler.apply(outcome, request);
}

// Needs the whole text to match. It asks isVisibleTo(root), not isVisible(), because several tests
// never show the pane; a label hidden inside the pane still does not count.
bool showsText(QWidget* root, const QString& text) {
  for (const QLabel* label : root->findChildren<QLabel*>())
    if (label->text() == text && label->isVisibleTo(root)) return true;
  return false;
}

// QtTest runs each private slot as a test, except init() and cleanup(), which it calls around
// every one of them. The pane, controller, compiler and bridge are thus new for each test, while
// the shared settings carry over.
class PreviewChromeTest : public QObject {
  Q_OBJECT
  std::unique_ptr<FakeBridge> bridge_;
  std::unique_ptr<RunelCompiler> compiler_;
  std::unique_ptr<PreviewController> controller_;
  PreviewSyncController sync_;
  std::unique_ptr<PreviewPane> pane_;
  // Filled by the pane's source click callback, so an empty list proves that a click did not reach
  // a page.
  QList<std::pair<qsizetype, QPointF>> clicks_;
  int exports_ = 0;
  QList<QUrl> toggled_;

  AppSettings& settings() { return AppSettings::shared(); }

  // Without export the callback stays empty, which is what hides the export button and its
  // separator. A second call replaces the pane, so toolbar pointers taken earlier must be fetched
  // again. The old pane goes only after the new one is built.
  void makePane(bool withExport) {
    PreviewPaneInputs inputs;
    inputs.compiler = compiler_.get();
    inputs.settings = &settings();
    inputs.controller = controller_.get();
    inputs.onSourceClick = [this](qsizetype page, QPointF at) { clicks_.append({page, at}); };
    inputs.previewSync = &sync_;
    inputs.onToggleWindow = [] {};
    if (withExport) inputs.onExport = [this] { ++exports_; };
    pane_ = std::make_unique<PreviewPane>(std::move(inputs));
    pane_->resize(600, 800);
  }
  // Null while the pane is compiling or failed, as there is no screen then; tests publish pages
  // before using it. Ask again after a renderer switch, which brings another screen with its own
  // toolbar.
  PreviewToolbar* toolbar() { return pane_->screen() ? pane_->screen()->toolbar() : nullptr; }

private Q_SLOTS:
  void init() {
    bridge_ = std::make_unique<FakeBridge>();
    // The callback drops whatever work it is handed, so nothing compiles by itself and outcomes
    // arrive only through publish().
    compiler_ = std::make_unique<RunelCompiler>([](std::function<void()>) {});
    controller_ = std::make_unique<PreviewController>();
    // Starts from an empty controller, so that no scroll handler of the previous test's pane
    // remains.
    sync_ = PreviewSyncController();
    // Set explicitly because the settings outlive a test: thePaneFollowsTheCompileState(), for
    // one, leaves the smooth renderer and v0_13 behind.
    settings().setRunelVersion(RunelVersion::latest);
    settings().setPreviewBackend(PreviewBackend::displayList);
    clicks_.clear();
    toggled_.clear();
    exports_ = 0;
    makePane(false);
  }

  // The pane goes first, since it was given plain pointers to the controller and the compiler. The
  // fake bridge goes last, after settle() has let running pool jobs finish, so none of them calls
  // into the bridge once it is uninstalled.
  void cleanup() {
    pane_.reset();
    controller_.reset();
    compiler_.reset();
    settle();
    bridge_.reset();
  }

  void thePaneFollowsTheCompileState() {
    // Nothing has been published yet, so the four renderers must all show the same placeholder.
    // There is no settle() in between: the pane has to follow the setting within the call.
    for (PreviewBackend backend :
         {PreviewBackend::native, PreviewBackend::displayList, PreviewBackend::smooth, PreviewBackend::pdf}) {
      settings().setPreviewBackend(backend);
      QCOMPARE(pane_->content(), PreviewPane::Content::compiling);
      QVERIFY(showsText(pane_.get(), QStringLiteral("Compiling…")));
    }
    settings().setPreviewBackend(PreviewBackend::displayList);
    // A failure with no earlier pages to fall back on; the same failure after a good compile is
    // tried further down and must give another result.
    publish(*compiler_, 0, true);
    QCOMPARE(pane_->content(), PreviewPane::Content::failed);
    QVERIFY(!pane_->screen());  // so no toolbar
    QVERIFY(showsText(pane_.get(), QStringLiteral("Can’t render preview")));
    QVERIFY(showsText(pane_.get(), QStringLiteral("Fix the errors in the document to see the preview.")));

    // A file switch leaves the failed state too, and the next outcome counts because publish()
    // reads the new epoch.
    compiler_->resetForFileSwitch();
    QCOMPARE(pane_->content(), PreviewPane::Content::compiling);
    publish(*compiler_, 2);
    QCOMPARE(pane_->content(), PreviewPane::Content::screen);
    PreviewScreen* screen = pane_->screen();
    QVERIFY(qobject_cast<DisplayListMainView*>(screen));
    // Pointer and generation are compared together: the same pointer shows the screen was not
    // rebuilt, the same generation that the failed outcome did not count as new content.
    const quint64 generation = screen->generation();
    publish(*compiler_, 0, true);  // a later failure keeps the last good preview
    QCOMPARE(pane_->screen(), screen);
    QCOMPARE(screen->generation(), generation);
    QVERIFY(toolbar()->isVisibleTo(pane_.get()));

    settings().setPreviewBackend(PreviewBackend::native);  // its screen comes with its renderer
    QCOMPARE(pane_->content(), PreviewPane::Content::compiling);
    settings().setPreviewBackend(PreviewBackend::smooth);
    settings().setRunelVersion(RunelVersion::v0_13);  // an older compiler takes the native screen
    QCOMPARE(pane_->content(), PreviewPane::Content::compiling);
    QCOMPARE(pane_->minimumSize(), QSize(200, 120));
  }

  void switchingBetweenTheDisplayListScreensShowsTheDocumentAtOnce() {
    publish(*compiler_, 2);
    auto* list = qobject_cast<DisplayListMainView*>(pane_->screen());
    QVERIFY(list);
    QCOMPARE(list->previewView()->pageFrames().size(), 2);
    // No second publish() and no settle() follow, so the new screen must take its two pages from
    // what the compiler already holds.
    settings().setPreviewBackend(PreviewBackend::smooth);
    auto* smooth = qobject_cast<SmoothMainView*>(pane_->screen());
    QVERIFY(smooth);
    QCOMPARE(smooth->previewView()->pageFrames().size(), 2);
    QCOMPARE(smooth->toolbar()->pageLabel()->text(), QStringLiteral("Page 1 of 2"));
    QVERIFY(smooth->state().isFitLocked());  // a new screen starts afresh
    settings().setPreviewBackend(PreviewBackend::displayList);
    QCOMPARE(qobject_cast<DisplayListMainView*>(pane_->screen())->previewView()->pageFrames().size(), 2);
  }

  // The locked file wins over the selected one: with a locked and b selected, the click toggles a.
  // With nothing locked the selection counts only if it is a source file, whatever the case of its
  // ending, so Notes.RNL shows the button and figure.png does not.
  void theLockButtonActsOnTheLockedOrTheSelectedSourceFile() {
    publish(*compiler_, 1);
    const QUrl a = QUrl::fromLocalFile("/p/a.rnl"), b = QUrl::fromLocalFile("/p/b.rnl");
    const QUrl image = QUrl::fromLocalFile("/p/figure.png"), notes = QUrl::fromLocalFile("/p/Notes.RNL");
    const struct {
      std::optional<QUrl> locked, selected;
      bool button;
      QUrl toggles;
    } cases[] = {
        {{}, image, false, {}},
        {{}, {}, false, {}},
        {a, b, true, a},
        {a, image, true, a},
        {{}, notes, true, notes},
    };
    for (const auto& c : cases) {
      toggled_.clear();
      pane_->setFiles({c.locked, c.selected, [this](const QUrl& url) { toggled_.append(url); }});
      QCOMPARE(pane_->isPreviewLocked(), c.locked.has_value());
      QCOMPARE(toolbar()->lockButton()->isVisibleTo(toolbar()), c.button);
      // Must skip the click, because QAbstractButton::click() also works on a hidden button and
      // would tell nothing.
      if (!c.button) continue;
      toolbar()->lockButton()->click();
      QCOMPARE(toggled_, QList<QUrl>{c.toggles});
      QCOMPARE(toolbar()->lockButton()->toolTip(),
               c.locked ? QStringLiteral("Unlock Preview") : QStringLiteral("Lock Preview to This File"));
    }
  }

  void theRowsItemsAndHeights() {
    publish(*compiler_, 1);
    pane_->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
    QList<QWidget*> items = toolbar()->items();
    QVERIFY(!toolbar()->exportButton()->isVisibleTo(toolbar()));
    QVERIFY(!toolbar()->exportSeparator()->isVisibleTo(toolbar()));
    QCOMPARE(items.last(), static_cast<QWidget*>(toolbar()->syncButton()));
    // Measured only after the window is exposed, when the layout has given the row its real
    // height. It is the reference for the export and detached cases below.
    const int attached = toolbar()->height();
    QCOMPARE(attached, toolbar()->sizeHint().height());  // the content's height and the margins
    QCOMPARE(toolbar()->layout()->contentsMargins().top() + toolbar()->layout()->contentsMargins().bottom(), 12);

    makePane(true);
    pane_->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
    QCOMPARE(toolbar()->height(), attached);  // the export button does not change the row
    // The list taken before belongs to the replaced pane's toolbar, so it is fetched anew.
    items = toolbar()->items();
    QCOMPARE(items.last(), static_cast<QWidget*>(toolbar()->exportButton()));
    QCOMPARE(items[items.size() - 2], toolbar()->exportSeparator());
    QCOMPARE(toolbar()->exportButton()->toolTip(), QStringLiteral("Export PDF (Ctrl+E)"));
    toolbar()->exportButton()->click();
    QCOMPARE(exports_, 1);

    // No content is passed, since only the controller's detached state matters here: the toolbar
    // in the pane follows it. The height changes through the layout, hence the retrying compare.
    controller_->openDetachedWindow(nullptr, QStringLiteral("main.rnl — Preview"));
    QTRY_COMPARE(toolbar()->height(), 28);
    QCOMPARE(toolbar()->windowButton()->toolTip(), QStringLiteral("Return preview to the main window"));
    controller_->closeDetachedWindow();
    QTRY_COMPARE(toolbar()->height(), attached);
  }

  void theFitButtonUnlocksFirstThenFitsAndLocks() {
    publish(*compiler_, 2);
    pane_->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
    settle();
    auto* screen = qobject_cast<DisplayListMainView*>(pane_->screen());
    PreviewState& state = screen->state();
    // Read after settle(), because the fit zoom follows from the size the view got on screen. The
    // steps below go from fit to fit × 1.1, back to fit with the lock on, and then only drop the
    // lock.
    const double fit = state.visibleArea().magnification();
    QVERIFY(state.isFitLocked());
    QVERIFY(std::abs(state.scaleFactor() - fit) < 0.001);
    QCOMPARE(toolbar()->fitButton()->toolTip(), QStringLiteral("Unlock zoom"));
    QCOMPARE(toolbar()->zoomLabel()->text(), zoomReadoutText(fit));

    toolbar()->fitButton()->click();  // at the fit zoom: only unlocks
    settle();
    QVERIFY(!state.isFitLocked());
    QCOMPARE(toolbar()->fitButton()->toolTip(), QStringLiteral("Fit to window (click again to lock)"));
    toolbar()->zoomInButton()->click();
    // The zoom is animated, so the magnification must be read after the animation's end, not right
    // after the click.
    finishAnimation(screen->previewView());
    QVERIFY(std::abs(state.visibleArea().magnification() - fit * 1.1) < 0.001);
    toolbar()->fitButton()->click();  // away from it: fits and locks
    finishAnimation(screen->previewView());
    QVERIFY(state.isFitLocked());
    QVERIFY(std::abs(state.visibleArea().magnification() - fit) < 0.001);
    toolbar()->fitButton()->click();  // and now only unlocks again
    settle();
    QVERIFY(!state.isFitLocked());
  }

  void theZoomFieldCommitsTypedValues() {
    publish(*compiler_, 1);
    PreviewState& state = pane_->screen()->state();
    // Fixes the start value, so the field must open with "100", the percentage without its sign.
    state.setScaleFactor(1);
    QTest::mouseDClick(toolbar()->zoomLabel(), Qt::LeftButton);
    QVERIFY(toolbar()->isEditingZoom());
    QCOMPARE(toolbar()->zoomField()->text(), QStringLiteral("100"));
    toolbar()->zoomField()->clear();
    // A space and a percent sign are accepted along with the number: "150 %" becomes a scale of
    // 1.5.
    QTest::keyClicks(toolbar()->zoomField(), "150 %");
    QTest::keyClick(toolbar()->zoomField(), Qt::Key_Return);
    QVERIFY(!toolbar()->isEditingZoom());
    QCOMPARE(state.scaleFactor(), 1.5);
    QCOMPARE(toolbar()->zoomLabel()->text(), QStringLiteral("150%"));
    QTest::mouseDClick(toolbar()->zoomLabel(), Qt::LeftButton);
    // Ten thousand digits must leave the zoom at 1.5 rather than move it to some limit. setText()
    // does not emit textEdited as typing would, so the signal is sent by hand before the commit.
    toolbar()->zoomField()->setText(QString(10000, u'7'));
    Q_EMIT toolbar()->zoomField()->textEdited(toolbar()->zoomField()->text());
    toolbar()->commitZoomEdit();
    QCOMPARE(state.scaleFactor(), 1.5);
  }

  void anOpenPageFieldTakesTheClickOnThePages() {
    settings().setPreviewBackend(PreviewBackend::smooth);
    // Enough pages that 7 is a real target.
    publish(*compiler_, 12);
    pane_->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
    settle();
    auto* screen = qobject_cast<SmoothMainView*>(pane_->screen());
    QVERIFY(screen);
    QVERIFY(screen->clickCatcher()->isHidden());
    QTest::mouseClick(toolbar()->pageLabel(), Qt::LeftButton);
    QVERIFY(toolbar()->isEditingPage());
    QCOMPARE(toolbar()->pageField()->text(), QString::number(screen->state().currentPageIndex() + 1));
    toolbar()->pageField()->clear();
    // No Return follows, so the click on the pages has to be what commits the number.
    QTest::keyClicks(toolbar()->pageField(), "7");
    DisplayListPageView* page = screen->previewView()->pageView(0);
    QVERIFY(page);
    const QPoint over = page->mapTo(screen, page->rect().center());
    // QTest sends a click straight to the widget it is given, so this check is what proves that a
    // real click over the page would land on the catcher.
    QCOMPARE(screen->childAt(over), screen->clickCatcher());
    QTest::mouseClick(screen->clickCatcher(), Qt::LeftButton, {}, screen->clickCatcher()->mapFrom(screen, over));
    QVERIFY(!toolbar()->isEditingPage());
    QVERIFY(screen->clickCatcher()->isHidden());
    // The click is used up by closing the field and must not also jump to the source.
    QVERIFY(clicks_.isEmpty());
    // The field counts from 1 and the screen from 0, so a typed 7 asks for page 6. The trigger
    // counts the jumps, which also shows that the commit ran once.
    QCOMPARE(screen->scrollToPage(), 6);
    QCOMPARE(screen->scrollToPageTrigger(), 1);

    // Escape closes without a jump, and so does the focus loss that follows.
    toolbar()->beginPageEdit();
    QTest::keyClicks(toolbar()->pageField(), "3");
    QTest::keyClick(toolbar()->pageField(), Qt::Key_Escape);
    // Stands in for the focus loss: editing has already ended, so this commit must do nothing and
    // the trigger stays at 1.
    toolbar()->commitPageEdit();
    QCOMPARE(screen->scrollToPageTrigger(), 1);
  }

  void theSyncButtonAndItsMenu() {
    publish(*compiler_, 1);
    PreviewSyncButton* button = toolbar()->syncButton();
    QVERIFY(controller_->followCursor());  // every new window follows
    QCOMPARE(button->symbolName(), QStringLiteral("dot.scope"));
    QCOMPARE(button->symbolColor(), button->palette().color(QPalette::Highlight));
    button->click();
    QVERIFY(!controller_->followCursor());
    QCOMPARE(button->symbolName(), QStringLiteral("scope"));
    QVERIFY(button->symbolColor() != button->palette().color(QPalette::Highlight));

    QVERIFY(!settings().previewSyncOnCaretMove());  // a fresh install follows edits only
    // The caller owns the menu.
    std::unique_ptr<QMenu> menu(button->makeSyncMenu());
    QList<QAction*> choices;
    // Only the checkable actions are the sync choices; other entries are passed over, so they do
    // not disturb the indexes below.
    for (QAction* action : menu->actions())
      if (action->isCheckable()) choices.append(action);
    QCOMPARE(choices.size(), 2);
    QCOMPARE(choices[0]->text(), QStringLiteral("Sync on edits only"));
    QCOMPARE(choices[1]->text(), QStringLiteral("Sync with caret position"));
    QVERIFY(choices[0]->isChecked() && !choices[1]->isChecked());
    choices[1]->trigger();
    QVERIFY(settings().previewSyncOnCaretMove());
    // Put back by hand, because init() does not reset this setting and it would carry over to
    // later tests.
    settings().setPreviewSyncOnCaretMove(false);
  }

  void theDetachedWindowIsOneAndClosesByAnyMeans() {
    controller_->closeDetachedWindow();  // not detached: nothing
    QVERIFY(!controller_->isDetached());
    // QPointers turn null when their label is deleted, which makes ownership visible: the
    // controller takes both labels, deletes the second within the call and the first along with
    // its window.
    QPointer<QLabel> first = new QLabel(QStringLiteral("pane"));
    controller_->openDetachedWindow(first, QStringLiteral("main.rnl — Preview"));
    QWidget* window = controller_->window();
    QVERIFY(window && controller_->isDetached());
    QCOMPARE(window->windowTitle(), QStringLiteral("main.rnl — Preview"));
    QCOMPARE(window->size(), QSize(680, 860));
    QCOMPARE(window->minimumSize(), QSize(600, 300));
    QPointer<QLabel> second = new QLabel;
    controller_->openDetachedWindow(second, QStringLiteral("other"));
    QCOMPARE(controller_->window(), window);
    QVERIFY(!second);  // the content of a second call is not used
    QCOMPARE(window->windowTitle(), QStringLiteral("main.rnl — Preview"));

    window->close();  // as the user would
    QVERIFY(controller_->isDetached());  // until a later turn of the main loop
    // Needs the event loop to run, which the retrying check does. closeDetachedWindow() further
    // down takes effect within the call instead.
    QTRY_VERIFY(!controller_->isDetached());
    QVERIFY(!controller_->window());
    QTRY_VERIFY(!first);
    controller_->openDetachedWindow(new QLabel, QStringLiteral("again"));
    QVERIFY(controller_->window() && controller_->window() != window);
    controller_->closeDetachedWindow();  // the project window going away
    QVERIFY(!controller_->isDetached() && !controller_->window());
  }

  void jumpsBeyondTheDocumentOrWithNaNDoNotScroll() {
    publish(*compiler_, 3);
    pane_->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
    settle();
    auto* screen = qobject_cast<DisplayListMainView*>(pane_->screen());
    DisplayListPreviewView* view = screen->previewView();
    const PreviewVisibleArea& area = screen->state().visibleArea();
    // init() left this empty, so the pane on screen must have installed it.
    QVERIFY(sync_.scroll);
    // A copy, because `area` is a live reference that would change along with the view.
    const QRectF before = area.rect();
    // With three pages the valid indexes are 0 to 2, so 3 is just past the end and -1 just before
    // the start. The other two name a real page but have a coordinate that is not finite.
    for (auto [page, at] : {std::pair{qsizetype(3), QPointF(10, 10)}, std::pair{qsizetype(-1), QPointF(10, 10)},
                            std::pair{qsizetype(2), QPointF(qQNaN(), 10)},
                            std::pair{qsizetype(2), QPointF(10, qInf())}}) {
      sync_.scroll(int(page), at);
      QVERIFY(!view->animation());
      QCOMPARE(area.rect(), before);
    }
    // The counterpart with a valid page and point: it must start an animation, which shows that
    // the calls above were refused and not merely without effect.
    sync_.scroll(2, QPointF(10, 10));
    QVERIFY(view->animation());
    finishAnimation(view);
    QVERIFY(area.rect().top() > before.top());
    pane_.reset();  // the jump arriving later finds no preview
    sync_.scroll(1, QPointF(10, 10));
  }

  void screenshotOfTheSmoothScreen() {
    settings().setPreviewBackend(PreviewBackend::smooth);
    publish(*compiler_, 2);
    pane_->resize(600, 600);  // at 100 % the viewport's centre stays on the first page
    pane_->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
    settle();
    PreviewScreen* screen = pane_->screen();
    // Set after the first settle(), once the initial layout is done, so the readout shows 100% and
    // not the fit zoom.
    screen->state().setScaleFactor(1);
    settle();
    finishAnimation(qobject_cast<SmoothMainView*>(screen)->previewView());
    const QImage shot = pane_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/preview_smooth_screen.png")));
    // The image is in device pixels and widget geometry in logical ones, so each position is
    // multiplied by this: at a ratio of 2 the point (2, 2) is read at (4, 4).
    const double ratio = shot.devicePixelRatio();
    // A point in the toolbar's margin, free of text and icons, gives the row's background.
    const QColor rowColour(shot.pixel(QPoint(2, 2) * ratio));
    // Counts pixels more than 60 lightness steps darker than the row: on a row of 240 those below
    // 180. That supposes dark text on a light row.
    const auto inkIn = [&](QRect box) {
      int ink = 0;
      const QRect pixels(box.topLeft() * ratio, box.size() * ratio);
      for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
          if (shot.rect().contains(x, y) && QColor(shot.pixel(x, y)).lightness() < rowColour.lightness() - 60) ++ink;
      return ink;
    };
    QWidget* readout = toolbar()->zoomReadout();
    QCOMPARE(readout->width(), 44);
    QCOMPARE(toolbar()->zoomLabel()->text(), QStringLiteral("100%"));
    QVERIFY2(inkIn(QRect(readout->mapTo(pane_.get(), QPoint()), readout->size())) > 10, "100% in its box");
    QWidget* page = toolbar()->pageDisplay();
    QCOMPARE(toolbar()->pageLabel()->text(), QStringLiteral("Page 1 of 2"));
    // One pixel of slack, since QRect::center() rounds when a side is even.
    QVERIFY(std::abs(page->geometry().center().x() - toolbar()->rect().center().x()) <= 1);
    QVERIFY(std::abs(page->geometry().center().y() - toolbar()->rect().center().y()) <= 1);
    QVERIFY2(inkIn(QRect(page->mapTo(pane_.get(), QPoint()), page->size())) > 10, "the page text");
    // The toolbar's height is one past its last line of pixels, so this is the first line beneath
    // it.
    const int below = toolbar()->mapTo(pane_.get(), QPoint(0, toolbar()->height())).y();
    QVERIFY2(QColor(shot.pixel(QPoint(pane_->width() / 2, below) * ratio)) != rowColour, "a divider under the row");
    const QRect preview(qobject_cast<SmoothMainView*>(screen)->previewView()->mapTo(pane_.get(), QPoint()),
                        qobject_cast<SmoothMainView*>(screen)->previewView()->size());
    // Samples the middle column every 10 pixels from 20 to 190 below the view's top, 18 points in
    // all. Six white ones suffice, so page margins may take some of them.
    int white = 0;
    for (int y = preview.top() + 20; y < preview.top() + 200; y += 10)
      if (QColor(shot.pixel(QPoint(preview.center().x(), y) * ratio)) == QColor(Qt::white)) ++white;
    QVERIFY2(white > 5, "a white card below");
  }
};

}  // namespace preview_chrome_test

VOREL_WIDGET_TEST(preview_chrome_test)(int argc, char** argv) {
  // Runs before the application object and the first use of the settings in init(), so its setup
  // holds for the whole test run.
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  preview_chrome_test::PreviewChromeTest test;
  // The number of failed tests becomes the exit code, so 0 means success.
  return QTest::qExec(&test, argc, argv);
}

#include "preview_chrome_test.moc"
