// The word count of the editor's bottom bar. A word is a run of anything but ASCII white space
// (tab, line feed, vertical tab, form feed, carriage return, space): punctuation and every
// character outside ASCII, the no-break space too, join the words around it.
//
// WordCounter keeps the last finished count of a text that keeps changing. A short text is
// counted at once; a long one only after a pause without changes, on the global thread pool, and
// a newer recount drops the pending one, result included. Main thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <atomic>
#include <memory>

qint64 countWords(QStringView text);

class WordCounter : public QObject {
  Q_OBJECT
public:
  // Texts up to this many UTF-16 units are counted on the spot.
  static constexpr qsizetype immediateLimit = 0x1FFFF;
  static constexpr int pauseMs = 200;

  explicit WordCounter(QObject* parent = nullptr);
  ~WordCounter() override;

  qint64 count() const { return count_; }
  // A long count is waiting out its pause or being counted.
  bool pending() const;
  void recount(const QString& text);

Q_SIGNALS:
  void countChanged();

private:
  void setCount(qint64 count);

  qint64 count_ = 0;
  std::unique_ptr<QObject> pause_;
  bool waiting_ = false;
  // Raised by every recount; a background count whose number is stale writes nothing.
  std::shared_ptr<std::atomic<quint64>> generation_;
  quint64 running_ = 0;
};
