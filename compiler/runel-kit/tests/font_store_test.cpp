// The font store's slots: loaded once, on demand, from any number of threads; and mapped files.
#include "runel/kit/font_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "runel/kit/mapped_file.h"
#include "runel/library/engine/world_call.h"
#include "runel/library/text/font/embedded.h"
#include "runel/library/gen/text/text.gen.h"
#include "temp_folder.h"

namespace runel::kit {
namespace font_store_test {

using test::TempFolder;

// Answers a fixed font (or none) and counts how often it was asked.
class CountingSource final : public FontSource {
 public:
  // The counter is borrowed, not owned. A test must declare it before the store that takes this
  // source, so that it is destroyed after the store.
  CountingSource(std::optional<Font> font, std::atomic<int>& loads) : m_font(std::move(font)), m_loads(loads) {}
  std::optional<Font> load() const override {
    // Counted before the sleep, so a second caller that slips into the load shows up in the count
    // even while the first is still waiting. The counter is atomic because such callers would be
    // on different threads.
    m_loads++;
    // Long enough for concurrent first callers to meet inside the load.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Hands out a copy of the held font, or nothing when the source was built with `std::nullopt`
    // to play a font that fails to load.
    return m_font;
  }

 private:
  std::optional<Font> m_font;
  std::atomic<int>& m_loads;
};

// The font is read from a file in `tmp`, so tests declare the folder first and it outlives both
// font and store. If the file cannot be mapped, `value()` throws and the test ends here instead of
// going on without a font.
Font test_font(const TempFolder& tmp) {
  return Font::new_(map_file(tmp.font("regular.ttf", "regular.ttf")).value(), 0).value();
}

TEST(FontStore, AnIndexPastTheSlotsGivesNothingAndLoadsNothing) {
  TempFolder tmp;
  std::atomic<int> loads = 0;
  FontStore store;
  // In an empty store even index 0 is past the end.
  EXPECT_FALSE(store.font(0));
  Font font = test_font(tmp);
  store.push(font.info(), std::make_unique<CountingSource>(font, loads));
  // One push adds both an entry to the book and a slot, so the two lengths stay in step and an
  // index means the same font in both.
  EXPECT_EQ(store.book().len(), 1u);
  EXPECT_EQ(store.len(), 1u);
  EXPECT_FALSE(store.font(1));
  // The largest index catches a bound check written as `index + 1 <= len`: the sum would wrap to 0
  // and pass.
  EXPECT_FALSE(store.font(SIZE_MAX));
  EXPECT_EQ(loads, 0);
}

TEST(FontStore, LoadsEachSlotOnceAndKeepsAFailure) {
  TempFolder tmp;
  std::atomic<int> good = 0, bad = 0;
  FontStore store;
  Font font = test_font(tmp);
  // The book's entry comes from `info`, not from the source, so slot 0 is listed like a good font
  // although its source gives nothing.
  store.push(font.info(), std::make_unique<CountingSource>(std::nullopt, bad));
  store.push(font.info(), std::make_unique<CountingSource>(font, good));
  // Three rounds against one expected load per slot. If an empty result were taken for "not loaded
  // yet", `bad` would reach 3 here.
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
  // Asked before any call of `font`, so the load of slot 1 has to come from `font_answer` itself.
  // The inequality also keeps the loop below honest: there, two "no font" hashes for slot 1 would
  // compare equal.
  EXPECT_NE(store.font_answer(1), world_answer::font(std::nullopt));
  // In turn: a source that fails, one that works, the first index past the two slots, and the
  // largest index. The order in which the two arguments of EXPECT_EQ are evaluated is open, so
  // either call may be the one that loads slot 0.
  for (size_t index : {size_t{0}, size_t{1}, size_t{2}, SIZE_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(store.font_answer(index), world_answer::font(store.font(index)));
  }
  // Both ways of asking share one load per slot, and that holds for the failed slot too.
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(good, 1);
}

TEST(FontStore, ConcurrentCallersShareOneLoad) {
  TempFolder tmp;
  std::atomic<int> loads = 0;
  FontStore store;
  Font font = test_font(tmp);
  store.push(font.info(), std::make_unique<CountingSource>(font, loads));
  // Sized before the threads start and not resized after. Each thread writes its own element, so
  // the vector needs no lock.
  std::vector<std::optional<Font>> got(8);
  std::vector<std::thread> threads;
  // `i` is captured by value because the loop changes it while threads are already running.
  for (size_t i = 0; i < got.size(); i++) threads.emplace_back([&, i] { got[i] = store.font(0); });
  // The results and the count may be read once all threads are joined, not before.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(loads, 1);
  for (const std::optional<Font>& font : got) {
    ASSERT_TRUE(font);
    // Checks for the same data in memory, not for equal bytes: two separate loads of one file
    // would have equal bytes too. The first round has already asserted that `got[0]` holds a font.
    EXPECT_TRUE(font->data().ptr_eq(got[0]->data()));
  }
}

TEST(MappedFontSource, LoadsTheFaceOrNothingWhenTheFileChanged) {
  TempFolder tmp;
  std::string trio = tmp.font("trio.ttc", "trio.ttc");
  // Face indices count from 0, so in this collection of three, 1 is the second face and 3 is the
  // first index past the end.
  std::optional<Font> second = MappedFontSource(trio, 1).load();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->index(), 1u);
  EXPECT_EQ(second->info().variant.weight.value, 700);
  EXPECT_FALSE(MappedFontSource(trio, 3).load());

  // Lambdas without captures convert to the plain function pointer. A failed ASSERT inside one
  // returns from that lambda alone; the loop below still goes on.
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
         // The file has to go first, since mkdir fails while the name is taken.
         std::remove(path.c_str());
         mkdir(path.c_str(), 0755);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on a font file of its own, so one change cannot spoil the next case.
    std::string path = tmp.font(std::string(c.name) + ".ttf", "regular.ttf");
    // The source is built while the file is still whole and the change comes after, so it is
    // `load` that has to notice it.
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

// The resident size of the mapping that holds `address`, as the system counts it.
size_t resident_kb(const void* address) {
  // Compared as an integer, because smaps gives its ranges as hexadecimal numbers.
  auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    uintptr_t low = 0;
    uintptr_t high = 0;
    char dash = 0;
    std::istringstream head(line);
    // A mapping starts with a line such as `7f00-8f00 r--p`; the lines after it are fields such as
    // `Rss:`. A field name may begin with a hex digit, as in `Anonymous:`, where `A` parses as a
    // number; the dash tells the two kinds apart.
    if (head >> std::hex >> low >> dash >> high && dash == '-') {
      // The upper end is not part of the range; it may be the start of the next mapping.
      inside = at >= low && at < high;
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      // Skips the four characters of `Rss:`; stoul passes over the blanks and stops at the unit,
      // so `Rss:   256 kB` gives 256.
      return std::stoul(line.substr(4));
    }
  }
  // Also the answer when no mapping holds the address.
  return 0;
}

// Bytes on a page-aligned heap block: what a release that ignored the kind would wipe.
class AlignedPayload final : public BytesPayload {
 public:
  // aligned_alloc is given a multiple of the alignment: 5000 bytes are rounded up to 8192, while
  // 262144 stay as they are. `m_size` keeps the true length, so the padding is not part of the
  // bytes.
  explicit AlignedPayload(const std::string& text)
      : m_size(text.size()), m_data(static_cast<uint8_t*>(std::aligned_alloc(4096, (text.size() + 4095) / 4096 * 4096))) {
    std::memcpy(m_data, text.data(), m_size);
  }
  ~AlignedPayload() override { std::free(m_data); }
  // The address of a static member differs from that of any other object, which makes it an id for
  // this class; the value stored there does not matter.
  u128 type_id() const override { return static_cast<u128>(reinterpret_cast<uintptr_t>(&kTag)); }
  std::span<const uint8_t> as_bytes() const override { return {m_data, m_size}; }
  std::optional<std::string_view> as_text() const override { return std::nullopt; }

