/*
 * Loads the user's preferences from a DefaultsStore into plain fields, then keeps fields,
 * observers and store in step as they change. Construction reads the keys with a fallback for a
 * missing or mistyped value, then passes the loaded ripple, volume and theme on to the
 * previewClickRippleEnabled global and the shared TypingSoundPlayer. Later changes go through
 * setters built on one macro, which sets the field, emits two signals and writes the key. Enum
 * values are stored as text, so they pass through a raw-name conversion in both directions.
 */
#include "core/settings/app_settings.h"

#include <QCoreApplication>
#include <QVariantList>

#include "core/editor/services/editor_theme.h"
#include "core/settings/defaults_store.h"
#include "core/settings/raw_values.h"

// Assigned by the constructor and by setPreviewClickRipple(). Any new path that changes
// previewClickRipple_ must assign it too, or the page views act on a stale value.
bool previewClickRippleEnabled = false;

namespace {

namespace keys {
// These names are the keys of the user's saved settings. Renaming one leaves the old value
// unreachable, and the reader then gives its default. That is also why this key must stay without
// the "settings." prefix.
const QString editorThemeID = QStringLiteral("editorThemeID");
const QString editorFontSize = QStringLiteral("settings.editorFontSize");
const QString editorFontName = QStringLiteral("settings.editorFontName");
const QString spellChecking = QStringLiteral("settings.spellChecking");
const QString vimMode = QStringLiteral("settings.vimMode");
const QString roundedSelection = QStringLiteral("settings.roundedSelection");
const QString showLineNumbers = QStringLiteral("settings.showLineNumbers");
const QString previewSyncOnCaretMove = QStringLiteral("settings.previewSyncOnCaretMove");
const QString animatedCaret = QStringLiteral("settings.animatedCaret");
const QString showWordCount = QStringLiteral("settings.showWordCount");
const QString bracketMatchingMode = QStringLiteral("settings.bracketMatchingMode");
const QString previewBackend = QStringLiteral("settings.previewBackend");
const QString previewClickRipple = QStringLiteral("settings.previewClickRipple");
const QString ignoreImportWarnings = QStringLiteral("settings.ignoreImportWarnings");
const QString runelVersion = QStringLiteral("settings.runelVersion");
const QString typingSoundTheme = QStringLiteral("settings.typingSoundTheme");
const QString typingSoundVolume = QStringLiteral("settings.typingSoundVolume");
const QString appLanguage = QStringLiteral("settings.appLanguage");
// Written by setAppLanguage() but not read by the constructor, which takes the language from
// settings.appLanguage.
const QString appleLanguages = QStringLiteral("AppleLanguages");
}  // namespace keys

// The two arrays run in parallel, in the order the enum is declared, because rawValue() uses the
// enum's number as an index into the names. afterTyping is 1 and so gives the name at index 1. A
// new mode needs the same position in the enum and in both arrays.
constexpr BracketMatchingMode bracket_modes[] = {BracketMatchingMode::immediate, BracketMatchingMode::afterTyping};
constexpr const char* bracket_mode_names[] = {"immediate", "afterTyping"};

using Language = AppSettings::AppLanguage;
// The same rule as for bracket_modes: de is number 3 and gives language_names[3], "de". This is
// also the order allAppLanguages() hands out, with system first.
constexpr Language languages[] = {Language::system, Language::en, Language::fr, Language::de,
                                  Language::it,     Language::es, Language::pt, Language::nl};
constexpr const char* language_names[] = {"system", "en", "fr", "de", "it", "es", "pt", "nl"};

// A stored empty string is returned as it is; the fallback serves an absent key or a value of
// another type.
QString readString(const DefaultsStore& store, const QString& key, const char* fallback) {
  return store.string(key).value_or(QLatin1String(fallback));
}

// Only a stored Boolean counts: a text such as "true" gives the default.
bool readBool(const DefaultsStore& store, const QString& key, bool fallback) {
  QVariant value = store.object(key);
  return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

// Any stored number counts; a text such as "14" gives the default.
double readDouble(const DefaultsStore& store, const QString& key, double fallback) {
  QVariant value = store.object(key);
  // The store turns whole numbers into LongLong and fractional ones into Double before keeping
  // them, so two cases are enough. A stored 14 gives 14.0.
  switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double: return value.toDouble();
    default: return fallback;
  }
}

// Falls back in two cases: the key holds no text, or fromRaw does not know the text. An unknown
// text is not corrected in the store; it stays there until a setter overwrites it.
template <class E>
E readEnum(const DefaultsStore& store, const QString& key, std::optional<E> (*fromRaw)(QStringView), E fallback) {
  auto raw = store.string(key);
  if (!raw) return fallback;
  return fromRaw(*raw).value_or(fallback);
}

}  // namespace

