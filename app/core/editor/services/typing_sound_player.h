// TypingSoundPlayer: the player of the editor's typing sounds. This is a stand-in that only keeps
// the chosen theme and volume until the sounds themselves exist. Main thread only.
#pragma once

#include <QString>
#include <optional>
#include <span>

class TypingSoundPlayer {
public:
  enum class Theme { off, soft, normal, creamy, retro, typewriter };
  // The clip a key plays.
  enum class Sound { key, space, returnKey, backspace };

  static TypingSoundPlayer& shared();

  void setTheme(Theme theme) { theme_ = theme; }
  Theme theme() const { return theme_; }
  // The output gain, 0 to 1; not clamped.
  void setOutputVolume(float volume) { volume_ = volume; }
  float outputVolume() const { return volume_; }
  // Plays the clip of `sound` in the chosen theme; silent until the clips exist.
  void play(Sound sound) { (void)sound; }

private:
  Theme theme_ = Theme::off;
  float volume_ = 1;
};

QString rawValue(TypingSoundPlayer::Theme theme);
// Exact, case-sensitive match of a raw value.
std::optional<TypingSoundPlayer::Theme> typingSoundThemeFromRaw(QStringView raw);
std::span<const TypingSoundPlayer::Theme> allTypingSoundThemes();
