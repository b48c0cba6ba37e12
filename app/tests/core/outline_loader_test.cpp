#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutexLocker>
#include <string>

#include "core/compile/bridge_api.h"
#include "core/compile/bridge_session.h"
#include "core/sidebar/outline_loader.h"
#include "fake_timers.h"

namespace outline_loader_test {

using RunelBridge::OutlineEntry;

char* text(const char* value) { return const_cast<char*>(value); }

// A bridge whose compiled outline and parse are fixed records; it counts what it was asked.
struct FakeBridge {
  static inline OutlineItemRecord compiled[] = {{4, 1, 2, 10, 20, text("Compiled"), text("/p/main.rnl")}};
  static inline HeadingRecord parsed[] = {{0, 1, text("Parsed")}};
  static inline bool holdsDocument = false;
  static inline bool documentHasHeadings = true;
  static inline int documentCalls = 0;
  static inline int parseCalls = 0;
  static inline std::string lastParsed;

  static DocumentOutlineResult document() noexcept {
    ++documentCalls;
    if (!holdsDocument) return {nullptr, 0, 0};
    return documentHasHeadings ? DocumentOutlineResult{compiled, 1, 1} : DocumentOutlineResult{nullptr, 0, 1};
  }
  static void releaseDocument(DocumentOutlineResult) noexcept {}
  static OutlineResult parse(const char* source) noexcept {
    ++parseCalls;
    lastParsed = source;
    return {parsed, 1, nullptr, 1};
  }
  static void releaseParse(OutlineResult) noexcept {}

  FakeBridge() {
    holdsDocument = false;
    documentHasHeadings = true;
    documentCalls = parseCalls = 0;
    api = BridgeApi::real();
    api.documentOutline = &document;
    api.freeDocumentOutlineResult = &releaseDocument;
    api.outline = &parse;
    api.freeOutlineResult = &releaseParse;
    previous = BridgeApi::install(&api);
  }
  ~FakeBridge() { BridgeApi::install(previous); }

  BridgeApi api;
  const BridgeApi* previous;
};

// An owner the session believes the bridge holds, so no replay compile runs.
quint64 compiledOwner() {
  const quint64 owner = BridgeSession::newOwner();
  QMutexLocker lock(&BridgeSession::shared().lock());
  BridgeSession::shared().recordCompile(owner, PendingCompile{});
  return owner;
}

// Loads wait in a queue until the test runs them, in any order.
struct Harness {
  explicit Harness(quint64 owner)
      : loader(owner, [this](std::function<void()> work) { queued.push_back(std::move(work)); }) {
    loader.onEntries = [this](QList<OutlineEntry> entries) { results.append(entries); };
  }
  void run(size_t i) {
    queued.at(i)();
    QCoreApplication::processEvents();
  }
  vorel_test::FakeTimers timers;
  std::vector<std::function<void()>> queued;
  QList<QList<OutlineEntry>> results;
  OutlineLoader loader;
};

TEST(OutlineLoader, TypingLoadsOnceAfterThePauseAndASwitchAtOnce) {
  FakeBridge bridge;
  Harness h(BridgeSession::newOwner());
  for (int key = 0; key < 5; ++key) {
    h.loader.scheduleRecompute(QStringLiteral("= A").repeated(key + 1), true, true);
    h.timers.advance(50);
  }
  h.timers.advance(149);
  EXPECT_TRUE(h.queued.empty());
  h.timers.advance(1);
  ASSERT_EQ(h.queued.size(), 1u);
  h.run(0);
  EXPECT_EQ(FakeBridge::lastParsed, "= A= A= A= A= A");
  // A switch loads without the delay and drops the debounced one waiting.
  h.loader.scheduleRecompute(QStringLiteral("x"), true, true);
  h.loader.scheduleRecompute(QStringLiteral("= B"), true, false);
  ASSERT_EQ(h.queued.size(), 2u);
  h.timers.advance(1000);
  EXPECT_EQ(h.queued.size(), 2u);
  h.run(1);
  ASSERT_EQ(h.results.size(), 2);
  EXPECT_EQ(FakeBridge::parseCalls, 2);
}

TEST(OutlineLoader, TheCompiledOutlineWinsAndParsedHeadingsServeBeforeIt) {
  FakeBridge bridge;
  // Before this window compiled, the bridge's document is someone else's: the text is parsed.
  FakeBridge::holdsDocument = true;
  Harness before(BridgeSession::newOwner());
  before.loader.scheduleRecompute(QStringLiteral("= Parsed"), true, false);
  before.run(0);
  ASSERT_EQ(before.results.size(), 1);
  EXPECT_EQ(before.results[0], (QList<OutlineEntry>{{0, 0, 1, QStringLiteral("Parsed"), std::nullopt, -1, 0, 0}}));
  EXPECT_EQ(FakeBridge::documentCalls, 0);

  Harness after(compiledOwner());
  after.loader.scheduleRecompute(QStringLiteral("= Changed since"), true, false);
  after.run(0);
  ASSERT_EQ(after.results.size(), 1);
  EXPECT_EQ(after.results[0],
            (QList<OutlineEntry>{{0, 4, 1, QStringLiteral("Compiled"), QStringLiteral("/p/main.rnl"), 2, 10, 20}}));
  EXPECT_EQ(FakeBridge::parseCalls, 1);

  // A compiled document without headings is an empty outline, not a reason to parse.
  FakeBridge::documentHasHeadings = false;
  after.loader.scheduleRecompute(QStringLiteral("= Heading"), true, false);
  after.run(1);
  EXPECT_TRUE(after.results[1].isEmpty());
  EXPECT_EQ(FakeBridge::parseCalls, 1);
  // No document at all: the text's own headings, and an empty text parses nothing.
  FakeBridge::holdsDocument = false;
  after.loader.scheduleRecompute(QString(), true, false);
  after.run(2);
  EXPECT_TRUE(after.results[2].isEmpty());
  EXPECT_EQ(FakeBridge::parseCalls, 1);
}

TEST(OutlineLoader, OtherFilesEmptyAtOnceAndLateOrOrphanedLoadsDrop) {
  FakeBridge bridge;
  Harness h(BridgeSession::newOwner());
  h.loader.scheduleRecompute(QStringLiteral("= Old"), true, false);
  h.loader.scheduleRecompute(QStringLiteral("= New"), true, false);
  h.run(1);
  h.run(0);  // the older load finishes last
  ASSERT_EQ(h.results.size(), 1);
  // A .toml file: empty at once, and the load still running for the source file drops.
  h.loader.scheduleRecompute(QStringLiteral("= Source"), true, false);
  h.loader.scheduleRecompute(QStringLiteral("[package]"), false, false);
  ASSERT_EQ(h.results.size(), 2);
  EXPECT_TRUE(h.results[1].isEmpty());
  h.run(2);
  EXPECT_EQ(h.results.size(), 2);
  EXPECT_EQ(h.queued.size(), 3u);

  // A closed window's load finishes into nothing.
  std::vector<std::function<void()>> queued;
  int delivered = 0;
  {
    OutlineLoader closing(BridgeSession::newOwner(), [&](std::function<void()> work) { queued.push_back(std::move(work)); });
    closing.onEntries = [&](QList<OutlineEntry>) { ++delivered; };
    closing.scheduleRecompute(QStringLiteral("= Late"), true, false);
  }
  queued.at(0)();
  QCoreApplication::processEvents();
  EXPECT_EQ(delivered, 0);
}

}  // namespace outline_loader_test
