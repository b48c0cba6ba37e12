/*
 * Sums the playing voices into one output buffer under a mutex, so that one thread can schedule
 * while another mixes. schedule() fills a voice; mix() advances it and lets go of its clip at the
 * end.
 */
#include "core/editor/services/sound/sound_mixer.h"

#include <QMutexLocker>
#include <algorithm>

void SoundMixer::schedule(int voice, std::shared_ptr<const PcmClip> clip, float volume) {
  if (voice < 0 || voice >= voiceCount) return;
  QMutexLocker hold(&lock_);
  // A clip still playing on this voice is cut off, and the new one starts at its first sample.
  voices_[size_t(voice)] = Voice{std::move(clip), 0, volume};
}

void SoundMixer::mix(float* out, qsizetype frames) {
  std::fill(out, out + frames, 0.0f);
  QMutexLocker hold(&lock_);
  for (Voice& voice : voices_) {
    if (!voice.clip) continue;
    const std::vector<float>& samples = voice.clip->samples;
    const qsizetype left = std::min<qsizetype>(frames, qsizetype(samples.size()) - voice.position);
    // One sample goes to each frame and the channel count is not consulted, so clips have to be
    // mono.
    for (qsizetype i = 0; i < left; ++i) out[i] += samples[size_t(voice.position + i)] * voice.volume;
    voice.position += left;
    if (voice.position >= qsizetype(samples.size())) voice.clip.reset();
  }
  // Voices add up freely, so three at 0.5 reach 1.5 and are held to 1 here.
  for (qsizetype i = 0; i < frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool SoundMixer::isPlaying(int voice) const {
  QMutexLocker hold(&lock_);
  return voice >= 0 && voice < voiceCount && voices_[size_t(voice)].clip != nullptr;
}

std::shared_ptr<const PcmClip> SoundMixer::clipOn(int voice) const {
  QMutexLocker hold(&lock_);
  return voice >= 0 && voice < voiceCount ? voices_[size_t(voice)].clip : nullptr;
}

float SoundMixer::volumeOn(int voice) const {
  QMutexLocker hold(&lock_);
  return voice >= 0 && voice < voiceCount ? voices_[size_t(voice)].volume : 0;
}

void SoundMixer::stopAll() {
  QMutexLocker hold(&lock_);
  for (Voice& voice : voices_) voice = Voice{};
}
