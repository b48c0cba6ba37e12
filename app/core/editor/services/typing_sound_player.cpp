#include "core/editor/services/typing_sound_player.h"

#include "core/settings/raw_values.h"

namespace {
constexpr TypingSoundPlayer::Theme themes[] = {
    TypingSoundPlayer::Theme::off,   TypingSoundPlayer::Theme::soft,  TypingSoundPlayer::Theme::normal,
    TypingSoundPlayer::Theme::creamy, TypingSoundPlayer::Theme::retro, TypingSoundPlayer::Theme::typewriter};
constexpr const char* theme_names[] = {"off", "soft", "normal", "creamy", "retro", "typewriter"};
}  // namespace

TypingSoundPlayer& TypingSoundPlayer::shared() {
  static TypingSoundPlayer* player = new TypingSoundPlayer;
  return *player;
}

QString rawValue(TypingSoundPlayer::Theme theme) { return QLatin1String(theme_names[int(theme)]); }

std::optional<TypingSoundPlayer::Theme> typingSoundThemeFromRaw(QStringView raw) {
  return raw_values::find(raw, themes, theme_names);
}

std::span<const TypingSoundPlayer::Theme> allTypingSoundThemes() { return themes; }
