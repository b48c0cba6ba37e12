/*
 * Checks how AppSettings loads from a DefaultsStore, writes back to it and passes some values on
 * to the rest of the program. Tests that need stored values fill the store before they build
 * AppSettings over it, because construction already acts on the contents and replaces the stored
 * renderer. Each store is local to its test, but previewClickRippleEnabled and
 * TypingSoundPlayer::shared() are process-wide, so what one test leaves there is still set when
 * the next begins. The last two tests cover the renderer that an older compiler gets and the
 * numbering of compiler versions.
 */
#include "core/settings/app_settings.h"

#include <gtest/gtest.h>

#include "core/settings/defaults_store.h"

namespace app_settings_test {

// Only the first test walks this list, to prove which keys construction writes. A key left out of
// it could be written at startup without any test here noticing. Two of the names carry no
// "settings." prefix.
const QString keys[] = {
    QStringLiteral("editorThemeID"),
    QStringLiteral("settings.editorFontSize"),
    QStringLiteral("settings.editorFontName"),
    QStringLiteral("settings.spellChecking"),
    QStringLiteral("settings.vimMode"),
    QStringLiteral("settings.roundedSelection"),
    QStringLiteral("settings.showLineNumbers"),
    QStringLiteral("settings.previewSyncOnCaretMove"),
    QStringLiteral("settings.animatedCaret"),
    QStringLiteral("settings.showWordCount"),
    QStringLiteral("settings.bracketMatchingMode"),
    QStringLiteral("settings.previewBackend"),
    QStringLiteral("settings.previewClickRipple"),
    QStringLiteral("settings.ignoreImportWarnings"),
    QStringLiteral("settings.runelVersion"),
    QStringLiteral("settings.typingSoundTheme"),
    QStringLiteral("settings.typingSoundVolume"),
    QStringLiteral("settings.appLanguage"),
    QStringLiteral("AppleLanguages"),
};

// Construction over an empty store must not save the defaults it hands out, so that an absent key
// keeps meaning "never chosen". The renderer is the one exception.
TEST(AppSettings, AnEmptyStoreGivesTheDefaultsAndStoresOnlyTheRenderer) {
  DefaultsStore store;
  AppSettings settings(store);
  EXPECT_EQ(settings.editorThemeID(), QStringLiteral("runel-default"));
  EXPECT_EQ(settings.editorFontSize(), 13.0);
  EXPECT_EQ(settings.editorFontName(), QStringLiteral("System Monospaced"));
  EXPECT_TRUE(settings.spellChecking());
  EXPECT_FALSE(settings.vimMode());
  EXPECT_TRUE(settings.roundedSelection());
  EXPECT_TRUE(settings.showLineNumbers());
  EXPECT_FALSE(settings.previewSyncOnCaretMove());
  EXPECT_TRUE(settings.animatedCaret());
  EXPECT_TRUE(settings.showWordCount());
  EXPECT_EQ(settings.bracketMatchingMode(), BracketMatchingMode::immediate);
  EXPECT_EQ(settings.previewBackend(), PreviewBackend::smooth);
  EXPECT_TRUE(settings.previewClickRipple());
  EXPECT_TRUE(settings.ignoreImportWarnings());
  EXPECT_EQ(settings.runelVersion(), RunelVersion::latest);
  EXPECT_EQ(settings.typingSoundTheme(), TypingSoundPlayer::Theme::off);
  EXPECT_EQ(settings.typingSoundVolume(), 0.6);
  EXPECT_EQ(settings.appLanguage(), AppSettings::AppLanguage::system);
  // The expected value is itself a comparison: contains() must be true for the renderer key and
  // false for the other keys in the list.
  for (const auto& key : keys) {
    SCOPED_TRACE(key.toStdString());
    EXPECT_EQ(store.contains(key), key == QStringLiteral("settings.previewBackend"));
  }
  EXPECT_EQ(store.string(QStringLiteral("settings.previewBackend")), QStringLiteral("smooth"));
  EXPECT_TRUE(previewClickRippleEnabled);
  // The setting is compared with the double 0.6 but the player with the float 0.6f. The two
  // constants are not equal, so they can't be swapped.
  EXPECT_EQ(TypingSoundPlayer::shared().outputVolume(), 0.6f);
}

// Whatever the store holds, construction starts with smooth. "Smooth" is not a valid spelling,
// while the other three name renderers that can be chosen during a run.
TEST(AppSettings, TheStoredRendererLastsOneRun) {
  for (const char* stored : {"pdf", "native", "displayList", "Smooth"}) {
    SCOPED_TRACE(stored);
    DefaultsStore store;
    store.set(QStringLiteral("settings.previewBackend"), QLatin1String(stored));
    AppSettings settings(store);
    EXPECT_EQ(settings.previewBackend(), PreviewBackend::smooth);
    // The store is overwritten as well, so the earlier choice is gone and not merely ignored.
    EXPECT_EQ(store.string(QStringLiteral("settings.previewBackend")), QStringLiteral("smooth"));
  }
}

// Nothing is converted or trimmed on reading: "14" is no number, " en" is no language and a bool
// is no volume. The values are picked so that a lenient reader would be caught: "false" for
// spellChecking would give false where the default is true, and true as a volume could pass for
// 1.0 instead of 0.6.
TEST(AppSettings, StoredValuesOfTheWrongTypeOrSpellingGiveTheDefaults) {
  DefaultsStore store;
  store.set(QStringLiteral("settings.editorFontSize"), QStringLiteral("14"));
  store.set(QStringLiteral("settings.vimMode"), QStringLiteral("true"));
  store.set(QStringLiteral("settings.spellChecking"), QStringLiteral("false"));
  store.set(QStringLiteral("settings.appLanguage"), QStringLiteral(" en"));
  store.set(QStringLiteral("settings.runelVersion"), QStringLiteral("V0_12"));
  store.set(QStringLiteral("settings.bracketMatchingMode"), QStringLiteral("aftertyping"));
  store.set(QStringLiteral("settings.typingSoundVolume"), true);
  store.set(QStringLiteral("editorThemeID"), 3);
  AppSettings settings(store);
  EXPECT_EQ(settings.editorFontSize(), 13.0);
  EXPECT_FALSE(settings.vimMode());
  EXPECT_TRUE(settings.spellChecking());
  EXPECT_EQ(settings.appLanguage(), AppSettings::AppLanguage::system);
  EXPECT_EQ(settings.runelVersion(), RunelVersion::latest);
  EXPECT_EQ(settings.bracketMatchingMode(), BracketMatchingMode::immediate);
  EXPECT_EQ(settings.typingSoundVolume(), 0.6);
  EXPECT_EQ(settings.editorThemeID(), QStringLiteral("runel-default"));
  // The parsers report an unknown spelling as nullopt and are case-sensitive. The default comes in
  // only when the settings are loaded.
  EXPECT_EQ(AppSettings::appLanguageFromRaw(u"EN"), std::nullopt);
  EXPECT_EQ(previewBackendFromRaw(u"Smooth"), std::nullopt);
}

TEST(AppSettings, StoredValuesAreRead) {
  DefaultsStore store;
  // A whole number is accepted for a floating-point setting and read as 14.0, unlike the string
  // "14" above.
  store.set(QStringLiteral("settings.editorFontSize"), 14);
  store.set(QStringLiteral("settings.vimMode"), true);
  store.set(QStringLiteral("settings.previewClickRipple"), false);
  store.set(QStringLiteral("settings.appLanguage"), QStringLiteral("fr"));
  store.set(QStringLiteral("settings.runelVersion"), QStringLiteral("v0_11"));
  store.set(QStringLiteral("settings.bracketMatchingMode"), QStringLiteral("afterTyping"));
  store.set(QStringLiteral("settings.typingSoundTheme"), QStringLiteral("retro"));
  store.set(QStringLiteral("settings.typingSoundVolume"), 0.25);
  AppSettings settings(store);
  EXPECT_EQ(settings.editorFontSize(), 14.0);
  EXPECT_TRUE(settings.vimMode());
  EXPECT_FALSE(settings.previewClickRipple());
  // Loading alone must switch the global flag and configure the shared player, with no setter
  // called.
  EXPECT_FALSE(previewClickRippleEnabled);
  EXPECT_EQ(settings.appLanguage(), AppSettings::AppLanguage::fr);
  EXPECT_EQ(settings.runelVersion(), RunelVersion::v0_11);
  EXPECT_EQ(settings.bracketMatchingMode(), BracketMatchingMode::afterTyping);
  EXPECT_EQ(TypingSoundPlayer::shared().theme(), TypingSoundPlayer::Theme::retro);
  EXPECT_EQ(TypingSoundPlayer::shared().outputVolume(), 0.25f);

  // The setter updates the same global. It also leaves the flag true for whatever runs afterwards.
  settings.setPreviewClickRipple(true);
  EXPECT_TRUE(previewClickRippleEnabled);
}

// Setters don't compare with the old value: assigning the current one still emits the signal once
// and writes once.
TEST(AppSettings, EveryAssignmentNotifiesAndStores) {
  DefaultsStore store;
  AppSettings settings(store);
  int notified = 0;
  QObject::connect(&settings, &AppSettings::vimModeChanged, [&] { ++notified; });
  // The count is taken after construction, which has already written the renderer, so the
  // difference belongs to the setter alone.
  quint64 before = store.changeCount();
  settings.setVimMode(false);  // the value it already has
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(store.changeCount(), before + 1);
  EXPECT_EQ(store.object(QStringLiteral("settings.vimMode")), QVariant(false));

  settings.setRunelVersion(RunelVersion::v0_13);
  EXPECT_EQ(store.string(QStringLiteral("settings.runelVersion")), QStringLiteral("v0_13"));
  // The int argument must reach the store as a double, so the stored type doesn't depend on how
  // the caller wrote the number.
  settings.setEditorFontSize(15);
  EXPECT_EQ(store.object(QStringLiteral("settings.editorFontSize")).typeId(), QMetaType::Double);
}

// Choosing de writes two keys, the setting and a one-element AppleLanguages list. Going back to
// system stores "system" in the first but removes the second, since a list naming "system" would
// name no language.
TEST(AppSettings, TheLanguageAlsoSetsTheLanguageList) {
  DefaultsStore store;
  AppSettings settings(store);
  settings.setAppLanguage(AppSettings::AppLanguage::de);
  EXPECT_EQ(store.string(QStringLiteral("settings.appLanguage")), QStringLiteral("de"));
  EXPECT_EQ(store.stringArray(QStringLiteral("AppleLanguages")), QStringList{QStringLiteral("de")});
  settings.setAppLanguage(AppSettings::AppLanguage::system);
  EXPECT_EQ(store.string(QStringLiteral("settings.appLanguage")), QStringLiteral("system"));
  EXPECT_FALSE(store.contains(QStringLiteral("AppleLanguages")));
}

// The chosen renderer and the effective one are separate. With v0_12, smooth and displayList both
// turn into native, while pdf and native stay as chosen; with latest the choice stands.
TEST(AppSettings, AnOlderCompilerFallsBackToTheNativeRenderer) {
  DefaultsStore store;
  AppSettings settings(store);
  const struct {
    RunelVersion version;
    PreviewBackend chosen, effective;
  } cases[] = {
      {RunelVersion::v0_12, PreviewBackend::smooth, PreviewBackend::native},
      {RunelVersion::v0_12, PreviewBackend::displayList, PreviewBackend::native},
      {RunelVersion::v0_12, PreviewBackend::pdf, PreviewBackend::pdf},
      {RunelVersion::v0_12, PreviewBackend::native, PreviewBackend::native},
      {RunelVersion::latest, PreviewBackend::displayList, PreviewBackend::displayList},
      {RunelVersion::latest, PreviewBackend::smooth, PreviewBackend::smooth},
  };
  // One settings object serves the whole table, so each row sets both the version and the renderer
  // and depends on no earlier row.
  for (const auto& c : cases) {
    settings.setRunelVersion(c.version);
    settings.setPreviewBackend(c.chosen);
    EXPECT_EQ(settings.effectivePreviewBackend(), c.effective) << rawValue(c.chosen).toStdString();
  }
}

TEST(RunelVersion, NumbersAndTexts) {
  ASSERT_EQ(allRunelVersions().size(), 5u);
  // A version's number is its index in allRunelVersions(), so reordering that list would renumber
  // the compilers. The raw text must also lead back to the same version, because it is what the
  // store keeps.
  for (std::size_t i = 0; i < allRunelVersions().size(); ++i) {
    RunelVersion version = allRunelVersions()[i];
    EXPECT_EQ(compilerVersionNumber(version), i);
    EXPECT_EQ(runelVersionFromRaw(rawValue(version)), version);
  }
  // Labels are for display and differ from the raw texts: v0_11 is stored as "v0_11" but shown as
  // "0.11.1".
  EXPECT_EQ(label(RunelVersion::latest), QStringLiteral("Latest (0.15)"));
  EXPECT_EQ(label(RunelVersion::v0_11), QStringLiteral("0.11.1"));
  EXPECT_EQ(detail(RunelVersion::v0_13), detail(RunelVersion::v0_14));
  EXPECT_NE(detail(RunelVersion::v0_11), detail(RunelVersion::v0_14));
}

}  // namespace app_settings_test
