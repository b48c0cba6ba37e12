/*
 * Plays a mixer on the default audio device by letting the sink pull: the sink reads from a
 * stream, which asks the mixer for float samples and turns them into 16-bit ones. The output owns
 * the sink and the stream but only refers to the mixer, which must outlive the playing. A start
 * after a suspend resumes the same sink; other starts build both anew.
 */
#include "render/sound/qt_sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <vector>

namespace {

// The mixer as a sequential device of endless samples: silence where nothing sounds.
class MixerStream final : public QIODevice {
public:
  explicit MixerStream(SoundMixer& mixer) : mixer_(mixer) {}
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 frames = maxSize / qint64(sizeof(qint16));
    buffer_.resize(size_t(frames));
    mixer_.mix(buffer_.data(), frames);
    auto* out = reinterpret_cast<qint16*>(data);
    // Full scale is 32767 and the cast drops the fraction, so 0.5 becomes 16383. Samples from -1
    // to 1 fit.
    for (qint64 i = 0; i < frames; ++i) out[i] = qint16(buffer_[size_t(i)] * 32767.0f);
    return frames * qint64(sizeof(qint16));
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  SoundMixer& mixer_;
  std::vector<float> buffer_;
};

class QtSoundOutput final : public SoundOutput {
public:
  bool start(SoundMixer& mixer) override {
    if (sink_ && sink_->state() == QAudio::SuspendedState) {
      sink_->resume();
      return sink_->error() == QAudio::NoError;
    }
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return false;
    QAudioFormat format;
    format.setSampleRate(SoundMixer::sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return false;
    stream_ = std::make_unique<MixerStream>(mixer);
    stream_->open(QIODevice::ReadOnly);
    sink_ = std::make_unique<QAudioSink>(device, format);
    // The volume may have been set before there was a sink, so the remembered one is applied here.
    sink_->setVolume(volume_);
    // Short, so that a key sounds as it is pressed.
    sink_->setBufferSize(SoundMixer::sampleRate / 50 * int(sizeof(qint16)));
    // The buffer size has to be set before this call: 44100 / 50 is 882 samples, or 1764 bytes,
    // for 20 ms.
    sink_->start(stream_.get());
    if (sink_->error() != QAudio::NoError) {
      stop();
      return false;
    }
    return true;
  }
  bool isRunning() const override {
    return sink_ && (sink_->state() == QAudio::ActiveState || sink_->state() == QAudio::IdleState);
  }
  void suspend() override {
    if (sink_) sink_->suspend();
  }
  void stop() override {
    if (sink_) sink_->stop();
    // The sink goes first, as it holds a plain pointer to the stream.
    sink_.reset();
    stream_.reset();
  }
  void setVolume(float volume) override {
    volume_ = volume;
    if (sink_) sink_->setVolume(volume);
  }

private:
  std::unique_ptr<MixerStream> stream_;
  std::unique_ptr<QAudioSink> sink_;
  float volume_ = 1;
};

}  // namespace

std::unique_ptr<SoundOutput> makeQtSoundOutput() { return std::make_unique<QtSoundOutput>(); }
