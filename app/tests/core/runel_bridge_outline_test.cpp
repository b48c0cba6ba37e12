/*
 * Checks how RunelBridge turns the outline records of the bridge's function table into
 * OutlineEntry lists, for the compiled document and for a given text. FakeOutlines copies the real
 * table, swaps in its own outline entries and installs the copy for its lifetime, so a wrapper
 * call lands in the fake's static functions. These hand out the test's record and note calls and
 * releases in static members, which two live fakes would share. The last test installs no fake and
 * compiles a project in a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "core/compile/bridge_api.h"
#include "core/compile/runel_bridge.h"

namespace runel_bridge_outline_test {

using RunelBridge::OutlineEntry;

// A bridge whose outlines are the records a test hands in; every release is counted and must
// receive the record unchanged.
struct FakeOutlines {
  // The table holds plain function pointers, which carry no object, so the state the fake
  // functions need is static.
  static inline DocumentOutlineResult document{};
  static inline OutlineResult source{};
  static inline int calls = 0;
  static inline int releases = 0;
  static inline bool releasedUnchanged = true;
  static inline std::string text;

  static DocumentOutlineResult getDocument() noexcept {
    ++calls;
    return document;
  }
  static void releaseDocument(DocumentOutlineResult given) noexcept {
    ++releases;
    // The &= makes a mismatch stick: one altered release keeps the flag false even if later ones
    // match.
    releasedUnchanged &= given.items == document.items && given.count == document.count && given.ok == document.ok;
  }
  static OutlineResult getSource(const char* given) noexcept {
    ++calls;
    // Copied into a std::string during the call, so the later check doesn't depend on how long the
    // wrapper keeps its buffer.
    text = given;
    return source;
  }
  static void releaseSource(OutlineResult given) noexcept {
    ++releases;
    releasedUnchanged &= given.items == source.items && given.count == source.count && given.error == source.error &&
                         given.ok == source.ok;
  }

  FakeOutlines(DocumentOutlineResult documentRecord, OutlineResult sourceRecord) {
    document = documentRecord;
    source = sourceRecord;
    // Statics outlive the object, so the counts start afresh here; a loop that builds one fake per
    // case can expect exactly 1 each time.
    calls = releases = 0;
    releasedUnchanged = true;
    // Starting from the real table keeps the entries that aren't replaced below working.
    api = BridgeApi::real();
    api.documentOutline = &getDocument;
    api.freeDocumentOutlineResult = &releaseDocument;
    api.outline = &getSource;
    api.freeOutlineResult = &releaseSource;
    // The table is installed by address, so api has to stay in place until the destructor puts the
    // previous table back.
    previous = BridgeApi::install(&api);
  }
  ~FakeOutlines() { BridgeApi::install(previous); }

  BridgeApi api;
  const BridgeApi* previous;
};

// The record fields are char* while literals are const. The cast is sound as long as nobody writes
// through the pointer.
char* text(const char* value) { return const_cast<char*>(value); }

TEST(RunelBridgeOutline, TheDocumentOutlineKeepsTitledHeadingsWithDenseIds) {
  // The null title and the empty one are dropped, so five records give three entries. Ids count
  // the kept ones: the records at index 0, 3 and 4 become ids 0, 1 and 2.
  OutlineItemRecord items[] = {
      {12, 1, 0, 72.5f, 90.25f, text("Introduction"), text("/p/main.rnl")},
      {30, 2, 1, 0, 0, nullptr, text("/p/main.rnl")},
      {44, 2, 1, 0, 0, text(""), text("/p/main.rnl")},
      {4000000000u, 3, 4000000000u, 1.5f, 2.5f, text("Über"), nullptr},  // in a package file
      {0, 1, 0, 0, 0, text("Unplaced"), text("")},
  };
  FakeOutlines bridge({items, 5, 1}, {});
  std::optional<QList<OutlineEntry>> got = RunelBridge::documentOutline();
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 3);
  EXPECT_EQ((*got)[0],
            (OutlineEntry{0, 12, 1, QStringLiteral("Introduction"), QStringLiteral("/p/main.rnl"), 0, 72.5, 90.25}));
  // 32-bit fields are zero-extended, not read as signed.
  EXPECT_EQ((*got)[1], (OutlineEntry{1, 4000000000, 3, QStringLiteral("Über"), std::nullopt, 4000000000, 1.5, 2.5}));
  // An empty path is a path, not an absent one.
  EXPECT_EQ((*got)[2], (OutlineEntry{2, 0, 1, QStringLiteral("Unplaced"), QString(), 0, 0, 0}));
  EXPECT_EQ(FakeOutlines::calls, 1);
  EXPECT_EQ(FakeOutlines::releases, 1);
  EXPECT_TRUE(FakeOutlines::releasedUnchanged);
}

// A missing document gives nullopt, while a document without usable headings gives an empty list.
// The ok flag has to be exactly 1; with 0 or 2 even a valid item is ignored.
TEST(RunelBridgeOutline, TheDocumentOutlineIsAbsentOnlyWithoutADocument) {
  OutlineItemRecord item{0, 1, 0, 0, 0, text("A"), nullptr};
  // ~size_t(0) is the largest unsigned count and turns into -1 as a signed one. It has to give an
  // empty list, because a loop trusting it would run far past the single item.
  const struct {
    const char* name;
    DocumentOutlineResult record;
    std::optional<qsizetype> size;
  } cases[] = {
      {"no document", {nullptr, 0, 0}, std::nullopt},
      {"items but not ok", {&item, 1, 0}, std::nullopt},
      {"a flag other than 1", {&item, 1, 2}, std::nullopt},
      {"a document without headings", {nullptr, 0, 1}, 0},
      {"null items with a count", {nullptr, 1000000000, 1}, 0},
      {"a count that is negative as a signed count", {&item, ~std::size_t(0), 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOutlines bridge(c.record, {});
    std::optional<QList<OutlineEntry>> got = RunelBridge::documentOutline();
    // Asserted before the size is compared, so the dereference of c.size below happens just when
    // both sides hold a value.
    ASSERT_EQ(got.has_value(), c.size.has_value());
    if (got) {
      EXPECT_EQ(got->size(), *c.size);
    }
    EXPECT_EQ(FakeOutlines::releases, 1);
    EXPECT_TRUE(FakeOutlines::releasedUnchanged);
  }
}

TEST(RunelBridgeOutline, TheSourceOutlineHasNoPagePositions) {
  // The records with a null and an empty title are dropped, so the ones at offsets 3 and 20 become
  // ids 0 and 1.
  HeadingRecord items[] = {
      {0, 1, nullptr},
      {3, 1, text("A b")},
      {9, 3, text("")},
      {20, 2, text("Zwei")},
  };
  FakeOutlines bridge({}, {items, 4, nullptr, true});
  QList<OutlineEntry> got = RunelBridge::headingOutline(QStringLiteral("😀\n= A _b_"));
  // The bridge receives UTF-8: the emoji is two UTF-16 units in the QString and four bytes here.
  EXPECT_EQ(FakeOutlines::text, "\xF0\x9F\x98\x80\n= A _b_");
  ASSERT_EQ(got.size(), 2);
  // A source text has no pages, which shows as page -1, position 0, 0 and no path.
  EXPECT_EQ(got[0], (OutlineEntry{0, 3, 1, QStringLiteral("A b"), std::nullopt, -1, 0, 0}));
  EXPECT_EQ(got[1], (OutlineEntry{1, 20, 2, QStringLiteral("Zwei"), std::nullopt, -1, 0, 0}));
  EXPECT_EQ(FakeOutlines::releases, 1);
  EXPECT_TRUE(FakeOutlines::releasedUnchanged);
}

TEST(RunelBridgeOutline, AnUnusableSourceOutlineIsEmptyAndStillReleased) {
  HeadingRecord item{0, 1, text("A")};
  // Here ok is a bool and the result a plain list, so an error, a false flag and an unusable count
  // all look the same to the caller: empty. The record must go back in each case, the error text
  // with it.
  const struct {
    const char* name;
    OutlineResult record;
  } cases[] = {
      {"an error", {nullptr, 0, text("source is not valid UTF-8"), false}},
      {"items but not ok", {&item, 1, nullptr, false}},
      {"no items", {&item, 0, nullptr, true}},
      {"null items with a count", {nullptr, 1000000000, nullptr, true}},
      {"a count that is negative as a signed count", {&item, ~std::uint64_t(0), nullptr, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeOutlines bridge({}, c.record);
    EXPECT_TRUE(RunelBridge::headingOutline(QStringLiteral("= A")).isEmpty());
    EXPECT_EQ(FakeOutlines::calls, 1);
    EXPECT_EQ(FakeOutlines::releases, 1);
    EXPECT_TRUE(FakeOutlines::releasedUnchanged);
  }
}

TEST(RunelBridgeOutline, TheRealBridgeOutlinesACompiledDocumentAndAText) {
  QTemporaryDir root;
  QByteArray source = QStringLiteral("= Intro\n\nSome text.\n\n== Ünder\n").toUtf8();
  QFile file(root.filePath(QStringLiteral("main.rnl")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(source);
  file.close();
  // The outline is read from the bridge's last compile, so this has to succeed before
  // documentOutline is asked.
  ASSERT_EQ(runel_compile_in_project(root.path().toUtf8().constData(), "main.rnl", source.constData(), nullptr, nullptr),
            1u);
  std::optional<QList<OutlineEntry>> got = RunelBridge::documentOutline();
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2);
  // The bridge reports the resolved path, so the expected one is made canonical too; a temporary
  // folder reached through a symbolic link would otherwise differ.
  QString main = QDir(root.path()).canonicalPath() + QStringLiteral("/main.rnl");
  EXPECT_EQ((*got)[0].id, 0);
  EXPECT_EQ((*got)[0].title, QStringLiteral("Intro"));
  EXPECT_EQ((*got)[0].path, main);
  EXPECT_EQ((*got)[0].page, 0);
  EXPECT_GT((*got)[0].y, 0);
  EXPECT_EQ((*got)[1].id, 1);
  EXPECT_EQ((*got)[1].title, QStringLiteral("Ünder"));
  EXPECT_EQ((*got)[1].location, 21);
  EXPECT_EQ((*got)[1].level, 2);
  EXPECT_GT((*got)[1].y, (*got)[0].y);

  QList<OutlineEntry> headings = RunelBridge::headingOutline(QStringLiteral("😀\n= A _b_\n"));
  ASSERT_EQ(headings.size(), 1);
  // The emoji fills units 0 and 1 and the newline unit 2, which puts the heading at 3. The title
  // comes back without its emphasis marks.
  EXPECT_EQ(headings[0], (OutlineEntry{0, 3, 1, QStringLiteral("A b"), std::nullopt, -1, 0, 0}));
}

}  // namespace runel_bridge_outline_test