// Code inside AppSettings must call this as ::rawValue, because the class's own static
// rawValue(AppLanguage) hides it there.
QString rawValue(BracketMatchingMode mode) { return QLatin1String(bracket_mode_names[int(mode)]); }

std::optional<BracketMatchingMode> bracketMatchingModeFromRaw(QStringView raw) {
  return raw_values::find(raw, bracket_modes, bracket_mode_names);
}

// Fields are assigned directly, not through the setters, so loading emits no signal and writes
// nothing except the renderer key. Fallbacks are not stored: a key the user never set stays
// absent, and a default changed here reaches that user.
AppSettings::AppSettings(DefaultsStore& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
  editorThemeID_ = readString(defaults, keys::editorThemeID, "runel-default");
  editorFontName_ = readString(defaults, keys::editorFontName, "System Monospaced");
  editorFontSize_ = readDouble(defaults, keys::editorFontSize, 13);
  spellChecking_ = readBool(defaults, keys::spellChecking, true);
  vimMode_ = readBool(defaults, keys::vimMode, false);
  roundedSelection_ = readBool(defaults, keys::roundedSelection, true);
  showLineNumbers_ = readBool(defaults, keys::showLineNumbers, true);
  previewSyncOnCaretMove_ = readBool(defaults, keys::previewSyncOnCaretMove, false);
  animatedCaret_ = readBool(defaults, keys::animatedCaret, true);
  showWordCount_ = readBool(defaults, keys::showWordCount, true);
  previewClickRipple_ = readBool(defaults, keys::previewClickRipple, true);
  ignoreImportWarnings_ = readBool(defaults, keys::ignoreImportWarnings, true);
  typingSoundVolume_ = readDouble(defaults, keys::typingSoundVolume, 0.6);
  bracketMatchingMode_ = readEnum(defaults, keys::bracketMatchingMode, &bracketMatchingModeFromRaw,
                                  BracketMatchingMode::immediate);
  runelVersion_ = readEnum(defaults, keys::runelVersion, &runelVersionFromRaw, RunelVersion::latest);
  typingSoundTheme_ =
      readEnum(defaults, keys::typingSoundTheme, &typingSoundThemeFromRaw, TypingSoundPlayer::Theme::off);
  appLanguage_ = readEnum(defaults, keys::appLanguage, &AppSettings::appLanguageFromRaw, AppLanguage::system);
  // A renderer picked on the developer page is for this run only.
  previewBackend_ = PreviewBackend::smooth;
  // Makes the stored key agree with the field. Creating a record therefore counts as a change in
  // the store and, for a store with a file, rewrites that file.
  defaults.set(keys::previewBackend, ::rawValue(previewBackend_));

  // These lines forward loaded fields, so they must follow the reads. Without them the global
  // would stay false, and the player would not receive the stored volume and theme until a setter
  // ran.
  previewClickRippleEnabled = previewClickRipple_;
  TypingSoundPlayer::shared().setOutputVolume(float(typingSoundVolume_));
  TypingSoundPlayer::shared().setTheme(typingSoundTheme_);
}

AppSettings& AppSettings::shared() {
  // Deliberately not deleted, so references handed out stay valid while the process exits. The
  // standard store lives just as long, which keeps defaults_ valid.
  static AppSettings* settings = new AppSettings(DefaultsStore::standard());
  return *settings;
}

// Expects the setter's parameter to be called `value`. The field changes before the signals, so a
// directly connected slot reads the new value from the getter, but the store still holds the old
// one until the last line. It expands to several statements, so it must not be the body of an
// unbraced `if`.
#define VOREL_SETTER(Name, member, key, stored)     \
  member = value;                                   \
  Q_EMIT Name##Changed();                           \
  Q_EMIT changed();                                 \
  defaults_.set(keys::key, stored)

