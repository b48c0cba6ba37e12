// Bytes as a typing-sound clip: refused, or samples that fit the bytes they came from and stay within
// ±1, and a preparation of them that is never longer and peaks at most at 0.5.
#include <QByteArrayView>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/editor/services/sound/pcm_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  std::optional<PcmClip> clip = readWav(bytes);
  if (!clip) return 0;
  if (clip->channels < 1 || clip->samples.size() % size_t(clip->channels) != 0) std::abort();
  // At least one byte per sample (8-bit PCM) beside the 44 of the headers.
  if (clip->samples.size() > size) std::abort();
  for (float sample : clip->samples)
    if (!(std::abs(sample) <= 1.0f)) std::abort();
  const PcmClip prepared = prepareClip(*clip, 0.22);
  if (prepared.frames() > clip->frames() || prepared.channels != clip->channels) std::abort();
  for (float sample : prepared.samples)
    if (!(std::abs(sample) <= 0.5f + 1e-5f)) std::abort();
  return 0;
}
