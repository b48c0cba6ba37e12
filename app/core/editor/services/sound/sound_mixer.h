// SoundMixer: the typing sounds' voices summed into one mono stream. Scheduling a clip on a voice
// cuts off what that voice still played; the audio thread pulls the mix. Any thread.
#pragma once

#include <QMutex>
#include <array>
#include <memory>

#include "core/editor/services/sound/pcm_clip.h"

class SoundMixer {
public:
  static constexpr int voiceCount = 9;
  static constexpr int sampleRate = 44100;

  // Starts `clip` (mono, at `sampleRate`) on `voice` at `volume`, in place of what it played.
  void schedule(int voice, std::shared_ptr<const PcmClip> clip, float volume);
  // Writes the next `frames` samples of the sum (silence where nothing sounds), clamped to ±1.
  void mix(float* out, qsizetype frames);
  bool isPlaying(int voice) const;
  // What `voice` plays now, and at what volume; null when silent.
  std::shared_ptr<const PcmClip> clipOn(int voice) const;
  float volumeOn(int voice) const;
  void stopAll();

private:
  struct Voice {
    std::shared_ptr<const PcmClip> clip;
    qsizetype position = 0;
    float volume = 1;
  };
  mutable QMutex lock_;
  std::array<Voice, voiceCount> voices_;
};
