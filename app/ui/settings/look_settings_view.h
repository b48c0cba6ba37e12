// LookSettingsView: the Editor page: the editor's font and size, the theme from cards with a live
// sample, the editing switches, bracket closing and the typing sounds. Every control writes its
// setting at once and follows it; the page keeps no copy. Main thread.
#pragma once

#include <QList>
#include <QStringList>
#include <functional>

#include "ui/settings/settings_form.h"

class AppSettings;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class ThemeCard;
class ThemeSampleView;

class LookSettingsView : public SettingsForm {
  Q_OBJECT
public:
  // `playKey` plays one ordinary key sound; the shared typing-sound player's by default.
  explicit LookSettingsView(AppSettings& settings, QWidget* parent = nullptr);
  LookSettingsView(AppSettings& settings, std::function<void()> playKey, QWidget* parent = nullptr);

  // The installed monospaced families, built on first use and kept for the run.
  static const QStringList& monospacedFontFamilies();
  // The families of `candidates` that count as monospaced, sorted; what the list above is made of.
  static QStringList monospacedFamiliesOf(const QStringList& candidates);

  QComboBox* fontPicker() const { return font_; }
  QSlider* sizeSlider() const { return size_; }
  QLabel* sizeText() const { return sizeText_; }
  const QList<ThemeCard*>& themeCards() const { return cards_; }
  ThemeSampleView* sample() const { return sample_; }
  QCheckBox* animatedCaretToggle() const { return animatedCaret_; }
  QCheckBox* roundedSelectionToggle() const { return roundedSelection_; }
  QCheckBox* lineNumbersToggle() const { return lineNumbers_; }
  QCheckBox* wordCountToggle() const { return wordCount_; }
  QCheckBox* spellCheckingToggle() const { return spellChecking_; }
  QCheckBox* vimToggle() const { return vim_; }
  QComboBox* autoClosePicker() const { return autoClose_; }
  QComboBox* soundPicker() const { return sound_; }
  QWidget* volumeRow() const { return volumeRow_; }
  QSlider* volumeSlider() const { return volume_; }

  // The volume slider's steps between 0 and 1: fine enough to feel continuous.
  static constexpr int volumeSteps = 1000;

private:
  void refresh();
  void layOutCards();
  bool eventFilter(QObject* watched, QEvent* event) override;

  AppSettings& settings_;
  std::function<void()> playKey_;
  QComboBox* font_ = nullptr;
  QSlider* size_ = nullptr;
  QLabel* sizeText_ = nullptr;
  QWidget* cardGrid_ = nullptr;
  int cardColumns_ = 0;
  QList<ThemeCard*> cards_;
  ThemeSampleView* sample_ = nullptr;
  QCheckBox* animatedCaret_ = nullptr;
  QCheckBox* roundedSelection_ = nullptr;
  QCheckBox* lineNumbers_ = nullptr;
  QCheckBox* wordCount_ = nullptr;
  QCheckBox* spellChecking_ = nullptr;
  QCheckBox* vim_ = nullptr;
  QComboBox* autoClose_ = nullptr;
  QComboBox* sound_ = nullptr;
  QWidget* volumeRow_ = nullptr;
  QSlider* volume_ = nullptr;
};
