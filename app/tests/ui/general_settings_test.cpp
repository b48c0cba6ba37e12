// The General page over settings in memory, a fake update backend and a fake version store: the
// restart row, the update switches and button, and the relaunch through a recording launcher.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "core/compile/compiler_version_store.h"
#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "core/settings/relaunch.h"
#include "core/shell/updater_backend.h"
#include "core/shell/updater_view_model.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/settings/general_settings_view.h"
#include "ui/settings/runel_compiler_list_view.h"

namespace general_settings_test {

// Drives a General page over in-memory settings and checks both directions: clicks must reach the
// store or the fake backend, and changes made there must show on the page. The fakes only record
// or complete at once, so no update check, download or process start leaves the test.
// GeneralFixture owns them and lends them to the page, so a test declares the fixture first and
// the page is destroyed before it. Picker choices go through choose, which also sends the signal a
// user's pick would send.
class GeneralFakeBackend final : public UpdaterBackend {
public:
  bool automaticallyChecksForUpdates() const override { return checks; }
  void setAutomaticallyChecksForUpdates(bool on) override { checks = on; }
  bool automaticallyDownloadsUpdates() const override { return downloads; }
  void setAutomaticallyDownloadsUpdates(bool on) override { downloads = on; }
  bool canCheckForUpdates() const override { return canCheck; }
  void checkForUpdates() override { ++checkRequests; }
  void setCanCheck(bool on) {
    // The flag changes before the signal goes out, so a slot that asks canCheckForUpdates sees the
    // new value.
    canCheck = on;
    Q_EMIT canCheckForUpdatesChanged(on);
  }

  bool checks = true, downloads = true, canCheck = true;
  int checkRequests = 0;
};

class GeneralFakeStore final : public CompilerVersionStore {
public:
  // Finishes synchronously: the callback, if there is one, has run by the time this returns.
  void download(RunelVersion, std::function<void()> done) override {
    if (done) done();
  }
  void delete_(RunelVersion) override {}
};

class GeneralFakeLauncher final : public ProcessLauncher {
public:
  // Records the attempt before reporting the outcome, so a failed start is counted too. Program
  // and arguments share one string split by '|': the program is part 0 and the first argument part
  // 1.
  bool startDetached(const QString& program, const QStringList& arguments) override {
    starts.append(program + QLatin1Char('|') + arguments.join(QLatin1Char('|')));
    return succeeds;
  }
  bool succeeds = true;
  QStringList starts;
};

// Members are built in the order declared, and settings and updater take references to defaults
// and backend, so those two must stay above them.
struct GeneralFixture {
  DefaultsStore defaults;
  AppSettings settings{defaults};
  GeneralFakeBackend backend;
  UpdaterViewModel updater{backend};
  GeneralFakeStore versions;
  GeneralFakeLauncher launcher;
  int quits = 0;

  // The quit callback captures this fixture and only counts, so the test process keeps running.
  // The fixture must stay in place for as long as the page lives.
  std::unique_ptr<GeneralSettingsView> makePage() {
    return std::make_unique<GeneralSettingsView>(settings, updater, versions, launcher, [this] { ++quits; });
  }
};

// Items are found by the enum value kept as their data, not by their text. setCurrentIndex does
// not emit activated, which Qt keeps for user choices, so it is emitted by hand.
void choose(QComboBox* picker, AppSettings::AppLanguage language) {
  const int index = picker->findData(int(language));
  picker->setCurrentIndex(index);
  Q_EMIT picker->activated(index);
}

// The pages are never shown, so isVisible would be false for every child. isVisibleTo tells
// whether the widget would appear if the page did.
bool visibleIn(QWidget* widget, QWidget* page) { return widget->isVisibleTo(page); }

class GeneralSettingsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void languagePickerOffersTheLanguagesInTheirOwnNames() {
    GeneralFixture f;
    auto page = f.makePage();
    QComboBox* picker = page->languagePicker();
    QStringList names;
    for (int i = 0; i < picker->count(); ++i) names.append(picker->itemText(i));
    QCOMPARE(names, QStringList({"System", "English", QString::fromUtf8("Français"), "Deutsch", "Italiano",
                                 QString::fromUtf8("Español"), QString::fromUtf8("Português"), "Nederlands"}));
    QCOMPARE(picker->currentIndex(), 0);
  }

  void anotherLanguageShowsTheRestartRowWhichStays() {
    GeneralFixture f;
    auto page = f.makePage();
    QVERIFY(!visibleIn(page->restartRow(), page.get()));
    choose(page->languagePicker(), AppSettings::AppLanguage::de);
    QCOMPARE(f.defaults.string("settings.appLanguage"), QString("de"));
    QVERIFY(page->languageChanged());
    QVERIFY(visibleIn(page->restartRow(), page.get()));
    // This returns to the value the page opened with, and the row must still stay.
    choose(page->languagePicker(), AppSettings::AppLanguage::system);
    QCOMPARE(f.defaults.string("settings.appLanguage"), QString("system"));
    QVERIFY(visibleIn(page->restartRow(), page.get()));
  }

