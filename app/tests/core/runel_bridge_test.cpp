/*
 * Checks that RunelBridge::diagnostics converts the bridge's diagnostic records and gives each
 * record back once, and that cursor mode codes map to the right modes. FakeBridge installs a copy
 * of the real function table whose diagnostics entries return the test's record and count what
 * happens in static members. One test instead compiles a failing source with the real bridge and
 * reads the diagnostics of that compile.
 */
#include "core/compile/runel_bridge.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "core/compile/bridge_api.h"

namespace runel_bridge_test {

// A bridge whose diagnostics are the record a test hands in; every release is counted and must
// receive the record unchanged.
struct FakeBridge {
  static inline DiagnosticsResult record{};
  static inline int calls = 0;
  static inline int releases = 0;
  static inline bool releasedUnchanged = true;
  // Starts at 2, a value that neither true nor false converts to, so a check for 1 or 0 can't pass
  // before a call has set it.
  static inline uint8_t flag = 2;

  static DiagnosticsResult get(uint8_t ignore) noexcept {
    ++calls;
    flag = ignore;
    return record;
  }
  static void release(DiagnosticsResult given) noexcept {
    ++releases;
    releasedUnchanged &= given.items == record.items && given.count == record.count && given.ok == record.ok;
  }

  explicit FakeBridge(DiagnosticsResult result) {
    // The fake functions have no object to read from, so the record is kept in a static and
    // replaced by each new fake.
    record = result;
    calls = releases = 0;
    releasedUnchanged = true;
    api = BridgeApi::real();
    api.getDiagnostics = &get;
    api.freeDiagnosticsResult = &release;
    // The table is passed by address and has to stay valid until the destructor reinstalls the
    // previous one.
    previous = BridgeApi::install(&api);
  }
  ~FakeBridge() { BridgeApi::install(previous); }

