// The typing sounds without a device: the WAV reader, clip preparation, the mixer, the player over
// a fake output and clip source, and the clips the build makes.
#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>
#include <cmath>

#include "core/editor/services/sound/pcm_clip.h"
#include "core/editor/services/sound/sound_mixer.h"
#include "core/editor/services/typing_sound_player.h"
#include "fake_timers.h"

namespace typing_sounds_test {

// A 16-bit mono WAV of `samples`.
QByteArray wav(const std::vector<float>& samples, int rate = 44100) {
  QByteArray data;
  for (float sample : samples) {
    char bytes[2];
    qToLittleEndian<qint16>(qint16(std::lround(sample * 32767)), bytes);
    data.append(bytes, 2);
  }
  auto u32 = [](quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
  };
  auto u16 = [](quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
  };
  const QByteArray format = u16(1) + u16(1) + u32(quint32(rate)) + u32(quint32(rate * 2)) + u16(2) + u16(16);
  const QByteArray body = QByteArray("WAVE") + "fmt " + u32(16) + format + "data" + u32(quint32(data.size())) + data;
  return QByteArray("RIFF") + u32(quint32(body.size())) + body;
}

TEST(TypingSoundClips, ReadAndPreparedOnce) {
  // 100 ms of silence, then a click of 10 ms at 0.8.
  std::vector<float> samples(4410, 0.0f);
  for (int i = 0; i < 441; ++i) samples.push_back(i % 2 ? 0.8f : -0.8f);
  for (int i = 0; i < 4410; ++i) samples.push_back(0.01f);
  std::optional<PcmClip> clip = readWav(wav(samples));
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->sampleRate, 44100);
  EXPECT_EQ(clip->frames(), qsizetype(samples.size()));
  const PcmClip prepared = prepareClip(*clip, 0.22);
  // 2 ms of pre-roll: from 88 frames before the click to the end, under the limit.
  EXPECT_EQ(prepared.frames(), qsizetype(samples.size()) - (4410 - 88));
  EXPECT_EQ(prepareClip(*clip, 0.05).frames(), qsizetype(0.05 * 44100));
  float peak = 0;
  qsizetype loudest = 0;
  for (qsizetype i = 0; i < prepared.frames(); ++i)
    if (std::abs(prepared.samples[size_t(i)]) > peak) {
      peak = std::abs(prepared.samples[size_t(i)]);
      loudest = i;
    }
  EXPECT_NEAR(peak, 0.5, 1e-3);
  EXPECT_GE(loudest, 88);
  EXPECT_LT(std::abs(prepared.samples[88]), 0.51f);
  EXPECT_NEAR(std::abs(prepared.samples[88]), 0.5, 1e-3);
  EXPECT_EQ(prepared.samples[0], 0.0f);  // faded in
  // Silent and empty clips come back as they were.
  const PcmClip silent{44100, 1, std::vector<float>(100, 0.0f)};
  EXPECT_EQ(prepareClip(silent, 0.22).samples, silent.samples);
  // Nearly silent too: a gain to 0.5 from 1e-40 would overflow to infinity.
  const PcmClip faint{44100, 1, std::vector<float>(100, 1e-40f)};
  EXPECT_EQ(prepareClip(faint, 0.22).samples, faint.samples);
  EXPECT_EQ(prepareClip(PcmClip{44100, 1, {}}, 0.22).frames(), 0);
}

TEST(TypingSoundClips, LyingOrForeignFilesAreNoClip) {
  const QByteArray good = wav({0.5f, -0.5f});
  ASSERT_TRUE(readWav(good));
  QByteArray lying = good;
  qToLittleEndian<quint32>(1u << 30, lying.data() + 40);  // the data chunk claims a gigabyte
  QByteArray noData = good.left(36);
  QByteArray mp3("ID3\x04\x00\x00\x00\x00\x00\x00", 10);
  QByteArray eightChannels = good;
  qToLittleEndian<quint16>(9, eightChannels.data() + 22);
  for (const QByteArray& bytes : {lying, noData, mp3, eightChannels, QByteArray()}) EXPECT_EQ(readWav(bytes), std::nullopt);
}