 private:
  static constexpr char kTag = 0;
  size_t m_size;
  uint8_t* m_data;
};

TEST(MappedFile, ReleasedPagesLeaveTheResidentSetAndReadTheSameAgain) {
  TempFolder tmp;
  std::string text(256 << 10, '\0');
  // The text holds no zero byte, so a page that came back wiped would differ. The letters step by
  // 7919 % 26 = 15 and repeat after 26 places, which does not divide 4096, so neighbouring pages
  // differ as well.
  for (size_t i = 0; i < text.size(); i++) text[i] = static_cast<char>('a' + i * 7919 % 26);
  std::optional<Bytes> mapped = map_file(tmp.write("big.bin", text));
  ASSERT_TRUE(mapped);
  // Compared whole: a failure would print a quarter of a megabyte.
  ASSERT_TRUE(mapped->as_chars() == text);
  const void* start = mapped->deref().data();
  // The comparison above has read the whole file, so nearly all of its 256 kB should be resident;
  // 200 leaves some slack. It also shows that the mapping was found, which the 0 below relies on.
  EXPECT_GE(resident_kb(start), 200u);
  release_pages(*mapped);
  EXPECT_EQ(resident_kb(start), 0u);
  EXPECT_TRUE(mapped->as_chars() == text);

  // The program's own font file: its inner pages go, and it reads the same.
  const Bytes& builtin = embedded_fonts()[0];
  // The copy is what the font is compared with later, and making it reads each byte, which brings
  // the pages in before they are counted.
  std::string copy(builtin.as_chars());
  size_t before = resident_kb(builtin.deref().data());
  release_pages(builtin);
  // Signed, since a resident size that grew would wrap around as size_t and pass. The 8 kB allowed
  // for are two pages of 4 kB, one at each end, that the font may share with other data.
  EXPECT_GE(static_cast<long>(before) - static_cast<long>(resident_kb(builtin.deref().data())),
            static_cast<long>(builtin.size() / 1024) - 8);
  EXPECT_TRUE(builtin.as_chars() == copy);

  // Bytes that do not come from a mapped file: page-aligned heap memory, a plain string and
  // nothing at all. Releasing them must leave the content as it was.
  for (const Bytes& other : {Bytes::from_payload(std::make_unique<AlignedPayload>(text)), Bytes::from_string(text), Bytes()}) {
    release_pages(other);
    EXPECT_TRUE(other.as_chars() == (other.empty() ? std::string() : text));
  }
}

}  // namespace font_store_test
}  // namespace runel::kit