void AppSettings::setEditorThemeID(const QString& value) { VOREL_SETTER(editorThemeID, editorThemeID_, editorThemeID, value); }
void AppSettings::setEditorFontSize(double value) { VOREL_SETTER(editorFontSize, editorFontSize_, editorFontSize, value); }
void AppSettings::setEditorFontName(const QString& value) { VOREL_SETTER(editorFontName, editorFontName_, editorFontName, value); }
void AppSettings::setSpellChecking(bool value) { VOREL_SETTER(spellChecking, spellChecking_, spellChecking, value); }
void AppSettings::setVimMode(bool value) { VOREL_SETTER(vimMode, vimMode_, vimMode, value); }
void AppSettings::setRoundedSelection(bool value) { VOREL_SETTER(roundedSelection, roundedSelection_, roundedSelection, value); }
void AppSettings::setShowLineNumbers(bool value) { VOREL_SETTER(showLineNumbers, showLineNumbers_, showLineNumbers, value); }
void AppSettings::setPreviewSyncOnCaretMove(bool value) {
  VOREL_SETTER(previewSyncOnCaretMove, previewSyncOnCaretMove_, previewSyncOnCaretMove, value);
}
void AppSettings::setAnimatedCaret(bool value) { VOREL_SETTER(animatedCaret, animatedCaret_, animatedCaret, value); }
void AppSettings::setShowWordCount(bool value) { VOREL_SETTER(showWordCount, showWordCount_, showWordCount, value); }
void AppSettings::setBracketMatchingMode(BracketMatchingMode value) {
  VOREL_SETTER(bracketMatchingMode, bracketMatchingMode_, bracketMatchingMode, ::rawValue(value));
}
void AppSettings::setPreviewBackend(PreviewBackend value) {
  VOREL_SETTER(previewBackend, previewBackend_, previewBackend, ::rawValue(value));
}
void AppSettings::setIgnoreImportWarnings(bool value) {
  VOREL_SETTER(ignoreImportWarnings, ignoreImportWarnings_, ignoreImportWarnings, value);
}
void AppSettings::setRunelVersion(RunelVersion value) {
  VOREL_SETTER(runelVersion, runelVersion_, runelVersion, ::rawValue(value));
}
void AppSettings::setTypingSoundVolume(double value) {
  VOREL_SETTER(typingSoundVolume, typingSoundVolume_, typingSoundVolume, value);
  // Runs after the signals, so a slot called directly from them still finds the player at its old
  // volume. The theme setter below follows the same order.
  TypingSoundPlayer::shared().setOutputVolume(float(value));
}
void AppSettings::setTypingSoundTheme(TypingSoundPlayer::Theme value) {
  VOREL_SETTER(typingSoundTheme, typingSoundTheme_, typingSoundTheme, ::rawValue(value));
  TypingSoundPlayer::shared().setTheme(value);
}
void AppSettings::setPreviewClickRipple(bool value) {
  VOREL_SETTER(previewClickRipple, previewClickRipple_, previewClickRipple, value);
  previewClickRippleEnabled = value;
}
void AppSettings::setAppLanguage(AppLanguage value) {
  VOREL_SETTER(appLanguage, appLanguage_, appLanguage, rawValue(value));
  // Choosing de stores "de" under settings.appLanguage and ["de"] under AppleLanguages. For system
  // the list is removed instead of holding the word "system", which is no language code. Either
  // way the store sees two changes.
  if (value == AppLanguage::system) defaults_.remove(keys::appleLanguages);
  else defaults_.set(keys::appleLanguages, QVariantList{rawValue(value)});
}

#undef VOREL_SETTER

// Resolved anew on each call, so the result follows editorThemeID_ without a cache to refresh.
const EditorTheme& AppSettings::editorTheme() const { return EditorTheme::resolve(editorThemeID_); }

PreviewBackend AppSettings::effectivePreviewBackend() const {
  // With an older version chosen, smooth gives native; back on latest, the same stored choice
  // gives smooth again. Choices other than these two pass through whatever the version.
  if (runelVersion_ != RunelVersion::latest &&
      (previewBackend_ == PreviewBackend::displayList || previewBackend_ == PreviewBackend::smooth)) {
    return PreviewBackend::native;
  }
  return previewBackend_;
}

QString AppSettings::rawValue(AppLanguage language) { return QLatin1String(language_names[int(language)]); }

std::optional<AppSettings::AppLanguage> AppSettings::appLanguageFromRaw(QStringView raw) {
  return raw_values::find(raw, languages, language_names);
}

// The span views a constant array of static lifetime, so callers may keep it.
std::span<const AppSettings::AppLanguage> AppSettings::allAppLanguages() { return languages; }

// The switch has no default, so a compiler can warn when a new language lacks a name. The empty
// string at the end serves a number outside the enum.
QString AppSettings::displayName(AppLanguage language) {
  switch (language) {
    case AppLanguage::system: return QCoreApplication::translate("AppSettings", "System");
    case AppLanguage::en: return QStringLiteral("English");
    case AppLanguage::fr: return QStringLiteral("Français");
    case AppLanguage::de: return QStringLiteral("Deutsch");
    case AppLanguage::it: return QStringLiteral("Italiano");
    case AppLanguage::es: return QStringLiteral("Español");
    case AppLanguage::pt: return QStringLiteral("Português");
    case AppLanguage::nl: return QStringLiteral("Nederlands");
  }
  return {};
}
