// PcmClip: a sound as float samples, channels interleaved, and the RIFF/WAVE reader that makes one.
// Any thread.
#pragma once

#include <QByteArrayView>
#include <optional>
#include <vector>

struct PcmClip {
  int sampleRate = 0;
  int channels = 0;
  std::vector<float> samples;  // frames × channels

  qsizetype frames() const { return channels > 0 ? qsizetype(samples.size()) / channels : 0; }
};

// 8-, 16-, 24- or 32-bit integer PCM or 32-bit float, 1 to 8 channels, 8 to 192 kHz. None for
// anything else, for a chunk that claims more bytes than the file holds, or beyond a minute.
std::optional<PcmClip> readWav(QByteArrayView bytes);

// Trimmed to 2 ms before the first sample above 5 % of the peak, cut at `limitSeconds` after that,
// brought to a peak of 0.5 and faded in over 1.5 ms and out over 25 ms. A silent or empty clip
// comes back as it was.
PcmClip prepareClip(PcmClip clip, std::optional<double> limitSeconds);
