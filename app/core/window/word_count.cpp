#include "core/window/word_count.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include "core/shell/timer_source.h"

// Counting UTF-16 units gives the same runs as counting UTF-8 bytes: only ASCII separates, and
// no unit of a character outside ASCII is an ASCII value.
qint64 countWords(QStringView text) {
  qint64 words = 0;
  bool inWord = false;
  for (const QChar unit : text) {
    const char16_t c = unit.unicode();
    const bool separator = c == u' ' || (c >= u'\t' && c <= u'\r');
    words += !separator && !inWord;
    inWord = !separator;
  }
  return words;
}

WordCounter::WordCounter(QObject* parent)
    : QObject(parent), generation_(std::make_shared<std::atomic<quint64>>(0)) {}

WordCounter::~WordCounter() { ++*generation_; }

bool WordCounter::pending() const { return waiting_ || (running_ != 0 && running_ == generation_->load()); }

void WordCounter::setCount(qint64 count) {
  if (count == count_) return;
  count_ = count;
  Q_EMIT countChanged();
}

void WordCounter::recount(const QString& text) {
  const quint64 generation = ++*generation_;
  pause_.reset();
  waiting_ = false;
  if (text.size() <= immediateLimit) {
    setCount(countWords(text));
    return;
  }
  waiting_ = true;
  // The handle stays until the next recount: dropping it here would free this closure mid-call.
  pause_ = TimerSource::current().singleShot(pauseMs, this, [this, text, generation] {
    waiting_ = false;
    running_ = generation;
    const QPointer<WordCounter> self(this);
    const std::shared_ptr<std::atomic<quint64>> current = generation_;
    QThreadPool::globalInstance()->start([self, current, text, generation] {
      if (current->load() != generation) return;
      const qint64 words = countWords(text);
      if (current->load() != generation) return;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, current, words, generation] {
            if (!self || current->load() != generation) return;
            self->running_ = 0;
            self->setCount(words);
          },
          Qt::QueuedConnection);
    });
  });
}
