/*
 * Turns key presses into voices of a mixer. setTheme does the loading: it reads, decodes and
 * prepares the clips through loadClip and keeps them in shared pointers, so play only picks one
 * and schedules it. A space, Return or Backspace clip that cannot be loaded stays null and play
 * uses a key clip instead, while a theme without a usable key clip turns itself off. The output is
 * made and started by play, not by setTheme, so choosing a theme never calls the output factory.
 * Each press that finds the output running restarts the idle timer, which later suspends it.
 */
#include "core/editor/services/typing_sound_player.h"

#include <QCoreApplication>
#include <QFile>
#include <random>

#include "core/settings/raw_values.h"
#include "core/shell/timer_source.h"

namespace {
// Same order as the enum and as theme_names: rawValue indexes the names by the enum's number, and
// typingSoundThemeFromRaw pairs the two arrays by position.
constexpr TypingSoundPlayer::Theme themes[] = {
    TypingSoundPlayer::Theme::off,   TypingSoundPlayer::Theme::soft,  TypingSoundPlayer::Theme::normal,
    TypingSoundPlayer::Theme::creamy, TypingSoundPlayer::Theme::retro, TypingSoundPlayer::Theme::typewriter};
constexpr const char* theme_names[] = {"off", "soft", "normal", "creamy", "retro", "typewriter"};
// setTheme loads the first five by index as the interchangeable key clips, so they must stay in
// front.
constexpr const char* clip_names[] = {"key0", "key1", "key2", "key3", "key4", "space", "return", "backspace", "bell"};

constexpr double kKeyLimit = 0.22;
constexpr double kReturnLimit = 0.3;
// play's turn counter wraps before this voice, so a key sound never cuts off a ringing bell.
constexpr int kBellVoice = SoundMixer::voiceCount - 1;

std::optional<QByteArray> resourceClip(const QString& name) {
  QFile file(QStringLiteral(":/sounds/") + name + QStringLiteral(".wav"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The mixer's form: one channel at its rate; other rates are no clip.
std::optional<PcmClip> asMixerClip(PcmClip clip) {
  // Nothing is resampled here; a clip at another rate is dropped and counts as missing.
  if (clip.sampleRate != SoundMixer::sampleRate) return std::nullopt;
  if (clip.channels == 1) return clip;
  PcmClip mono{clip.sampleRate, 1, {}};
  mono.samples.resize(size_t(clip.frames()));
  for (qsizetype f = 0; f < clip.frames(); ++f) {
    // Samples are interleaved by frame, and the mean keeps the sum in range: 0.5 left and -0.1
    // right give 0.2.
    float sum = 0;
    for (int c = 0; c < clip.channels; ++c) sum += clip.samples[size_t(f * clip.channels + c)];
    mono.samples[size_t(f)] = sum / float(clip.channels);
  }
  return mono;
}

}  // namespace

TypingSoundPlayer& TypingSoundPlayer::shared() {
  static TypingSoundPlayer* player = new TypingSoundPlayer;
  return *player;
}

TypingSoundPlayer::TypingSoundPlayer() : clipSource_(resourceClip) {
  // The engine sits behind a pointer so that the lambda, whose call operator is const, can advance
  // it; copies of the function continue one sequence.
  random_ = [engine = std::make_shared<std::mt19937>(std::random_device{}())]() {
    return std::uniform_real_distribution<double>(0, 1)(*engine);
  };
}

TypingSoundPlayer::~TypingSoundPlayer() = default;

void TypingSoundPlayer::setOutputFactory(std::function<std::unique_ptr<SoundOutput>()> factory) {
  if (output_) output_->stop();
  output_.reset();
  outputFactory_ = std::move(factory);
}

void TypingSoundPlayer::setClipSource(std::function<std::optional<QByteArray>(const QString&)> source) {
  // Used from the next theme load on; clips already loaded stay as they are.
  clipSource_ = std::move(source);
}

void TypingSoundPlayer::setRandom(std::function<double()> random) { random_ = std::move(random); }

void TypingSoundPlayer::setOutputVolume(float volume) {
  // Kept even without an output, because play hands it to the one it makes later.
  volume_ = volume;
  if (output_) output_->setVolume(volume);
}

// Null on every failure: no source, no bytes, unreadable WAV data or another sample rate. The name
// is built from theme_, so setTheme must set that before it loads.
std::shared_ptr<const PcmClip> TypingSoundPlayer::loadClip(const QString& name, std::optional<double> limit) const {
  std::optional<QByteArray> bytes = clipSource_ ? clipSource_(rawValue(theme_) + QLatin1Char('-') + name) : std::nullopt;
  if (!bytes) return nullptr;
  std::optional<PcmClip> clip = readWav(*bytes);
  if (!clip) return nullptr;
  std::optional<PcmClip> mono = asMixerClip(std::move(*clip));
  if (!mono) return nullptr;
  return std::make_shared<const PcmClip>(prepareClip(std::move(*mono), limit));
}

void TypingSoundPlayer::setTheme(Theme theme) {
  if (theme == theme_) return;
  theme_ = theme;
  idleTimer_.reset();
  mixer_.stopAll();
  // The output object is kept; play starts it again once it reports that it is not running.
  if (output_) output_->stop();
  generic_.clear();
  space_ = newline_ = backspace_ = bell_ = nullptr;
  nextVoice_ = 0;
  if (theme == Theme::off) return;
  // Key clips that fail are skipped, so generic_ may end up with fewer than five and play must use
  // its size.
  for (int i = 0; i < 5; ++i)
    if (std::shared_ptr<const PcmClip> clip = loadClip(QLatin1String(clip_names[i]), kKeyLimit)) generic_.push_back(clip);
  space_ = loadClip(QStringLiteral("space"), kKeyLimit);
  newline_ = loadClip(QStringLiteral("return"), kReturnLimit);
  backspace_ = loadClip(QStringLiteral("backspace"), kKeyLimit);
  bell_ = loadClip(QStringLiteral("bell"), std::nullopt);
  // theme() then reports off, and asking for the same theme again makes a new attempt instead of
  // returning early.
  if (generic_.empty() || generic_.front()->frames() == 0) {
    theme_ = Theme::off;
    generic_.clear();
    space_ = newline_ = backspace_ = bell_ = nullptr;
  }
}

int TypingSoundPlayer::drawIndex(int count) {
  // The cap matters when an installed source returns exactly 1: of five clips, 0.99 gives index 4,
  // and 1.0 would give 5.
  return std::min(count - 1, int(random_() * count));
}

void TypingSoundPlayer::play(Sound sound) {
  if (theme_ == Theme::off) return;
  std::shared_ptr<const PcmClip> clip;
  auto randomKey = [&]() -> std::shared_ptr<const PcmClip> {
    return generic_.empty() ? nullptr : generic_[size_t(drawIndex(int(generic_.size())))];
  };
  switch (sound) {
    case Sound::space: clip = space_ ? space_ : randomKey(); break;
    case Sound::returnKey: clip = newline_ ? newline_ : randomKey(); break;
    case Sound::backspace: clip = backspace_ ? backspace_ : randomKey(); break;
    case Sound::key:
      if (generic_.size() == 1) {
        clip = generic_.front();
      } else if (!generic_.empty()) {
        int index = drawIndex(int(generic_.size()));
        // The same clip never plays twice in a row: with five clips, drawing 4 after 4 gives 0.
        // The initial -1 matches no index.
        if (index == lastGenericIndex_) index = (index + 1) % int(generic_.size());
        lastGenericIndex_ = index;
        clip = generic_[size_t(index)];
      }
      break;
  }
  if (!clip) return;
  if (!output_ && outputFactory_) {
    output_ = outputFactory_();
    if (output_) output_->setVolume(volume_);
  }
  // Started again for every press after a failure or a pause; a failure makes this press silent.
  if (!output_ || (!output_->isRunning() && !output_->start(mixer_))) return;
  restartIdleTimer();
  const int voice = nextVoice_;
  nextVoice_ = (nextVoice_ + 1) % (SoundMixer::voiceCount - 1);
  // A small random gain, from 0.85 up to 1, varies repeated keys; a draw of 0.5 gives 0.925.
  mixer_.schedule(voice, clip, float(0.85 + 0.15 * random_()));
  if (sound == Sound::returnKey && bell_) mixer_.schedule(kBellVoice, bell_, bellVolume);
}

void TypingSoundPlayer::restartIdleTimer() {
  // Assigning the new timer destroys the previous one, so the pause counts from the latest sound.
  idleTimer_ = TimerSource::current().singleShot(idlePauseMs, &context_, [this] {
    if (output_) output_->suspend();
  });
}

QString rawValue(TypingSoundPlayer::Theme theme) { return QLatin1String(theme_names[int(theme)]); }

std::optional<TypingSoundPlayer::Theme> typingSoundThemeFromRaw(QStringView raw) {
  return raw_values::find(raw, themes, theme_names);
}

std::span<const TypingSoundPlayer::Theme> allTypingSoundThemes() { return themes; }

QString title(TypingSoundPlayer::Theme theme) {
  switch (theme) {
    case TypingSoundPlayer::Theme::off: return QCoreApplication::translate("TypingSoundPlayer", "Off");
    case TypingSoundPlayer::Theme::soft: return QCoreApplication::translate("TypingSoundPlayer", "Soft");
    case TypingSoundPlayer::Theme::normal: return QCoreApplication::translate("TypingSoundPlayer", "Normal");
    case TypingSoundPlayer::Theme::creamy: return QCoreApplication::translate("TypingSoundPlayer", "Creamy");
    case TypingSoundPlayer::Theme::retro: return QCoreApplication::translate("TypingSoundPlayer", "Retro computer");
    case TypingSoundPlayer::Theme::typewriter: return QCoreApplication::translate("TypingSoundPlayer", "Typewriter");
  }
  return {};
}

std::span<const char* const> typingSoundClipNames() { return clip_names; }
