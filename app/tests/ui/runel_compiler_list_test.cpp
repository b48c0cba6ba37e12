// The compiler version list over a fake store: its rows with nothing installed, a download's bar
// and its failure, "Use", deleting the selected version, and a screenshot of an older version
// selected, with the accent only in that row's badge.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/compile/compiler_version_store.h"
#include "core/editor/services/named_colors.h"
#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "render/editor/qt_color.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/settings/runel_compiler_list_view.h"

namespace runel_compiler_list_test {

// Records what the list asks and publishes what the test tells it to.
class ListFakeStore final : public CompilerVersionStore {
public:
  explicit ListFakeStore(AppSettings& settings) : settings_(settings) {}

  // Each delete entry also holds the version selected at the moment of the call, so a test can
  // tell afterwards whether the selection was reset before or after the deletion was asked for.
  QStringList calls;  // "download v0_13", "delete v0_14 (selected latest)"

  // Starts a download that never finishes by itself: the row stays in progress at 0.0 until a test
  // calls advance or failDownload. The done callback runs at once, and the version is not marked
  // as downloaded.
  void download(RunelVersion version, std::function<void()> done) override {
    calls.append(QStringLiteral("download ") + rawValue(version));
    setInProgress(version, true);
    setProgress(version, 0.0);
    // Clearing the last error here is what makes the list's error line disappear when the next
    // download starts.
    setLastError(std::nullopt);
    if (done) done();
  }
  void delete_(RunelVersion version) override {
    calls.append(QStringLiteral("delete %1 (selected %2)").arg(rawValue(version), rawValue(settings_.runelVersion())));
    setDownloaded(version, false);
  }
  // Sets only the downloaded flag, so no download has to run first and nothing is added to calls.
  void install(RunelVersion version) { setDownloaded(version, true); }
  void advance(RunelVersion version, double fraction) { setProgress(version, fraction); }
  // Leaves the downloaded flag alone, so a version that was never installed goes back to offering
  // its download.
  void failDownload(RunelVersion version, const QString& message) {
    setLastError(message);
    setInProgress(version, false);
    setProgress(version, std::nullopt);
  }

private:
  AppSettings& settings_;
};

// Member order matters: each member is built from those above it, and destruction runs in reverse,
// so the view goes before the store and settings it refers to, and the temporary directory goes
// last.
struct Fixture {
  QTemporaryDir dir;
  DefaultsStore defaults{dir.filePath("defaults.json")};
  AppSettings settings{defaults};
  ListFakeStore store{settings};
  RunelCompilerListView view{settings, store};

  // isVisibleTo asks whether the widget would be visible if the view were. Most tests never show
  // the view, and isVisible would then be false for every widget.
  bool shows(QWidget* widget) const { return widget->isVisibleTo(const_cast<RunelCompilerListView*>(&view)); }
  // The row's visible control, as one word.
  QString control(RunelVersion version) const {
    const RunelCompilerListView::Row& r = view.row(version);
    QStringList parts;
    if (shows(r.progress)) parts.append("progress");
    if (shows(r.download)) parts.append("download");
    if (shows(r.use)) parts.append("use");
    if (shows(r.remove)) parts.append("delete");
    // Visible controls are joined in the fixed order above, so an installed, unselected version
    // gives "use+delete" and a row with none of them gives an empty string.
    return parts.join('+');
  }
  // Names are appended without a separator, so two rows marked at once would give something like
  // "latestv0_13" and fail the comparison, as would the empty string when no row is marked.
  QString selectedRow() const {
    QString found;
    for (RunelVersion version : allRunelVersions())
      if (shows(view.row(version).selected)) found += rawValue(version);
    return found;
  }
  void checkNothingDisabled() const {
    for (RunelVersion version : allRunelVersions()) {
      const RunelCompilerListView::Row& r = view.row(version);
      // A failing QVERIFY returns only from this helper. The failure is still recorded, but the
      // calling test goes on.
      QVERIFY(r.use->isEnabled() && r.download->isEnabled() && r.remove->isEnabled());
    }
  }
};

// The tolerance bounds the sum of the three channel differences, not each one: (250, 150, 4)
// against (255, 149, 0) gives 5 + 1 + 4 = 10. Alpha is ignored.
bool near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

int count(const QImage& image, const QRect& box, const std::function<bool(QColor)>& test) {
  int n = 0;
  // Clipping keeps pixel() within the image. QRect's bottom and right are inclusive, hence the <=
  // in the loops, and an empty intersection runs neither.
  const QRect inside = box.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) n += test(QColor(image.pixel(x, y)));
  return n;
}

