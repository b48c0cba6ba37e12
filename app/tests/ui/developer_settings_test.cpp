// The Developer page over settings in memory: the engine rows, the chosen engine's description,
// the older-compiler note and the release-notes button. And the settings window's tabs.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "core/compile/compiler_version_store.h"
#include "core/settings/app_settings.h"
#include "core/settings/defaults_store.h"
#include "core/shell/updater_backend.h"
#include "core/shell/updater_view_model.h"
#include "test_home.h"
#include "widget_tests.h"
#include "ui/settings/developer_settings_view.h"
#include "ui/settings/settings_view.h"
#include "ui/settings/general_settings_view.h"
#include "ui/settings/look_settings_view.h"
#include "ui/settings/packages_settings_view.h"
#include "no_panels.h"

namespace developer_settings_test {

struct DeveloperFixture {
  DefaultsStore defaults;
  AppSettings settings{defaults};
  QStringList opened;
  DeveloperSettingsView page{settings, [this](const QString& id) { opened.append(id); }};

  // The page is never shown here, so isVisible() would be false whatever the note's state;
  // isVisibleTo() tells whether the note would appear if the page did.
  bool noteShown() const { return page.compatibilityNote()->isVisibleTo(&page); }
};

class DeveloperIdleBackend final : public UpdaterBackend {
public:
  bool automaticallyChecksForUpdates() const override { return false; }
  void setAutomaticallyChecksForUpdates(bool) override {}
  bool automaticallyDownloadsUpdates() const override { return false; }
  void setAutomaticallyDownloadsUpdates(bool) override {}
  bool canCheckForUpdates() const override { return false; }
  void checkForUpdates() override {}
};

class DeveloperIdleStore final : public CompilerVersionStore {
public:
  // Reports completion at once, before returning, and accepts an empty callback.
  void download(RunelVersion, std::function<void()> done) override {
    if (done) done();
  }
  void delete_(RunelVersion) override {}
};

class DeveloperSettingsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void rowsFollowTheChoiceAndWriteIt() {
    DeveloperFixture f;
    QStringList labels;
    for (PreviewBackend backend : allPreviewBackends()) labels.append(f.page.engineButton(backend)->text());
    QCOMPARE(labels, QStringList({"Native (vector)", "Native (display list)", "Smooth", "PDF (QtPdf)"}));
    // Nothing has been stored yet, so the checked row is the default engine.
    QVERIFY(f.page.engineButton(PreviewBackend::smooth)->isChecked());
    f.page.engineButton(PreviewBackend::pdf)->click();
    QCOMPARE(f.defaults.string("settings.previewBackend"), QString("pdf"));
    QCOMPARE(f.page.descriptionText()->text(), DeveloperSettingsView::description(PreviewBackend::pdf));
    QVERIFY(f.page.descriptionText()->text().startsWith("Renders to a PDF and displays it with QtPdf."));
  }

  // The note depends on version and engine together: 0.13 with Smooth shows it, while 0.13 with
  // Native or PDF doesn't, nor does the latest compiler with any of the four engines.
  void noteOnlyWhileAnOlderCompilerForcesTheNativeEngine() {
    struct Case {
      RunelVersion version;
      PreviewBackend backend;
      bool note;
    };
    const Case cases[] = {
        {RunelVersion::latest, PreviewBackend::native, false},  {RunelVersion::latest, PreviewBackend::displayList, false},
        {RunelVersion::latest, PreviewBackend::smooth, false},  {RunelVersion::latest, PreviewBackend::pdf, false},
        {RunelVersion::v0_13, PreviewBackend::smooth, true},    {RunelVersion::v0_13, PreviewBackend::displayList, true},
        {RunelVersion::v0_13, PreviewBackend::native, false},   {RunelVersion::v0_13, PreviewBackend::pdf, false},
        {RunelVersion::v0_11, PreviewBackend::displayList, true},
    };
    // One fixture serves all the cases, so each starts from the state the previous one left. The
    // fifth, for example, moves to 0.13 while PDF is still chosen and only then clicks Smooth,
    // which covers the note being switched on and off as well as its first state.
    DeveloperFixture f;
    for (const Case& c : cases) {
      f.settings.setRunelVersion(c.version);
      f.page.engineButton(c.backend)->click();
      // Names the failing pair in the test output, since all rows share the same assertion line.
      const QString trace = rawValue(c.version) + QLatin1Char(' ') + rawValue(c.backend);
      QVERIFY2(f.noteShown() == c.note, qPrintable(trace));
      // The chosen row's description, not the effective engine's.
      QVERIFY2(f.page.descriptionText()->text() == DeveloperSettingsView::description(c.backend), qPrintable(trace));
    }
    // The loop ends on 0.11 with the display list, so both values are set again before the exact
    // wording is compared.
    f.settings.setRunelVersion(RunelVersion::v0_13);
    f.page.engineButton(PreviewBackend::smooth)->click();
    QCOMPARE(f.page.compatibilityNote()->text(),
             QString::fromUtf8("Runel 0.13.1 is selected — the preview renders with Native (vector). Display-list "
                               "engines need the latest compiler."));
    QCOMPARE(f.page.descriptionText()->text(),
             QString("Display-list renderer with system text (PDF-matching stem weight) and continuous-resolution resize. Default."));
  }

