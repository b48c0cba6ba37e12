// TypingSoundPlayer: the editor's typing sounds. A theme's clips come from the app's resources
// (":/sounds/<theme>-<clip>.wav"), are trimmed, brought to one level and faded once when the theme
// loads, and play on nine voices of one mixer: eight take turns for key sounds, the last plays
// the bell after Return. The audio output is made on the first sound through a factory that the
// program installs (tests install fakes); without one, or when it fails to start, that key press is
// silent and the next tries again. 15 s after the last sound the output is suspended. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/editor/services/sound/sound_mixer.h"

// Where the mixed sound goes: the platform's audio sink, pulling from the mixer.
class SoundOutput {
public:
  virtual ~SoundOutput() = default;
  // Starts or resumes pulling from `mixer`; false when there is no device or it fails.
  virtual bool start(SoundMixer& mixer) = 0;
  virtual bool isRunning() const = 0;
  virtual void suspend() = 0;
  virtual void stop() = 0;
  virtual void setVolume(float volume) = 0;
};

class TypingSoundPlayer {
public:
  enum class Theme { off, soft, normal, creamy, retro, typewriter };
  // The clip a key plays.
  enum class Sound { key, space, returnKey, backspace };

  static constexpr int idlePauseMs = 15000;
  static constexpr float bellVolume = 0.9f;

  static TypingSoundPlayer& shared();
  TypingSoundPlayer();
  ~TypingSoundPlayer();

  void setTheme(Theme theme);
  Theme theme() const { return theme_; }
  // The output gain, 0 to 1; not clamped.
  void setOutputVolume(float volume);
  float outputVolume() const { return volume_; }
  void play(Sound sound);

  // The program's audio output; tests install fakes.
  void setOutputFactory(std::function<std::unique_ptr<SoundOutput>()> factory);
  // A clip's bytes by resource name ("soft-key0"); the resources by default.
  void setClipSource(std::function<std::optional<QByteArray>(const QString&)> source);
  // Uniform numbers in [0, 1); a seeded generator by default.
  void setRandom(std::function<double()> random);

  SoundMixer& mixer() { return mixer_; }
  const SoundMixer& mixer() const { return mixer_; }
  SoundOutput* output() const { return output_.get(); }
  int keyClipCount() const { return int(generic_.size()); }

private:
  std::shared_ptr<const PcmClip> loadClip(const QString& name, std::optional<double> limit) const;
  int drawIndex(int count);
  void restartIdleTimer();

  Theme theme_ = Theme::off;
  float volume_ = 1;
  SoundMixer mixer_;
  std::unique_ptr<SoundOutput> output_;
  std::function<std::unique_ptr<SoundOutput>()> outputFactory_;
  std::function<std::optional<QByteArray>(const QString&)> clipSource_;
  std::function<double()> random_;
  std::vector<std::shared_ptr<const PcmClip>> generic_;
  std::shared_ptr<const PcmClip> space_, newline_, backspace_, bell_;
  int nextVoice_ = 0;
  int lastGenericIndex_ = -1;
  // The idle timer's context: a timer never fires for a player that is gone.
  QObject context_;
  std::unique_ptr<QObject> idleTimer_;
};

QString rawValue(TypingSoundPlayer::Theme theme);
// Exact, case-sensitive match of a raw value.
std::optional<TypingSoundPlayer::Theme> typingSoundThemeFromRaw(QStringView raw);
std::span<const TypingSoundPlayer::Theme> allTypingSoundThemes();
// The theme's translated name for the settings ("Retro computer").
QString title(TypingSoundPlayer::Theme theme);
// The clip names of a theme, in load order: key0 … key4, space, return, backspace, bell.
std::span<const char* const> typingSoundClipNames();
