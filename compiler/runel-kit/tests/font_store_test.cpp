// The font store's slots: loaded once, on demand, from any number of threads; and mapped files.
#include "runel/kit/font_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "runel/kit/mapped_file.h"
#include "runel/library/engine/world_call.h"
#include "runel/library/gen/text/text.gen.h"
#include "temp_folder.h"

namespace runel::kit {
namespace font_store_test {

using test::TempFolder;

// Answers a fixed font (or none) and counts how often it was asked.
class CountingSource final : public FontSource {
 public:
  CountingSource(std::optional<Font> font, std::atomic<int>& loads) : m_font(std::move(font)), m_loads(loads) {}
  std::optional<Font> load() const override {
    m_loads++;
    // Long enough for concurrent first callers to meet inside the load.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return m_font;
  }

 private:
  std::optional<Font> m_font;
  std::atomic<int>& m_loads;
};

Font test_font(const TempFolder& tmp) {
  return Font::new_(map_file(tmp.font("regular.ttf", "regular.ttf")).value(), 0).value();
}

TEST(FontStore, AnIndexPastTheSlotsGivesNothingAndLoadsNothing) {
  TempFolder tmp;
  std::atomic<int> loads = 0;
  FontStore store;
  EXPECT_FALSE(store.font(0));
  Font font = test_font(tmp);
  store.push(font.info(), std::make_unique<CountingSource>(font, loads));
  EXPECT_EQ(store.book().len(), 1u);
  EXPECT_EQ(store.len(), 1u);
  EXPECT_FALSE(store.font(1));
  EXPECT_FALSE(store.font(SIZE_MAX));
  EXPECT_EQ(loads, 0);
}

TEST(FontStore, LoadsEachSlotOnceAndKeepsAFailure) {
  TempFolder tmp;
  std::atomic<int> good = 0, bad = 0;
  FontStore store;
  Font font = test_font(tmp);
  store.push(font.info(), std::make_unique<CountingSource>(std::nullopt, bad));
  store.push(font.info(), std::make_unique<CountingSource>(font, good));
  for (int i = 0; i < 3; i++) {
    EXPECT_FALSE(store.font(0));
    EXPECT_TRUE(store.font(1));
  }
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(good, 1);
}

// Validation asks the answer's hash alone; it must be the hash of what `font` hands out, and
// asking it first must load the slot as `font` would.
TEST(FontStore, AFontsAnswerIsTheHashOfTheFontHandedOut) {
  TempFolder tmp;
  std::atomic<int> good = 0, bad = 0;
  FontStore store;
  Font font = test_font(tmp);
  store.push(font.info(), std::make_unique<CountingSource>(std::nullopt, bad));
  store.push(font.info(), std::make_unique<CountingSource>(font, good));
  EXPECT_NE(store.font_answer(1), world_answer::font(std::nullopt));
  for (size_t index : {size_t{0}, size_t{1}, size_t{2}, SIZE_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(store.font_answer(index), world_answer::font(store.font(index)));
  }
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(good, 1);
}

TEST(FontStore, ConcurrentCallersShareOneLoad) {
  TempFolder tmp;
  std::atomic<int> loads = 0;
  FontStore store;
  Font font = test_font(tmp);
  store.push(font.info(), std::make_unique<CountingSource>(font, loads));
  std::vector<std::optional<Font>> got(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); i++) threads.emplace_back([&, i] { got[i] = store.font(0); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(loads, 1);
  for (const std::optional<Font>& font : got) {
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->data().ptr_eq(got[0]->data()));
  }
}

TEST(MappedFontSource, LoadsTheFaceOrNothingWhenTheFileChanged) {
  TempFolder tmp;
  std::string trio = tmp.font("trio.ttc", "trio.ttc");
  std::optional<Font> second = MappedFontSource(trio, 1).load();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->index(), 1u);
  EXPECT_EQ(second->info().variant.weight.value, 700);
  EXPECT_FALSE(MappedFontSource(trio, 3).load());

  struct Case {
    const char* name;
    void (*change)(const std::string& path);
  };
  const Case cases[] = {
      {"vanished", [](const std::string& path) { std::remove(path.c_str()); }},
      {"truncated", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 100), 0); }},
      {"emptied", [](const std::string& path) { ASSERT_EQ(truncate(path.c_str(), 0), 0); }},
      {"replaced", [](const std::string& path) { std::ofstream(path) << "no font any more"; }},
      {"a folder now", [](const std::string& path) {
         std::remove(path.c_str());
         mkdir(path.c_str(), 0755);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tmp.font(std::string(c.name) + ".ttf", "regular.ttf");
    MappedFontSource source(path, 0);
    c.change(path);
    EXPECT_FALSE(source.load());
  }
}

TEST(MappedFile, MapsRegularFilesThatHoldBytes) {
  TempFolder tmp;
  std::optional<Bytes> bytes = map_file(tmp.write("a.bin", "abc"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->as_chars(), "abc");
  EXPECT_FALSE(map_file(tmp.write("empty", "")));
  EXPECT_FALSE(map_file(tmp.folder("dir")));
  EXPECT_FALSE(map_file(tmp.path("missing")));
}

}  // namespace font_store_test
}  // namespace runel::kit