  void aVersionChangeElsewhereUpdatesTheNote() {
    DeveloperFixture f;
    QVERIFY(!f.noteShown());
    // Changed through the settings and not through the page, so the note can only appear if the
    // page follows changes made elsewhere.
    f.settings.setRunelVersion(RunelVersion::v0_12);
    QVERIFY(f.noteShown());
    QVERIFY(f.page.compatibilityNote()->text().startsWith("Runel 0.12.0 is selected"));
    // The older compiler changes what renders, not what the user chose: Smooth stays checked and
    // stored, and applies again once the version returns to latest.
    QVERIFY(f.page.engineButton(PreviewBackend::smooth)->isChecked());
    f.settings.setRunelVersion(RunelVersion::latest);
    QVERIFY(!f.noteShown());
    QCOMPARE(f.settings.previewBackend(), PreviewBackend::smooth);
  }

  void theButtonOpensTheReleaseNotesEveryTime() {
    DeveloperFixture f;
    // Even with a last seen version as high as 99.0 stored, each of the two clicks must ask for
    // the window.
    f.defaults.set("releaseNotes.lastSeenVersion", "99.0");
    f.page.releaseNotesButton()->click();
    f.page.releaseNotesButton()->click();
    QCOMPARE(f.opened, QStringList({"release-notes", "release-notes"}));
    QCOMPARE(f.page.releaseNotesButton()->text(), QString::fromUtf8("Show “What's New” Window"));
  }

  void settingsWindowHasItsTabsAtAFixedSize() {
    DefaultsStore defaults;
    AppSettings settings(defaults);
    DeveloperIdleBackend backend;
    UpdaterViewModel updater(backend);
    DeveloperIdleStore versions;
    NoPanels panels;
    // Declared last, so it is destroyed before the settings, updater, store and panels it was
    // built with.
    SettingsView window(settings, updater, versions, panels);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTabWidget* tabs = window.tabs();
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QString("General"));
    QCOMPARE(tabs->tabText(1), QString("Editor"));
    QCOMPARE(tabs->tabText(2), QString("Packages"));
    QVERIFY(qobject_cast<PackagesSettingsView*>(tabs->widget(2)));
    QVERIFY(qobject_cast<GeneralSettingsView*>(tabs->widget(0)));
    QVERIFY(qobject_cast<LookSettingsView*>(tabs->widget(1)));
    // The size is checked with each page in front, so a page that wants more or less room than the
    // others can't resize the window.
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QVERIFY(!tabs->tabIcon(i).isNull());
      QCOMPARE(window.size(), QSize(580, 520));
    }
    QCOMPARE(settingsSectionSymbol(SettingsSection::general), QString("gearshape"));
    QCOMPARE(settingsSectionSymbol(SettingsSection::look), QString("textformat"));
    QCOMPARE(settingsSectionSymbol(SettingsSection::packages), QString("shippingbox"));
    // The developer section has a title although the window's three tabs don't include it.
    QCOMPARE(settingsSectionTitle(SettingsSection::developer), QString("Developer"));
  }
};

}  // namespace developer_settings_test

VOREL_WIDGET_TEST(developer_settings_test)(int argc, char** argv) {
  vorel_test::isolateWidgetTest();
  QApplication app(argc, argv);
  developer_settings_test::DeveloperSettingsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "developer_settings_test.moc"
