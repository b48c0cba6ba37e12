// AppSettings: the record of the user's preferences, one property per key of a DefaultsStore.
//
// Every key is read once, when the record is made; every assignment notifies (also when the value
// is unchanged) and then writes its key at once. The chosen renderer lasts one run: creation sets
// it back to `smooth` and stores that. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <span>

#include "core/editor/services/typing_sound_player.h"
#include "core/settings/preview_backend.h"
#include "core/settings/runel_version.h"

class DefaultsStore;
struct EditorTheme;

enum class BracketMatchingMode { immediate, afterTyping };

QString rawValue(BracketMatchingMode mode);
std::optional<BracketMatchingMode> bracketMatchingModeFromRaw(QStringView raw);

// Mirrors AppSettings::previewClickRipple for the page views, which read it on every click without
// observing the record. False until the record exists. Main thread only.
extern bool previewClickRippleEnabled;

class AppSettings : public QObject {
  Q_OBJECT

public:
  enum class AppLanguage { system, en, fr, de, it, es, pt, nl };

  // Reads every key of `defaults`, which must outlive the record.
  explicit AppSettings(DefaultsStore& defaults, QObject* parent = nullptr);

  // The process's record over DefaultsStore::standard(), made on first use and never released.
  static AppSettings& shared();

  DefaultsStore& defaults() const { return defaults_; }

  QString editorThemeID() const { return editorThemeID_; }
  double editorFontSize() const { return editorFontSize_; }
  QString editorFontName() const { return editorFontName_; }
  bool spellChecking() const { return spellChecking_; }
  bool vimMode() const { return vimMode_; }
  bool roundedSelection() const { return roundedSelection_; }
  bool showLineNumbers() const { return showLineNumbers_; }
  bool previewSyncOnCaretMove() const { return previewSyncOnCaretMove_; }
  bool animatedCaret() const { return animatedCaret_; }
  bool showWordCount() const { return showWordCount_; }
  BracketMatchingMode bracketMatchingMode() const { return bracketMatchingMode_; }
  PreviewBackend previewBackend() const { return previewBackend_; }
  bool previewClickRipple() const { return previewClickRipple_; }
  bool ignoreImportWarnings() const { return ignoreImportWarnings_; }
  RunelVersion runelVersion() const { return runelVersion_; }
  TypingSoundPlayer::Theme typingSoundTheme() const { return typingSoundTheme_; }
  double typingSoundVolume() const { return typingSoundVolume_; }
  AppLanguage appLanguage() const { return appLanguage_; }

  // The built-in theme of editorThemeID, else "xcode-default"; the id itself stays as stored.
  const EditorTheme& editorTheme() const;

  void setEditorThemeID(const QString& value);
  void setEditorFontSize(double value);
  void setEditorFontName(const QString& value);
  void setSpellChecking(bool value);
  void setVimMode(bool value);
  void setRoundedSelection(bool value);
  void setShowLineNumbers(bool value);
  void setPreviewSyncOnCaretMove(bool value);
  void setAnimatedCaret(bool value);
  void setShowWordCount(bool value);
  void setBracketMatchingMode(BracketMatchingMode value);
  void setPreviewBackend(PreviewBackend value);
  void setPreviewClickRipple(bool value);
  void setIgnoreImportWarnings(bool value);
  void setRunelVersion(RunelVersion value);
  void setTypingSoundTheme(TypingSoundPlayer::Theme value);
  void setTypingSoundVolume(double value);
  // Also writes the language list the next start reads: "AppleLanguages" holds the one language,
  // or is removed for `system`.
  void setAppLanguage(AppLanguage value);

  // The renderer really used: the display-list renderers need the built-in compiler, so with an
  // older one they fall back to `native` while previewBackend keeps the choice.
  PreviewBackend effectivePreviewBackend() const;

  static QString rawValue(AppLanguage language);
  static std::optional<AppLanguage> appLanguageFromRaw(QStringView raw);
  static std::span<const AppLanguage> allAppLanguages();
  // The language's own name ("Deutsch"); "System" is translated.
  static QString displayName(AppLanguage language);

Q_SIGNALS:
  // After any property's assignment, following the property's own signal.
  void changed();
  void editorThemeIDChanged();
  void editorFontSizeChanged();
  void editorFontNameChanged();
  void spellCheckingChanged();
  void vimModeChanged();
  void roundedSelectionChanged();
  void showLineNumbersChanged();
  void previewSyncOnCaretMoveChanged();
  void animatedCaretChanged();
  void showWordCountChanged();
  void bracketMatchingModeChanged();
  void previewBackendChanged();
  void previewClickRippleChanged();
  void ignoreImportWarningsChanged();
  void runelVersionChanged();
  void typingSoundThemeChanged();
  void typingSoundVolumeChanged();
  void appLanguageChanged();

private:
  DefaultsStore& defaults_;
  QString editorThemeID_;
  double editorFontSize_;
  QString editorFontName_;
  bool spellChecking_;
  bool vimMode_;
  bool roundedSelection_;
  bool showLineNumbers_;
  bool previewSyncOnCaretMove_;
  bool animatedCaret_;
  bool showWordCount_;
  BracketMatchingMode bracketMatchingMode_;
  PreviewBackend previewBackend_;
  bool previewClickRipple_;
  bool ignoreImportWarnings_;
  RunelVersion runelVersion_;
  TypingSoundPlayer::Theme typingSoundTheme_;
  double typingSoundVolume_;
  AppLanguage appLanguage_;
};
