// Page text models: decoding the bridge's JSON, the run and link queries, and the store's loads
// through a counting stand-in for the bridge.
#include "core/preview/page_text_model.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>
#include <QThreadPool>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "core/preview/preview_text_store.h"

namespace page_text_model_test {

PreviewTextRun textRun(double x, double y, double size, QString text, QList<double> cx, QList<double> cw,
                   QList<quint32> cc) {
  return PreviewTextRun{x, y, size, std::move(text), std::move(cx), std::move(cw), std::move(cc)};
}

// The stand-in bridge: one JSON text per page, and a count of the calls.
std::atomic<int> calls{0};
QMap<size_t, QByteArray> texts;

char* pageTextJson(size_t page) noexcept {
  ++calls;
  const auto found = texts.constFind(page);
  if (found == texts.constEnd()) return nullptr;
  char* copy = static_cast<char*>(std::malloc(size_t(found->size()) + 1));
  std::memcpy(copy, found->constData(), size_t(found->size()) + 1);
  return copy;
}
void freeString(char* text) noexcept { std::free(text); }

const char* const kOneRun =
    R"({"runs":[{"x":100,"y":50,"size":10,"text":"ab","cx":[0,10],"cw":[10,10],"cc":[0,1]}],"links":[]})";

class PreviewTextStoreLoads : public testing::Test {
protected:
  void SetUp() override {
    api_ = BridgeApi::real();
    api_.pageTextJson = &pageTextJson;
    api_.freeString = &freeString;
    BridgeApi::install(&api_);
    calls = 0;
    texts.clear();
  }
  void TearDown() override {
    settle();
    BridgeApi::install(nullptr);
  }
  // Lets every load finish and hand its model back.
  static void settle() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
  }
  BridgeApi api_;
};

}  // namespace page_text_model_test

using namespace page_text_model_test;

TEST_F(PreviewTextStoreLoads, OneLoadPerPageAtATimeAndByRevision) {
  texts[2] = kOneRun;
  PreviewTextStore store;
  int first = 0, second = 0;
  store.load(2, 5, [&] { ++first; });
  store.load(2, 5, [&] { ++second; });
  settle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  ASSERT_NE(store.cachedModel(2, 5), nullptr);
  EXPECT_EQ(store.cachedModel(2, 5)->runs.size(), 1);

  // The same revision again does nothing, a newer one loads and replaces the entry.
  store.load(2, 5, [&] { ++first; });
  settle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(store.cachedModel(2, 7), nullptr);
  store.load(2, 7, [&] { ++second; });
  settle();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(second, 1);
  EXPECT_NE(store.cachedModel(2, 7), nullptr);
  EXPECT_EQ(store.cachedModel(2, 5), nullptr);

  store.clearCache();
  EXPECT_EQ(store.cachedModel(2, 7), nullptr);
}

TEST_F(PreviewTextStoreLoads, AFailedLoadCachesNothingAndIsTriedAgain) {
  texts[0] = R"({"runs":[]})";
  PreviewTextStore store;
  int completions = 0;
  store.load(0, 1, [&] { ++completions; });
  settle();
  EXPECT_EQ(store.cachedModel(0, 1), nullptr);
  EXPECT_FALSE(store.isLoading(0));
  store.load(0, 1, [&] { ++completions; });
  settle();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(completions, 0);
  // A page the bridge does not know ends the same way.
  store.load(9, 1, [&] { ++completions; });
  settle();
  EXPECT_EQ(store.cachedModel(9, 1), nullptr);
  EXPECT_EQ(completions, 0);
}

TEST_F(PreviewTextStoreLoads, ALoadFinishingAfterItsStoreIsGoneIsDropped) {
  texts[0] = kOneRun;
  auto* store = new PreviewTextStore;
  bool called = false;
  store->load(0, 1, [&] { called = true; });
  delete store;
  settle();
  EXPECT_FALSE(called);
}

TEST_F(PreviewTextStoreLoads, InvalidUtf8BecomesReplacementCharacters) {
  texts[0] = QByteArray(R"({"runs":[{"x":0,"y":0,"size":1,"text":"a)") + "\xff" +
             R"(","cx":[0,1],"cw":[1,1],"cc":[0,1]}],"links":[]})";
  const std::optional<PageTextModel> model = decodePageText(0);
  ASSERT_TRUE(model);
  EXPECT_EQ(model->runs[0].text, QString::fromUtf16(u"a\uFFFD"));
}