TEST(TypingSoundClips, TheMixerSumsVoicesAndInterrupts) {
  SoundMixer mixer;
  auto clip = std::make_shared<const PcmClip>(PcmClip{44100, 1, {0.25f, 0.25f, 0.25f}});
  mixer.schedule(0, clip, 1);
  mixer.schedule(1, clip, 0.5f);
  float out[4];
  mixer.mix(out, 2);
  EXPECT_EQ(out[0], 0.375f);
  // A new clip on a voice starts over, cutting off the rest.
  mixer.schedule(0, clip, 1);
  mixer.mix(out, 4);
  EXPECT_EQ(out[0], 0.375f);
  EXPECT_EQ(out[1], 0.25f);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_FALSE(mixer.isPlaying(0) || mixer.isPlaying(1));
}

struct FakeOutput final : SoundOutput {
  int* starts;
  bool running = false;
  bool fails = false;
  int suspends = 0;
  explicit FakeOutput(int* s) : starts(s) {}
  bool start(SoundMixer&) override {
    ++*starts;
    running = !fails;
    return running;
  }
  bool isRunning() const override { return running; }
  void suspend() override {
    running = false;
    ++suspends;
  }
  void stop() override { running = false; }
  void setVolume(float) override {}
};

// A player over clips made here: distinct key clips told apart by their first sample.
struct Player {
  vorel_test::FakeTimers timers;
  TypingSoundPlayer player;
  int starts = 0;
  FakeOutput* output = nullptr;
  QStringList asked;
  QStringList missing;
  double next = 0.3;

  Player() {
    player.setOutputFactory([this] {
      auto made = std::make_unique<FakeOutput>(&starts);
      output = made.get();
      return made;
    });
    player.setRandom([this] { return next; });
    player.setClipSource([this](const QString& name) -> std::optional<QByteArray> {
      asked << name;
      if (missing.contains(name.section(QLatin1Char('-'), 1))) return std::nullopt;
      const int digit = name.back().isDigit() ? name.back().digitValue() : 9;
      std::vector<float> samples(200, 0.0f);
      samples[0] = 0.1f * float(digit + 1);
      for (size_t i = 1; i < samples.size(); ++i) samples[i] = 0.05f;
      return wav(samples);
    });
  }
  std::shared_ptr<const PcmClip> on(int voice) const { return player.mixer().clipOn(voice); }
};

TEST(TypingSoundPlayer, KeySoundsAlternateAndReturnRingsTheBell) {
  Player p;
  p.player.setTheme(TypingSoundPlayer::Theme::soft);
  EXPECT_EQ(p.player.keyClipCount(), 5);
  EXPECT_EQ(p.asked.size(), 9);
  // The same random draw twice: the second press takes the next clip.
  p.player.play(TypingSoundPlayer::Sound::key);
  p.player.play(TypingSoundPlayer::Sound::key);
  ASSERT_TRUE(p.on(0) && p.on(1));
  EXPECT_NE(p.on(0), p.on(1));
  EXPECT_EQ(p.starts, 1);
  // Return: its clip on the next voice and the bell on the last, at 0.9.
  p.player.play(TypingSoundPlayer::Sound::returnKey);
  EXPECT_TRUE(p.on(2));
  EXPECT_TRUE(p.on(SoundMixer::voiceCount - 1));
  EXPECT_EQ(p.player.mixer().volumeOn(SoundMixer::voiceCount - 1), 0.9f);
  // Key volumes are drawn from 0.85 to 1.
  EXPECT_NEAR(p.player.mixer().volumeOn(0), 0.85 + 0.15 * 0.3, 1e-6);
  // The theme already loaded loads nothing again.
  p.asked.clear();
  p.player.setTheme(TypingSoundPlayer::Theme::soft);
  EXPECT_TRUE(p.asked.isEmpty());
  EXPECT_TRUE(p.on(0));
}