// Qt Test runs each private slot as a test. Each one builds its own Fixture, so no selection,
// error or recorded call carries over.
class RunelCompilerListTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void nothingInstalledWithTheBuiltInSelected() {
    Fixture f;
    const RunelCompilerListView::Row& latest = f.view.row(RunelVersion::latest);
    QCOMPARE(latest.title->text(), QStringLiteral("Latest (0.15)"));
    QCOMPARE(latest.builtIn->text(), QStringLiteral("Built-in"));
    QVERIFY(f.shows(latest.builtIn));
    QCOMPARE(latest.selected->text(), QStringLiteral("Selected"));
    QCOMPARE(f.selectedRow(), QStringLiteral("latest"));
    // The selected built-in version has nothing to download, use or delete, so its row shows no
    // control.
    QCOMPARE(f.control(RunelVersion::latest), QString());
    QCOMPARE(latest.detail->text(), QStringLiteral("The current Runel compiler. Recommended."));
    const struct {
      RunelVersion version;
      const char* title;
    } older[] = {{RunelVersion::v0_14, "0.14.2"}, {RunelVersion::v0_13, "0.13.1"}, {RunelVersion::v0_12, "0.12.0"},
                 {RunelVersion::v0_11, "0.11.1"}};
    for (const auto& o : older) {
      const RunelCompilerListView::Row& r = f.view.row(o.version);
      QCOMPARE(r.title->text(), QString::fromUtf8(o.title));
      QVERIFY(!f.shows(r.builtIn));
      QCOMPARE(f.control(o.version), QStringLiteral("download"));
      QCOMPARE(r.download->text(), QStringLiteral("Download"));
      QVERIFY(!r.download->icon().isNull());
    }
    QVERIFY(f.view.row(RunelVersion::v0_11).detail->text().startsWith("For documents that only build on an early Runel."));
    QVERIFY(!f.shows(f.view.errorLine()));
    f.checkNothingDisabled();
  }

  void aDownloadShowsItsBarThenItsFailure() {
    Fixture f;
    // click() delivers its signal synchronously, so the store's record can be checked on the next
    // line without waiting.
    f.view.row(RunelVersion::v0_13).download->click();
    QCOMPARE(f.store.calls, QStringList({"download v0_13"}));
    const QProgressBar* bar = f.view.row(RunelVersion::v0_13).progress;
    QCOMPARE(f.control(RunelVersion::v0_13), QStringLiteral("progress"));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->width() > 0 ? bar->maximumWidth() : 90, 90);
    f.store.advance(RunelVersion::v0_13, 0.25);
    // The bar counts in thousandths: a fraction of 0.25 reads as 250.
    QCOMPARE(bar->value(), 250);
    f.store.advance(RunelVersion::v0_13, 1.0);
    QCOMPARE(bar->value(), bar->maximum());
    // Another row starts its own meanwhile.
    QCOMPARE(f.control(RunelVersion::v0_12), QStringLiteral("download"));
    f.checkNothingDisabled();
    f.store.failDownload(RunelVersion::v0_13, "Couldn't download Runel 0.13.1: the server didn't return the file");
    QCOMPARE(f.control(RunelVersion::v0_13), QStringLiteral("download"));
    QVERIFY(f.shows(f.view.errorLine()));
    QCOMPARE(f.view.errorText()->text(), QStringLiteral("Couldn't download Runel 0.13.1: the server didn't return the file"));
    const QColor orange = toQColor(namedColor(NamedColor::orange), false);
    // The palette holds an exact colour with no antialiasing, so a much smaller tolerance than the
    // default is enough.
    QVERIFY(near(f.view.errorText()->palette().color(QPalette::WindowText), orange, 6));
    // It stays while other rows are used, until the next download starts.
    f.store.install(RunelVersion::v0_12);
    f.view.row(RunelVersion::v0_12).use->click();
    QVERIFY(f.shows(f.view.errorLine()));
    f.view.row(RunelVersion::v0_14).download->click();
    QVERIFY(!f.shows(f.view.errorLine()));
  }

  void useMovesTheSelection() {
    Fixture f;
    f.store.install(RunelVersion::v0_13);
    QCOMPARE(f.control(RunelVersion::v0_13), QStringLiteral("use+delete"));
    QVERIFY(!f.view.row(RunelVersion::v0_13).remove->icon().isNull());
    QCOMPARE(f.view.row(RunelVersion::v0_13).remove->toolTip(), QStringLiteral("Delete this downloaded compiler"));
    f.view.row(RunelVersion::v0_13).use->click();
    QCOMPARE(f.settings.runelVersion(), RunelVersion::v0_13);
    QCOMPARE(f.selectedRow(), QStringLiteral("v0_13"));
    QCOMPARE(f.control(RunelVersion::v0_13), QStringLiteral("delete"));
    // The built-in version gains "use" once another is selected, but not "delete".
    QCOMPARE(f.control(RunelVersion::latest), QStringLiteral("use"));
    // An installed version downloading again shows its bar.
    f.store.download(RunelVersion::v0_13, {});
    // The downloaded flag is still set here, so progress has to take precedence over the row's
    // delete button.
    QCOMPARE(f.control(RunelVersion::v0_13), QStringLiteral("progress"));
    f.checkNothingDisabled();
  }

  void deletingResetsOnlyTheSelectedVersionFirst() {
    Fixture f;
    f.store.install(RunelVersion::v0_14);
    f.store.install(RunelVersion::v0_12);
    f.settings.setRunelVersion(RunelVersion::v0_14);
    f.view.row(RunelVersion::v0_12).remove->click();
    QCOMPARE(f.settings.runelVersion(), RunelVersion::v0_14);
    f.view.row(RunelVersion::v0_14).remove->click();
    // The second entry reads "selected latest" because the settings were reset before the store
    // was called. In the opposite order it would read "selected v0_14".
    QCOMPARE(f.store.calls, QStringList({"delete v0_12 (selected v0_14)", "delete v0_14 (selected latest)"}));
    // Checks the stored value as well as the one the settings object returns.
    QCOMPARE(f.defaults.string("settings.runelVersion"), QStringLiteral("latest"));
    QCOMPARE(f.selectedRow(), QStringLiteral("latest"));
    QCOMPARE(f.control(RunelVersion::v0_14), QStringLiteral("download"));
  }

  void theSelectedOlderVersionsBadgeHoldsTheAccent() {
    Fixture f;
    f.store.install(RunelVersion::v0_14);
    f.settings.setRunelVersion(RunelVersion::v0_14);
    f.view.resize(520, f.view.sizeHint().height());
    f.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.view));
    QTest::qWait(30);
    const QImage shot = f.view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The screenshot is written beside the test executable, and failing to save it fails the test.
    QVERIFY(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/runel_compiler_list.png")));
    const qreal ratio = shot.devicePixelRatio();
    // Converts a widget's rectangle from logical to image pixels. At a ratio of 2, a 60 by 18
    // badge at (100, 10) becomes 120 by 36 at (200, 20).
    const auto region = [&](QWidget* widget) {
      const QRect r(widget->mapTo(&f.view, QPoint(0, 0)), widget->size());
      return QRect((QPointF(r.topLeft()) * ratio).toPoint(), (QSizeF(r.size()) * ratio).toSize());
    };
    const QColor accent = toQColor(namedColor(NamedColor::controlAccent), false);
    // Antialiased text blends with its background, so the match is looser than the default.
    const auto isAccent = [&](QColor c) { return near(c, accent, 60); };
    const QRect badge = region(f.view.row(RunelVersion::v0_14).selected);
    QVERIFY2(count(shot, badge, isAccent) > 10, "the badge's text in the accent");
    QVERIFY2(count(shot, region(f.view.row(RunelVersion::latest).row), isAccent) == 0, "no accent in the first row");
    // The capsule's fill: the accent at 12 % on the light ground, bluish and light.
    const QColor fill(shot.pixel(badge.left() + int(2 * ratio), badge.center().y()));
    // The sample lies two logical pixels inside the badge's left edge at mid height, to hit the
    // fill and not the text. On pure white, a 12 % tint leaves every channel at about 224 or more
    // (0.88 × 255), above the limit of 200.
    QVERIFY2(fill.blue() > fill.red() && fill.lightness() > 200, qPrintable(fill.name()));
  }
};

}  // namespace runel_compiler_list_test

VOREL_WIDGET_TEST(runel_compiler_list_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  // Declared after the application object, which must exist before the tests create any widget.
  runel_compiler_list_test::RunelCompilerListTest test;
  // qExec returns the number of failed tests, so the exit code is 0 only when none failed.
  return QTest::qExec(&test, argc, argv);
}

#include "runel_compiler_list_test.moc"