  BridgeApi api;
  const BridgeApi* previous;
};

char* text(const char* value) { return const_cast<char*>(value); }

TEST(RunelBridgeDiagnostics, CopiesTheRecordsAndReleasesThemOnce) {
  // The fields are start, end, severity, message and path. Severity 7 is unknown and its record is
  // dropped, so six records give five diagnostics and the later ones move up by one.
  DiagnosticItemRecord items[] = {
      {4, 9, 0, text("unknown variable: x"), text("/p/main.rnl")},
      {7, 3, 1, text("backwards"), text("")},  // end before start
      {1, 2, 7, text("unknown severity"), text("/p/main.rnl")},
      {0, 0, 1, nullptr, nullptr},
      {0, 0, 0, text("b"), text("/p/lib.rnl")},
      {0, 0, 0, text("c"), text("/p/main.rnl")},
  };
  FakeBridge bridge({items, 6, 1});
  QList<RunelBridge::Diagnostic> got = RunelBridge::diagnostics(true);
  EXPECT_EQ(FakeBridge::flag, 1);
  ASSERT_EQ(got.size(), 5);
  // A start and end become a start and a length: 4 to 9 is location 4, length 5.
  EXPECT_EQ(got[0], (RunelBridge::Diagnostic{{4, 5}, RunelBridge::Diagnostic::Severity::error,
                                             QStringLiteral("unknown variable: x"),
                                             QUrl::fromLocalFile(QStringLiteral("/p/main.rnl"))}));
  // The end lies before the start (7 and 3), so the length is held at 0 instead of becoming -4.
  EXPECT_EQ(got[1].range, (TextRange{7, 0}));
  EXPECT_EQ(got[1].severity, RunelBridge::Diagnostic::Severity::warning);
  EXPECT_TRUE(got[1].fileURL.isEmpty());
  // A null message gives an empty string and a null path an empty URL; the record itself is kept.
  EXPECT_EQ(got[2].message, QString());
  EXPECT_TRUE(got[2].fileURL.isEmpty());
  // The bridge's order is kept: the entry for lib.rnl stays between those for main.rnl, with no
  // grouping by file.
  EXPECT_EQ(got[3].fileURL, QUrl::fromLocalFile(QStringLiteral("/p/lib.rnl")));
  EXPECT_EQ(got[4].fileURL, QUrl::fromLocalFile(QStringLiteral("/p/main.rnl")));
  EXPECT_EQ(FakeBridge::releases, 1);
  EXPECT_TRUE(FakeBridge::releasedUnchanged);

  // Called just for the flag it passes on. It also releases a second time, so the release count
  // has to be checked before this line.
  RunelBridge::diagnostics(false);
  EXPECT_EQ(FakeBridge::flag, 0);
}

TEST(RunelBridgeDiagnostics, UnusableRecordsGiveNothingAndAreStillReleased) {
  DiagnosticItemRecord item{0, 1, 0, text("m"), text("")};
  // The last count is the largest unsigned 64-bit value, -1 when signed. It must give an empty
  // list instead of a read past the one item.
  const struct {
    const char* name;
    DiagnosticsResult record;
  } cases[] = {
      {"null items with a count", {nullptr, 1000000000, 1}},
      {"no items", {&item, 0, 1}},
      {"not ok", {&item, 1, 0}},
      {"a count that is negative as a signed count", {&item, ~std::uint64_t(0), 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBridge bridge(c.record);
    EXPECT_TRUE(RunelBridge::diagnostics(false).isEmpty());
    EXPECT_EQ(FakeBridge::calls, 1);
    EXPECT_EQ(FakeBridge::releases, 1);
    EXPECT_TRUE(FakeBridge::releasedUnchanged);
  }
}

TEST(RunelBridgeDiagnostics, TheRealBridgeReportsAnErrorInUtf16) {
  QTemporaryDir root;
  QString main = root.filePath(QStringLiteral("main.rnl"));
  // Two UTF-16 units, then the failing call: UTF-8 offsets would be two higher.
  QByteArray source = QStringLiteral("😀 #panic(\"one\")\n").toUtf8();
  QFile file(main);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(source);
  file.close();
  // Captures what the failing compile prints to stderr, which keeps it out of the test's own
  // output.
  testing::internal::CaptureStderr();
  // The return value isn't checked, because the compile is meant to fail; its diagnostics stay in
  // the bridge for the call below.
  runel_compile_in_project(root.path().toUtf8().constData(), "main.rnl", source.constData(), nullptr, nullptr);
  testing::internal::GetCapturedStderr();
  QList<RunelBridge::Diagnostic> got = RunelBridge::diagnostics(false);
  ASSERT_EQ(got.size(), 1);
  EXPECT_EQ(got[0].severity, RunelBridge::Diagnostic::Severity::error);
  EXPECT_EQ(got[0].message, QStringLiteral("panicked with: one"));
  EXPECT_EQ(got[0].fileURL, QUrl::fromLocalFile(QDir(root.path()).canonicalPath() + QStringLiteral("/main.rnl")));
  // The emoji is units 0 and 1, the space 2 and "#" 3, so the call starts at 4. The range leaves
  // out the "#" and covers panic("one"), which is 12 units.
  EXPECT_EQ(got[0].range.location, 4);
  EXPECT_EQ(got[0].range.length, 12);
}

TEST(RunelBridge, CursorModesAndKinds) {
  using RunelBridge::CursorMode;
  // Code 5 is the first one without a mode and gives nullopt. A string inside math, code 4, still
  // counts as math.
  const struct {
    quint32 code;
    std::optional<CursorMode> mode;
    bool math;
  } cases[] = {
      {0, CursorMode::markup, false}, {1, CursorMode::code, false},      {2, CursorMode::math, true},
      {3, CursorMode::none, false},   {4, CursorMode::mathString, true}, {5, std::nullopt, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunelBridge::cursorModeFromCode(c.code), c.mode) << c.code;
    // isMath takes a mode, not a code, so it is skipped where the code has none.
    if (c.mode) {
      EXPECT_EQ(RunelBridge::isMath(*c.mode), c.math) << c.code;
    }
  }
}

}  // namespace runel_bridge_test
