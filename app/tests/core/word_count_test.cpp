// The bottom bar's word count: the word rule, and when a recount lands for short and long texts.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

#include "core/window/word_count.h"
#include "fake_timers.h"

namespace word_count_test {

// What a background count has sent back to the main thread has landed.
void drain() {
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
}

TEST(WordCount, SeparatesOnlyOnAsciiWhiteSpace) {
  const struct {
    QString text;
    qint64 words;
  } cases[] = {
      {"", 0},
      {"  one\ttwo\nthree  ", 3},
      {"a,b", 1},
      {QString::fromUtf8("one\u00A0two\u00A0three"), 1},
      {"\v\f\r \t\n", 0},
      {QString::fromUtf8("caf\u00E9 \U0001F600 x"), 3},
  };
  for (const auto& c : cases) EXPECT_EQ(countWords(c.text), c.words) << c.text.toStdString();
}

TEST(WordCount, ALongTextCountsAfterAPauseAndANewerRecountWins) {
  vorel_test::FakeTimers timers;
  WordCounter counter;
  const QString atLimit = QString("w ").repeated(WordCounter::immediateLimit / 2) + "w";
  ASSERT_EQ(atLimit.size(), WordCounter::immediateLimit);
  counter.recount(atLimit);
  EXPECT_EQ(counter.count(), WordCounter::immediateLimit / 2 + 1);
  EXPECT_FALSE(counter.pending());

  // One unit more waits for the pause; changes during it start the wait again.
  const QString over = atLimit + "x";
  counter.recount(over);
  timers.advance(150);
  counter.recount(over + " y");
  timers.advance(150);
  drain();
  EXPECT_EQ(counter.count(), WordCounter::immediateLimit / 2 + 1);
  EXPECT_TRUE(counter.pending());
  timers.advance(50);
  drain();
  EXPECT_EQ(counter.count(), WordCounter::immediateLimit / 2 + 2);
  EXPECT_FALSE(counter.pending());

  // A short text over a waiting long one shows at once, and the long count never lands.
  counter.recount(over);
  counter.recount("a b c");
  EXPECT_EQ(counter.count(), 3);
  timers.advance(500);
  drain();
  EXPECT_EQ(counter.count(), 3);
}

TEST(WordCount, ACountAlreadyRunningIsDroppedByANewerOne) {
  vorel_test::FakeTimers timers;
  WordCounter counter;
  const QString big = QString("word ").repeated(200000);
  counter.recount(big);
  timers.advance(WordCounter::pauseMs);  // handed to the pool
  counter.recount("one");
  drain();
  EXPECT_EQ(counter.count(), 1);
}

}  // namespace word_count_test
