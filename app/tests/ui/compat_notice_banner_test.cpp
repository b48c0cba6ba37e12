// The older-compiler banner over a fake compiler store, and the window's chrome drawn in the light
// appearance: the banner over a bottom bar, with the triangle's orange, the button's accent fill
// and the word count's ink where they belong.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/compile/document_model.h"
#include "core/editor/services/editor_controllers.h"
#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "core/window/compat_notice.h"
#include "core/window/vim_state_model.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/window/compat_notice_banner.h"
#include "ui/window/editor_bottom_bar.h"

namespace compat_notice_banner_test {

// Runs the banner and a bottom bar over a compiler store that only pretends to download. Each test
// builds its own Fixture, hands a deprecation warning to the notice, and reads the result from the
// banner's widgets and the chosen version. A download stays pending until the test ends it through
// the store, so the busy state can be checked without timing. The last test grabs the window and
// counts pixels by colour.
class FakeStore final : public CompilerVersionStore {
public:
  std::function<void()> finish;  // the pending download's end

  void install() { setDownloaded(RunelVersion::v0_14, true); }
  // Only marks the version as in progress and keeps the callback; nothing more happens until end
  // is called.
  void download(RunelVersion version, std::function<void()> done) override {
    setInProgress(version, true);
    finish = std::move(done);
  }
  void delete_(RunelVersion) override {}
  // A success is recorded before the progress flag clears, so whoever reacts to the end of the
  // download already finds the version installed. The callback is moved to a local first, so one
  // that starts another download can fill finish again while it runs; with none pending the call
  // is skipped.
  void end(bool success) {
    if (success) install();
    setInProgress(RunelVersion::v0_14, false);
    if (std::function<void()> done = std::move(finish)) done();
  }
};

RunelBridge::Diagnostic deprecationWarning() {
  RunelBridge::Diagnostic d;
  d.severity = RunelBridge::Diagnostic::Severity::warning;
  d.message = QStringLiteral("`set page(numbering)` is deprecated");
  return d;
}

// Members are built in the order declared, and several take earlier ones: the defaults file lies
// in dir, settings reads defaults, and notice needs settings and store. The window comes after
// notice, so it is destroyed first and takes the banner with it while the notice still exists.
struct Fixture {
  QTemporaryDir dir;
  DefaultsStore defaults{dir.filePath("defaults.json")};
  AppSettings settings{defaults};
  FakeStore store;
  CompatNotice notice{settings, store};
  QWidget window;
  CompatNoticeBanner* banner;
  DocumentModel document;
  EditorFormatController formats;
  VimStateModel vim;
  EditorBottomBar* bar;

  Fixture() {
    // The layout belongs to the window, and adding the banner and the bar makes them the window's
    // children, which is why the raw pointers are never deleted here.
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    banner = new CompatNoticeBanner(notice);
    bar = new EditorBottomBar({&formats, &document, &vim, true, true});
    column->addWidget(banner);
    // The stretch takes the spare height and so holds the banner at the top and the bar at the
    // bottom.
    column->addStretch(1);
    column->addWidget(bar);
    window.resize(900, 300);
  }
};

// The tolerance bounds the sum of the three channel differences, not each one: (255, 170, 20)
// against (255, 149, 0) gives 0 + 21 + 20 = 41, which is under 60.
bool near(QColor a, QColor b, int tolerance = 60) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < tolerance;
}

// The area is in image pixels, and parts of it beyond the shot are skipped.
int count(const QImage& shot, const QRect& area, const std::function<bool(QColor)>& test) {
  int found = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (shot.rect().contains(x, y) && test(QColor(shot.pixel(x, y)))) ++found;
  return found;
}

class CompatNoticeBannerTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void theDownloadShowsTheBusyBarAndFailureBringsTheButtonBack() {
    Fixture f;
    // A child reports itself visible only once its window is shown, so without this the check that
    // the banner starts hidden would prove nothing.
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QVERIFY(!f.banner->isVisible());
    f.notice.setDiagnostics({deprecationWarning()});
    QVERIFY(f.banner->isVisible());
    QCOMPARE(f.banner->actionButton()->text(), QStringLiteral("Download Runel 0.14"));
    f.banner->actionButton()->click();
    QVERIFY(f.banner->spinner()->isVisible());
    QVERIFY(!f.banner->actionButton()->isVisible());
    // After a failure the version stays at latest and the banner stays up, so the same button can
    // start a second download.
    f.store.end(false);
    QVERIFY(f.banner->actionButton()->isVisible());
    QVERIFY(!f.banner->spinner()->isVisible());
    QCOMPARE(f.settings.runelVersion(), RunelVersion::latest);
    f.banner->actionButton()->click();
    f.store.end(true);
    QCOMPARE(f.settings.runelVersion(), RunelVersion::v0_14);
    QVERIFY(!f.banner->isVisible());
  }

  void installedItSwitchesAtOnceAndDismissingHidesIt() {
    Fixture f;
    f.store.install();
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.notice.setDiagnostics({deprecationWarning()});
    QCOMPARE(f.banner->actionButton()->text(), QStringLiteral("Use Runel 0.14"));
    f.banner->dismissButton()->click();
    QVERIFY(!f.banner->isVisible());
    // Undoing the dismissal is enough to bring the banner back; the diagnostics are not set again.
    f.notice.setDismissed(false);
    QVERIFY(f.banner->isVisible());
    f.banner->actionButton()->click();
    QCOMPARE(f.settings.runelVersion(), RunelVersion::v0_14);
    QVERIFY(!f.banner->isVisible());
  }

  void theChromeInTheLightAppearance() {
    Fixture f;
    f.document.setText("one two three");
    f.notice.setDiagnostics({deprecationWarning()});
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QTest::qWait(30);
    const QImage shot = f.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/compat_notice_banner.png")));
    const qreal ratio = shot.devicePixelRatio();
    // Turns a widget's place in the window into image pixels: at a ratio of 2, a 30 by 20 widget
    // at (10, 5) becomes 60 by 40 at (20, 10).
    const auto region = [&](QWidget* widget) {
      const QRect r(widget->mapTo(&f.window, QPoint(0, 0)), widget->size());
      return QRect((QPointF(r.topLeft()) * ratio).toPoint(), (QSizeF(r.size()) * ratio).toSize());
    };
    QVERIFY(QColor(shot.pixel(region(f.banner).topLeft() + QPoint(4, 4))).lightness() > 180);  // a light ground
    QVERIFY2(count(shot, region(f.banner->icon()), [](QColor c) { return near(c, QColor(255, 149, 0)); }) > 20,
             "the triangle's orange");
    const QColor accent = f.banner->actionButton()->palette().color(QPalette::Highlight);
    const QRect button = region(f.banner->actionButton());
    // A third is enough because the button's text covers part of the fill: a 120 by 24 button has
    // 2880 pixels and needs more than 960.
    QVERIFY2(count(shot, button, [&](QColor c) { return near(c, accent, 30); }) > button.width() * button.height() / 3,
             "the button's accent fill");
    // The count sits at the bar's right end, in the secondary ink.
    const QRect label = region(f.bar->wordCount());
    // For a 900 by 300 shot at ratio 1, the label's right edge must lie beyond 884 and its bottom
    // beyond 280.
    QVERIFY(label.right() > shot.width() - 12 * ratio - 4 && label.bottom() > shot.height() - 20 * ratio);
    QVERIFY2(count(shot, label, [](QColor c) { return c.lightness() < 180; }) > 10, "the count's ink");
  }
};

}  // namespace compat_notice_banner_test

VOREL_WIDGET_TEST(compat_notice_banner_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  compat_notice_banner_test::CompatNoticeBannerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "compat_notice_banner_test.moc"