  void aChangeWithoutAPageShowsNoRowOnTheNextPage() {
    GeneralFixture f;
    { auto first = f.makePage(); }
    // The first page is gone by now, so no page sees this change. The next one takes French as its
    // starting value and has nothing to restart for.
    f.settings.setAppLanguage(AppSettings::AppLanguage::fr);
    auto page = f.makePage();
    QVERIFY(!page->languageChanged());
    QVERIFY(!visibleIn(page->restartRow(), page.get()));
    QCOMPARE(page->languagePicker()->currentText(), QString::fromUtf8("Français"));
  }

  void togglesWriteTheirSettingsAndFollowThem() {
    GeneralFixture f;
    auto page = f.makePage();
    QVERIFY(page->rippleToggle()->isChecked());
    page->rippleToggle()->click();
    // Compares the raw stored value, so a false kept as text would not pass unnoticed.
    QCOMPARE(f.defaults.object("settings.previewClickRipple"), QVariant(false));
    QVERIFY(!previewClickRippleEnabled);
    // Changed through the settings rather than by a click, to show that the open page follows. The
    // click after it then turns the value back on.
    f.settings.setIgnoreImportWarnings(false);
    QVERIFY(!page->ignoreWarningsToggle()->isChecked());
    page->ignoreWarningsToggle()->click();
    QVERIFY(f.settings.ignoreImportWarnings());
    QVERIFY(page->compilerList());
  }

  void downloadSwitchIsDisabledWhileChecksAreOffAndKeepsItsValue() {
    GeneralFixture f;
    auto page = f.makePage();
    QVERIFY(page->automaticDownloadsToggle()->isEnabled());
    page->automaticChecksToggle()->click();
    QVERIFY(!f.backend.checks);
    QVERIFY(!page->automaticDownloadsToggle()->isEnabled());
    // Disabled is not unchecked: both the box and the backend keep true, so switching checks on
    // again brings the old choice back.
    QVERIFY(page->automaticDownloadsToggle()->isChecked());
    QVERIFY(f.backend.downloads);
    page->automaticChecksToggle()->click();
    QVERIFY(page->automaticDownloadsToggle()->isEnabled());
    QVERIFY(page->automaticDownloadsToggle()->isChecked());
    page->automaticDownloadsToggle()->click();
    QVERIFY(!f.backend.downloads);
  }

  // The fixture is not used here because the bad values have to be stored before AppSettings is
  // built over them.
  void aWronglyTypedValueShowsTheDefaultAndStoresNothing() {
    DefaultsStore defaults;
    defaults.set("settings.previewClickRipple", "no");
    defaults.set("settings.appLanguage", 7);
    AppSettings settings(defaults);
    GeneralFakeBackend backend;
    UpdaterViewModel updater(backend);
    GeneralFakeStore versions;
    // Counted after the two set calls, so any difference later comes from building or reading the
    // page.
    const quint64 writes = defaults.changeCount();
    GeneralSettingsView page(settings, updater, versions);
    QVERIFY(page.rippleToggle()->isChecked());
    QCOMPARE(page.languagePicker()->currentIndex(), 0);
    QCOMPARE(defaults.changeCount(), writes);
    QCOMPARE(defaults.object("settings.previewClickRipple"), QVariant("no"));
  }

  void checkNowFollowsTheCanCheckFlag() {
    GeneralFixture f;
    auto page = f.makePage();
    QVERIFY(page->checkNowButton()->isEnabled());
    page->checkNowButton()->click();
    QCOMPARE(f.backend.checkRequests, 1);
    f.backend.setCanCheck(false);
    QVERIFY(!page->checkNowButton()->isEnabled());
    f.backend.setCanCheck(true);
    QVERIFY(page->checkNowButton()->isEnabled());
  }

  void restartStartsTheWaitingShellThenQuits() {
    GeneralFixture f;
    auto page = f.makePage();
    choose(page->languagePicker(), AppSettings::AppLanguage::nl);
    page->restartButton()->click();
    QCOMPARE(f.launcher.starts.size(), 1);
    // By the launcher's format, part 0 is the shell, part 2 the script, part 4 the process id to
    // wait for and part 5 the program to start. value() gives an empty string for a missing part,
    // so a short command fails the comparison instead of asserting.
    const QStringList parts = f.launcher.starts.front().split('|');
    QCOMPARE(parts.front(), QString("/bin/sh"));
    QCOMPARE(parts.value(2), relaunchScript());
    QCOMPARE(parts.value(4), QString::number(QCoreApplication::applicationPid()));
    QCOMPARE(parts.value(5), QCoreApplication::applicationFilePath());
    QCOMPARE(f.quits, 1);
  }

  void aLauncherThatFailsStillQuits() {
    GeneralFixture f;
    f.launcher.succeeds = false;
    auto page = f.makePage();
    page->relaunch();
    // The failed start is tried once and not repeated, and the quit follows all the same.
    QCOMPARE(f.launcher.starts.size(), 1);
    QCOMPARE(f.quits, 1);
  }
};

}  // namespace general_settings_test

VOREL_WIDGET_TEST(general_settings_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  general_settings_test::GeneralSettingsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "general_settings_test.moc"
