/*
 * Decodes WAV bytes into interleaved floats and shapes a clip for playing. readWav() walks the
 * chunks, remembers the format and converts the first data chunk it meets. prepareClip() finds a
 * clip's peak and onset, then copies the wanted part with gain and fades. Neither keeps state
 * between calls.
 */
#include "core/editor/services/sound/pcm_clip.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr qsizetype kMaxFramesPerSecond = 192000;
constexpr qsizetype kMaxSeconds = 60;

quint16 u16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char* p) { return qFromLittleEndian<quint32>(p); }

// `p` must have bits / 8 readable bytes; the result lies from -1 to 1.
float sampleAt(const char* p, int bits, bool isFloat) {
  if (isFloat) {
    float value;
    std::memcpy(&value, p, 4);
    // NaN and infinity become silence, as one such sample would spoil the peak and the mix.
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
  }
  switch (bits) {
    // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives about 0.992.
    case 8: return (quint8(*p) - 128) / 128.0f;
    case 16: return qint16(u16(p)) / 32768.0f;
    case 24: {
      // Only the top byte is read as signed, which carries the sign into the upper bits: the bytes
      // 00 00 80 give -8388608, so -1.
      qint32 value = qint32(quint8(p[0])) | qint32(quint8(p[1])) << 8 | qint32(qint8(p[2])) << 16;
      return value / 8388608.0f;
    }
    default: return qint32(u32(p)) / 2147483648.0f;
  }
}

}  // namespace

std::optional<PcmClip> readWav(QByteArrayView bytes) {
  const char* data = bytes.data();
  const qsizetype size = bytes.size();
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return std::nullopt;
  int format = 0, channels = 0, bits = 0;
  quint32 rate = 0;
  bool haveFormat = false;
  for (qsizetype at = 12; at + 8 <= size;) {
    const quint32 length = u32(data + at + 4);
    const qsizetype body = at + 8;
    // A chunk that claims more than the file holds is a lying header.
    if (qsizetype(length) > size - body) return std::nullopt;
    if (std::memcmp(data + at, "fmt ", 4) == 0) {
      if (length < 16) return std::nullopt;
      format = u16(data + body);
      channels = u16(data + body + 2);
      rate = u32(data + body + 4);
      bits = u16(data + body + 14);
      // The extensible form names its sample format in the sub-format's first two bytes.
      if (format == 0xFFFE && length >= 26) format = u16(data + body + 24);
      haveFormat = true;
    } else if (std::memcmp(data + at, "data", 4) == 0) {
      // The sample width is needed to read the data, so a data chunk ahead of the format is
      // refused.
      if (!haveFormat) return std::nullopt;
      const bool isFloat = format == 3 && bits == 32;
      if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !isFloat) return std::nullopt;
      if (channels < 1 || channels > 8 || rate < 8000 || rate > kMaxFramesPerSecond) return std::nullopt;
      const int frameBytes = channels * bits / 8;
      // Integer division drops an incomplete last frame: 10 bytes of 16-bit stereo, at 4 bytes a
      // frame, give 2 frames. The length limit is checked before memory is reserved.
      const qsizetype frames = qsizetype(length) / frameBytes;
      if (frames > qsizetype(rate) * kMaxSeconds) return std::nullopt;
      PcmClip clip{int(rate), channels, {}};
      clip.samples.resize(size_t(frames * channels));
      for (qsizetype i = 0; i < frames * channels; ++i)
        clip.samples[size_t(i)] = sampleAt(data + body + i * (bits / 8), bits, isFloat);
      return clip;
    }
    // Chunks are padded to an even length.
    at = body + qsizetype(length) + (length & 1);
  }
  return std::nullopt;
}

PcmClip prepareClip(PcmClip clip, std::optional<double> limitSeconds) {
  const qsizetype frames = clip.frames();
  if (frames == 0 || clip.channels == 0) return clip;
  float peak = 0;
  for (float sample : clip.samples) peak = std::max(peak, std::abs(sample));
  // Below -120 dB is silence; the gain to a peak of 0.5 would overflow there.
  if (peak < 1e-6f) return clip;
  const int channels = clip.channels;
  qsizetype onset = 0;
  for (qsizetype f = 0; f < frames; ++f) {
    bool loud = false;
    // Any channel can mark the onset, and the threshold follows the peak, so a quiet recording is
    // trimmed like a loud one.
    for (int c = 0; c < channels; ++c) loud = loud || std::abs(clip.samples[size_t(f * channels + c)]) > 0.05f * peak;
    if (loud) {
      onset = f;
      break;
    }
  }
  // At 44100 Hz this keeps 88 frames before the onset, or fewer when the clip starts sooner.
  const qsizetype start = std::max<qsizetype>(onset - qsizetype(0.002 * clip.sampleRate), 0);
  qsizetype end = frames;
  if (limitSeconds) end = std::min(start + qsizetype(*limitSeconds * clip.sampleRate), end);
  if (end - start < 1) return clip;
  const qsizetype count = end - start;
  PcmClip prepared{clip.sampleRate, channels, {}};
  prepared.samples.resize(size_t(count * channels));
  const float gain = 0.5f / peak;
  const qsizetype fadeIn = std::min(count, qsizetype(0.0015 * clip.sampleRate));
  const qsizetype fadeOut = std::min(count, qsizetype(0.025 * clip.sampleRate));
  for (qsizetype f = 0; f < count; ++f) {
    float shape = 1;
    if (f < fadeIn) shape *= float(f) / float(fadeIn);
    // Negative until the last fadeOut frames, so a fadeOut of 0 never divides. With 1102 frames of
    // fade the final one is scaled by 1/1102. In a short clip the two fades overlap and multiply.
    const qsizetype fromEnd = f - (count - fadeOut);
    if (fromEnd >= 0) shape *= 1 - float(fromEnd) / float(fadeOut);
    for (int c = 0; c < channels; ++c)
      prepared.samples[size_t(f * channels + c)] = clip.samples[size_t((start + f) * channels + c)] * gain * shape;
  }
  return prepared;
}