TEST(PageTextDecode, LinksAndTheirOptionalTargets) {
  const auto model = decodePageTextModel(
      R"({"runs":[],"links":[{"x":1,"y":2,"w":3,"h":4,"page":null,"url":"https://example.org"},
          {"x":0,"y":0,"w":1,"h":1,"page":4,"px":72,"py":100,"extra":true},
          {"x":0,"y":0,"w":1,"h":1}]})");
  ASSERT_TRUE(model);
  ASSERT_EQ(model->links.size(), 3);
  EXPECT_EQ(model->links[0].url, QString("https://example.org"));
  EXPECT_FALSE(model->links[0].page);
  EXPECT_EQ(model->links[1].page, 4);
  EXPECT_EQ(model->links[1].px, 72);
  EXPECT_EQ(model->links[1].py, 100);
  EXPECT_FALSE(model->links[2].url || model->links[2].page || model->links[2].px);
}

TEST(PageTextDecode, MalformedModelsAreRejected) {
  const char* const rejected[] = {
      "[]",
      "not json",
      R"({"links":[]})",
      R"({"runs":[]})",
      R"({"runs":{},"links":[]})",
      // a required key missing, or of another type
      R"({"runs":[{"y":0,"size":1,"text":"a","cx":[0],"cw":[1],"cc":[0]}],"links":[]})",
      R"({"runs":[{"x":"0","y":0,"size":1,"text":"a","cx":[0],"cw":[1],"cc":[0]}],"links":[]})",
      R"({"runs":[{"x":0,"y":0,"size":1,"text":5,"cx":[0],"cw":[1],"cc":[0]}],"links":[]})",
      R"({"runs":[{"x":0,"y":0,"size":1,"text":"a","cx":[null],"cw":[1],"cc":[0]}],"links":[]})",
      // unequal cluster lists
      R"({"runs":[{"x":0,"y":0,"size":1,"text":"ab","cx":[0,1],"cw":[1],"cc":[0,1]}],"links":[]})",
      R"({"runs":[{"x":0,"y":0,"size":1,"text":"ab","cx":[0],"cw":[1],"cc":[0,1]}],"links":[]})",
      // offsets beyond the text, negative, fractional or decreasing
      R"({"runs":[{"x":0,"y":0,"size":1,"text":"a","cx":[0],"cw":[1],"cc":[2]}],"links":[]})",
      R"({"runs":[{"x":0,"y":0,"size":1,"text":"a","cx":[0],"cw":[1],"cc":[-1]}],"links":[]})",
      R"({"runs":[{"x":0,"y":0,"size":1,"text":"ab","cx":[0],"cw":[1],"cc":[0.5]}],"links":[]})",
      R"({"runs":[{"x":0,"y":0,"size":1,"text":"ab","cx":[0,1],"cw":[1,1],"cc":[1,0]}],"links":[]})",
      R"({"runs":[{"x":0,"y":0,"size":1,"text":"a","cx":[0],"cw":[1],"cc":[4294967296]}],"links":[]})",
      // negative sizes
      R"({"runs":[{"x":0,"y":0,"size":-1,"text":"a","cx":[0],"cw":[1],"cc":[0]}],"links":[]})",
      R"({"runs":[],"links":[{"x":0,"y":0,"w":-1,"h":1}]})",
      R"({"runs":[],"links":[{"x":0,"y":0,"w":1,"h":-1}]})",
      // link targets of the wrong type
      R"({"runs":[],"links":[{"x":0,"y":0,"w":1,"h":1,"url":3}]})",
      R"({"runs":[],"links":[{"x":0,"y":0,"w":1,"h":1,"page":1.5}]})",
      R"({"runs":[],"links":[{"x":0,"y":0,"w":1,"h":1,"page":-1}]})",
      R"({"runs":[],"links":[{"x":0,"y":0,"w":1,"h":1,"px":"1"}]})",
      R"({"runs":[],"links":[{"x":0,"y":0,"h":1}]})",
  };
  for (const char* json : rejected) EXPECT_FALSE(decodePageTextModel(json)) << json;
  EXPECT_TRUE(decodePageTextModel(kOneRun));
  // Offsets may reach the text's end, and a run may be empty.
  EXPECT_TRUE(decodePageTextModel(
      R"({"runs":[{"x":0,"y":0,"size":1,"text":"a","cx":[0,1],"cw":[1,0],"cc":[0,1]},
                  {"x":0,"y":0,"size":0,"text":"","cx":[],"cw":[],"cc":[]}],"links":[]})"));
}

