#include "runel/utils/populate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace runel {
namespace {

// Mapping fresh pages in keeps what they hold, whoever writes them meanwhile, with the range's
// edges off page bounds; a set stop ends it early, and an empty range does nothing.
TEST(PopulatePages, KeepsWhatTheMemoryHoldsWhileAnotherThreadWrites) {
  constexpr size_t kWords = (size_t{8} << 20) / sizeof(uint64_t);
  // Left unwritten, so that the pages are fresh; only the words below are read back.
  std::unique_ptr<uint64_t[]> words(new uint64_t[kWords + 2]);
  words[0] = words[kWords + 1] = 5;
  uint64_t* data = words.get() + 1;
  for (size_t i = 0; i < kWords; i += 4096) data[i] = i * 7 + 1;
  std::thread writer([&] {
    for (size_t i = 2048; i < kWords; i += 4096) data[i] = i * 3 + 2;
  });
  populate_pages(data, kWords * sizeof(uint64_t));
  writer.join();
  for (size_t i = 0; i < kWords; i += 2048) ASSERT_EQ(data[i], i % 4096 == 0 ? i * 7 + 1 : i * 3 + 2) << i;

  std::atomic<bool> stop{true};
  populate_pages(data, kWords * sizeof(uint64_t), &stop);
  populate_pages(data, 0);
  EXPECT_EQ(data[0], 1u);
  EXPECT_EQ(words[0], 5u);
  EXPECT_EQ(words[kWords + 1], 5u);
}

}  // namespace
}  // namespace runel
