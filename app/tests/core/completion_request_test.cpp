/*
 * Checks the way from the compiler's raw completion record to the answer an editor receives. The
 * first tests call requestCompletions directly and look at how a record becomes items and is
 * released. The others use CompletionRequester, which asks on a queue of its own and delivers on
 * the main thread, where the event loop must run before an answer can arrive. The fakes keep
 * static state, which each test resets or drains as it needs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>

#include "core/compile/bridge_api.h"
#include "core/editor/services/completion_requester.h"

namespace completion_request_test {

using Kind = CompletionItem::Kind;

// A bridge whose completion entry hands out one fixed record and whose cursor mode is code.
struct FakeCompletions {
  static inline AutocompleteResult record{};
  // Atomic because the requester calls the bridge from its queue's thread.
  static inline std::atomic<int> calls = 0;
  static inline std::atomic<int> releases = 0;
  static inline std::uint32_t askedCaret = 0;
  static AutocompleteResult autocomplete(const char*, std::uint32_t caret) noexcept {
    ++calls;
    askedCaret = caret;
    return record;
  }
  // Only counts. The records point at literals and at arrays on the test's stack, which must not
  // be freed.
  static void release(AutocompleteResult) noexcept { ++releases; }
  static std::uint32_t cursorMode(const char*, std::uint32_t) noexcept { return 1; }

  explicit FakeCompletions(AutocompleteResult given) {
    record = given;
    calls = releases = 0;
    // A caret that no test asks for, so an expected 0 proves that the call was made.
    askedCaret = 99;
    api = BridgeApi::real();
    api.autocomplete = &autocomplete;
    api.freeAutocompleteResult = &release;
    api.cursorMode = &cursorMode;
    previous = BridgeApi::install(&api);
  }
  ~FakeCompletions() { BridgeApi::install(previous); }
  BridgeApi api;
  const BridgeApi* previous;
};

// The record's fields are not const, but literals are: nothing may write through the result.
char* text(const char* s) { return const_cast<char*>(s); }

TEST(RequestCompletions, ReadsTheRecordIntoItems) {
  // Seven records of which five survive: the one with kind 10 and the one without a label are
  // dropped. A null detail becomes empty text, and a null apply text falls back to the label.
  CompletionItemRecord items[] = {
      {text("heading"), text("heading(${body})"), text("A section heading."), 1},
      {text("unknown"), text(""), text(""), 10},
      {nullptr, text("x"), text(""), 0},
      {text("f"), text(""), nullptr, 1},
      {text("g"), nullptr, text(""), 8},
      {text("list"), text("list[x]{y}"), text(""), 1},
      {text("page"), text("${1:a} ${2:b}"), text(""), 3},
  };
  FakeCompletions bridge({1, items, 7, true});
  const RunelBridge::AutocompleteResponse response = RunelBridge::requestCompletions("#hea", -5);
  // A negative caret is raised to 0 before it becomes unsigned.
  EXPECT_EQ(FakeCompletions::askedCaret, 0u);
  EXPECT_EQ(response.applyOffset, 1);
  // The loop below indexes expected by the size of the answer, so the sizes must agree first.
  ASSERT_EQ(response.items.size(), 5);
  const struct {
    const char* label;
    const char* detail;
    Kind kind;
    const char* applyText;
    QList<TextRange> stops;
  } expected[] = {
      {"heading", "A section heading.", Kind::function, "heading(body)", {{8, 4}}},
      {"f", "", Kind::function, "f", {}},
      {"g", "", Kind::font, "g", {}},
      {"list", "", Kind::function, "list[x]{y}", {}},
      {"page", "", Kind::param, "a b", {{0, 1}, {2, 1}}},
  };
  for (qsizetype i = 0; i < response.items.size(); ++i) {
    SCOPED_TRACE(expected[i].label);
    const CompletionItem& item = response.items[i];
    EXPECT_EQ(item.label, expected[i].label);
    EXPECT_EQ(item.detail, expected[i].detail);
    EXPECT_EQ(item.kind, expected[i].kind);
    EXPECT_EQ(item.applyText, expected[i].applyText);
    EXPECT_EQ(item.tabStops, expected[i].stops);
  }
  EXPECT_EQ(FakeCompletions::releases, 1);
}

TEST(RequestCompletions, AnEmptyApplyTextInsertsTheLabelWithTheCaretInItsFirstEmptyPair) {
  CompletionItemRecord items[] = {
      {text("f[] ()"), text(""), text(""), 1},   // the pair order decides, not the position
      {text("g(${})"), text(""), text(""), 1},   // a label is never expanded
      {text("h()"), text("h()"), text(""), 1},   // an apply text without stops gets one too
  };
  FakeCompletions bridge({0, items, 3, true});
  const RunelBridge::AutocompleteResponse response = RunelBridge::requestCompletions("x", 1);
  ASSERT_EQ(response.items.size(), 3);
  EXPECT_EQ(response.items[0].applyText, "f[] ()");
  // The round pair at 4 wins over the square pair at 1, and the caret goes between its signs, at
  // 5.
  EXPECT_EQ(response.items[0].tabStops, (QList<TextRange>{{5, 0}}));
  EXPECT_EQ(response.items[1].applyText, "g(${})");
  // The round pair is not empty here, so the braces are used: their opening sign is at 3 and the
  // caret goes to 4.
  EXPECT_EQ(response.items[1].tabStops, (QList<TextRange>{{4, 0}}));
  EXPECT_EQ(response.items[2].tabStops, (QList<TextRange>{{2, 0}}));
}

TEST(RequestCompletions, UnusableRecordsGiveNoItemsAndAreReleased) {
  CompletionItemRecord item{text("a"), text(""), text(""), 0};
  const struct {
    const char* name;
    AutocompleteResult record;
  } cases[] = {
      {"null items", {4, nullptr, 3, true}},
      {"no items", {4, &item, 0, true}},
      {"a count too large to be signed", {4, &item, ~std::uint64_t(0), true}},
      {"not ok", {4, &item, 1, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCompletions bridge(c.record);
    const RunelBridge::AutocompleteResponse response = RunelBridge::requestCompletions("abcd", 4);
    EXPECT_TRUE(response.items.isEmpty());
    EXPECT_EQ(response.applyOffset, 4);
    // The bridge handed the record out, so it is given back once even when nothing in it can be
    // used.
    EXPECT_EQ(FakeCompletions::releases, 1);
  }
  FakeCompletions bridge({0, &item, 1, true});
  // This caret needs 33 bits and would be cut to 0 by the bridge's 32-bit parameter. The bridge is
  // therefore not called, and there is nothing to release.
  EXPECT_TRUE(RunelBridge::requestCompletions("x", qint64(1) << 32).items.isEmpty());
  EXPECT_EQ(FakeCompletions::calls, 0);
}

// A compiler that answers on the completion queue, waiting for the test's go when asked at a
// caret of 1, and labels its one item with the caret.
struct SlowCompiler {
  // Starts at 0, so a request at caret 1 blocks the queue's thread until the test releases one
  // permit.
  static inline QSemaphore go{0};
  static inline std::atomic<int> requests = 0;
  static CompletionEngine::Response answer(const QString&, qint64 caret) {
    ++requests;
    if (caret == 1) go.acquire();
    CompletionItem item;
    item.label = QString::number(caret);
    // The offset equals the caret, which makes the prefix empty, so a label such as 3 passes the
    // ranking.
    return {caret, {item}};
  }
};

struct Answers {
  QList<qint64> carets;
  QList<QStringList> labels;
  void connect(CompletionRequester& requester) {
    QObject::connect(&requester, &CompletionRequester::answered, [this](qint64 caret, const auto& context) {
      carets.append(caret);
      QStringList shown;
      if (context) {
        for (const CompletionItem& item : context->items) shown.append(item.label);
      }
      // Appended without a context too, so that both lists keep the same length and index.
      labels.append(shown);
    });
  }
};

// Both steps are needed, in this order: the queue must finish before its answer is posted, and the
// posted answer arrives only when events are processed.
void settle(CompletionRequester& requester) {
  requester.completionQueue().waitForDone();
  QCoreApplication::processEvents();
}

TEST(CompletionRequester, OnlyTheLatestRequestIsAnswered) {
  FakeCompletions bridge({0, nullptr, 0, true});
  SlowCompiler::requests = 0;
  // Takes any permits left from before, which would let the first request through without waiting.
  SlowCompiler::go.tryAcquire(SlowCompiler::go.available());
  CompletionRequester requester(&SlowCompiler::answer);
  Answers answers;
  answers.connect(requester);
  // With a single thread, the blocked first request keeps later ones in the queue, where they can
  // still be replaced.
  EXPECT_EQ(requester.completionQueue().maxThreadCount(), 1);

  // The first answer comes back after the second request was made.
  requester.request("#ab", 1);
  // The first is running before the others are queued, or a later request would unqueue it.
  QElapsedTimer waited;
  // The wait ends after 10 s, so a request that never starts cannot hang the test.
  waited.start();
  while (SlowCompiler::requests < 1 && waited.elapsed() < 10000) QThread::yieldCurrentThread();
  requester.request("#ab", 2);
  requester.request("#ab", 3);  // replaces the queued second one
  SlowCompiler::go.release();
  settle(requester);
  // The answer for caret 1 came too late and was dropped.
  EXPECT_EQ(answers.carets, (QList<qint64>{3}));
  EXPECT_EQ(answers.labels, (QList<QStringList>{{"3"}}));
  // Carets 1 and 3 reached the compiler; 2 was replaced before it ran.
  EXPECT_EQ(SlowCompiler::requests, 2);

  // A failed trigger answers too, with no context, so that a shown list closes.
  requester.request("#ab ", 4);
  settle(requester);
  EXPECT_EQ(answers.carets, (QList<qint64>{3, 4}));
  // Still two: the blank after a word fails the trigger, so the compiler is not asked.
  EXPECT_EQ(SlowCompiler::requests, 2);
}

TEST(CompletionRequester, CancelAndDestructionDropAnswers) {
  FakeCompletions bridge({0, nullptr, 0, true});
  // Outlives the requester, so it can be read after the requester is gone.
  Answers answers;
  {
    CompletionRequester requester(&SlowCompiler::answer);
    answers.connect(requester);
    // Carets 3 and 2 do not wait for the semaphore, so neither request can block here.
    requester.request("#12", 3);
    requester.cancel();
    settle(requester);
    EXPECT_TRUE(answers.carets.isEmpty());
    requester.request("#12", 2);
    // Waits for the queue but does not process events, which leaves the answer posted and
    // undelivered when the requester is destroyed.
    requester.completionQueue().waitForDone();
  }
  // The answer was posted while the requester lived; it must not reach the dead one.
  QCoreApplication::processEvents();
  EXPECT_TRUE(answers.carets.isEmpty());
}

TEST(CompletionRequester, AsksTheRealBridgeEntriesOffTheMainThread) {
  CompletionItemRecord items[] = {{text("let"), text(""), text(""), 0}, {text("align"), text(""), text(""), 8}};
  FakeCompletions bridge({1, items, 2, true});
  // Built without a compiler of its own, so the request goes through the installed bridge entries.
  CompletionRequester requester;
  Answers answers;
  answers.connect(requester);
  requester.request("#le", 3);
  settle(requester);
  EXPECT_EQ(answers.carets, (QList<qint64>{3}));
  // Offset 1 and caret 3 give the prefix le, which align does not match.
  EXPECT_EQ(answers.labels, (QList<QStringList>{{"let"}}));
  EXPECT_EQ(FakeCompletions::askedCaret, 3u);
  EXPECT_EQ(FakeCompletions::releases, 1);
}

}  // namespace completion_request_test