TEST(PageTextRun, CaretOffsetsAndTheirX) {
  const PreviewTextRun r = textRun(100, 50, 10, "ab", {0, 10}, {10, 10}, {0, 1});
  const std::pair<double, qsizetype> carets[] = {{104, 0}, {106, 1}, {116, 2}, {125, 2}, {90, 0}, {110, 1}};
  for (auto [x, offset] : carets) EXPECT_EQ(r.characterIndex(x), offset) << x;
  EXPECT_EQ(r.xOffset(0), 100);
  EXPECT_EQ(r.xOffset(1), 110);
  EXPECT_EQ(r.xOffset(2), 120);
  EXPECT_EQ(r.xOffset(-3), 100);

  // An offset inside a cluster gives the next cluster's start.
  const PreviewTextRun pair = textRun(0, 0, 10, QString::fromUtf16(u"\U0001F600b"), {0, 8}, {8, 5}, {0, 2});
  EXPECT_EQ(pair.xOffset(1), 8);
  EXPECT_EQ(pair.characterIndex(5), 2);

  const PreviewTextRun empty = textRun(7, 0, 10, "", {}, {}, {});
  EXPECT_EQ(empty.characterIndex(50), 0);
  EXPECT_EQ(empty.xOffset(3), 7);
  // Lists of unequal length are read only as far as all three go.
  const PreviewTextRun ragged = textRun(0, 0, 10, "abc", {0, 5, 10}, {5}, {0, 1, 2});
  EXPECT_EQ(ragged.characterIndex(100), 3);
  EXPECT_EQ(ragged.xOffset(2), 5);
}

TEST(PageTextRun, TheNearestLineWinsAndTheEarlierOnTies) {
  PageTextModel model;
  model.runs = {textRun(0, 100, 10, "a", {0}, {50}, {0}), textRun(0, 112, 10, "b", {0}, {50}, {0})};
  EXPECT_EQ(model.runIndex(10, 104), 1);  // 5 from the second line, 7 from the first
  EXPECT_EQ(model.runIndex(10, 103), 0);  // 6 from both
  EXPECT_EQ(model.runIndex(10, 118), std::nullopt);
  // Three points of slack on either side of the clusters.
  EXPECT_EQ(model.runIndex(-3, 100), 0);
  EXPECT_EQ(model.runIndex(53, 100), 0);
  EXPECT_EQ(model.runIndex(53.1, 100), std::nullopt);
}

TEST(PageTextRun, LinkAreasGrowByOnePoint) {
  PageTextModel model;
  model.links = {PreviewLink{10, 10, 20, 10, {}, 1, {}, {}}, PreviewLink{0, 0, 100, 100, {}, 2, {}, {}}};
  ASSERT_NE(model.link(9.5, 15), nullptr);
  EXPECT_EQ(model.link(9.5, 15)->page, 1);        // the first in list order
  EXPECT_EQ(model.link(30.5, 15)->page, 1);       // 0.5 right of the edge
  EXPECT_EQ(model.link(31, 15)->page, 2);         // 1 right of the edge: the right edge is out
  EXPECT_EQ(model.link(101, 50), nullptr);
  EXPECT_NE(model.link(-1, -1), nullptr);         // the left and top edges are in
}

TEST(PageTextRun, PositionsOrderByPageRunAndOffset) {
  const PreviewTextPosition a{1, 0, 5}, b{1, 1, 0}, c{2, 0, 0};
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(a, c);
  EXPECT_EQ(a, (PreviewTextPosition{1, 0, 5}));
}

TEST(PageTextRun, AHundredThousandRunsAnswerOneHitTest) {
  PageTextModel model;
  model.runs.reserve(100000);
  for (int i = 0; i < 100000; ++i) model.runs.append(textRun(0, 100 + (i % 7) * 0.5, 10, "a", {0}, {10}, {0}));
  // Every run holds the point; the one whose line is nearest comes last in each group of seven.
  EXPECT_EQ(model.runIndex(5, 100), 6);
  model.runs.last().y = 97;  // exactly on the point's line: the last run wins
  EXPECT_EQ(model.runIndex(5, 94), 99999);
}