TEST(TypingSoundPlayer, MissingClipsAndDevicesAreSilentNotFatal) {
  {
    Player p;
    p.missing = {QStringLiteral("bell")};
    p.player.setTheme(TypingSoundPlayer::Theme::retro);
    p.player.play(TypingSoundPlayer::Sound::returnKey);
    EXPECT_TRUE(p.on(0));
    EXPECT_FALSE(p.on(SoundMixer::voiceCount - 1));
  }
  {
    Player p;
    p.player.setTheme(TypingSoundPlayer::Theme::off);
    p.player.play(TypingSoundPlayer::Sound::key);
    EXPECT_EQ(p.starts, 0);
    // No key clips at all: the theme becomes off.
    p.missing = {QStringLiteral("key0"), QStringLiteral("key1"), QStringLiteral("key2"), QStringLiteral("key3"),
                 QStringLiteral("key4")};
    p.player.setTheme(TypingSoundPlayer::Theme::normal);
    EXPECT_EQ(p.player.theme(), TypingSoundPlayer::Theme::off);
    p.player.play(TypingSoundPlayer::Sound::space);
    EXPECT_EQ(p.starts, 0);
  }
  {
    // A device that fails: that press is silent, the next tries again.
    Player p;
    p.player.setTheme(TypingSoundPlayer::Theme::creamy);
    p.player.play(TypingSoundPlayer::Sound::key);
    ASSERT_TRUE(p.output);
    p.output->fails = true;
    p.output->running = false;
    p.player.play(TypingSoundPlayer::Sound::key);
    EXPECT_EQ(p.starts, 2);
    p.output->fails = false;
    p.player.play(TypingSoundPlayer::Sound::key);
    EXPECT_EQ(p.starts, 3);
    EXPECT_TRUE(p.output->running);
  }
}

TEST(TypingSoundPlayer, AQuietOutputIsSuspendedAndWakesOnTheNextPress) {
  Player p;
  p.player.setTheme(TypingSoundPlayer::Theme::typewriter);
  p.player.play(TypingSoundPlayer::Sound::key);
  p.timers.advance(14999);
  EXPECT_EQ(p.output->suspends, 0);
  p.player.play(TypingSoundPlayer::Sound::backspace);
  p.timers.advance(14999);
  EXPECT_EQ(p.output->suspends, 0);
  p.timers.advance(1);
  EXPECT_EQ(p.output->suspends, 1);
  p.player.play(TypingSoundPlayer::Sound::key);
  EXPECT_EQ(p.starts, 2);
  EXPECT_TRUE(p.output->running);
}

TEST(TypingSoundPlayer, EveryThemeShipsNineAudibleClips) {
  for (TypingSoundPlayer::Theme theme : allTypingSoundThemes()) {
    if (theme == TypingSoundPlayer::Theme::off) continue;
    for (const char* name : typingSoundClipNames()) {
      const QString resource = QStringLiteral(":/sounds/") + rawValue(theme) + QLatin1Char('-') + QLatin1String(name) +
                               QStringLiteral(".wav");
      QFile file(resource);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << resource.toStdString();
      std::optional<PcmClip> clip = readWav(file.readAll());
      ASSERT_TRUE(clip) << resource.toStdString();
      EXPECT_EQ(clip->sampleRate, SoundMixer::sampleRate);
      EXPECT_EQ(clip->channels, 1);
      float peak = 0;
      for (float sample : clip->samples) peak = std::max(peak, std::abs(sample));
      EXPECT_GT(peak, 0.1f) << resource.toStdString();
      if (QLatin1String(name).startsWith(QLatin1String("key"))) {
        EXPECT_LT(double(clip->frames()) / clip->sampleRate, 0.3) << resource.toStdString();
      }
    }
  }
}

}  // namespace typing_sounds_test
