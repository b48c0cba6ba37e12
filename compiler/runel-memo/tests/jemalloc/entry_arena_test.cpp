// Under jemalloc, as the command-line tool runs: entries come from an arena of their own, and the
// pages they empty go back to the system at once.
#include "runel/memo/entry_heap.h"
#include "runel/memo/release.h"

#include <gtest/gtest.h>

#include <jemalloc/jemalloc.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace entry_arena_test {

using runel::memo::entry_allocate;
using runel::memo::entry_free;

unsigned arena_of(void* block) {
  unsigned arena = 0;
  size_t size = sizeof(arena);
  EXPECT_EQ(mallctl("arenas.lookup", &arena, &size, &block, sizeof(block)), 0);
  return arena;
}

size_t dirty_pages(unsigned arena) {
  uint64_t epoch = 1;
  size_t epoch_size = sizeof(epoch);
  mallctl("epoch", &epoch, &epoch_size, &epoch, epoch_size);
  size_t pages = 0;
  size_t size = sizeof(pages);
  const std::string key = "stats.arenas." + std::to_string(arena) + ".pdirty";
  EXPECT_EQ(mallctl(key.c_str(), &pages, &size, nullptr, 0), 0);
  return pages;
}

TEST(EntryArena, EntriesLiveApartAndGiveTheirPagesBack) {
  void* plain = std::malloc(96);
  void* first = entry_allocate(96, 16);
  const unsigned entries = arena_of(first);
  EXPECT_NE(entries, arena_of(plain));
  std::free(plain);

  // Enough blocks of a few sizes for many slabs; freed from another thread too, as the releasing
  // thread frees them.
  std::vector<std::pair<void*, size_t>> blocks{{first, 96}};
  for (size_t i = 0; i < 20000; i++) {
    const size_t bytes = 48 + 16 * (i % 12);
    blocks.push_back({entry_allocate(bytes, 16), bytes});
    EXPECT_EQ(arena_of(blocks.back().first), entries);
  }
  std::thread([&] {
    for (size_t i = 1; i < blocks.size(); i += 2) entry_free(blocks[i].first, blocks[i].second, 16);
  }).join();
  for (size_t i = 0; i < blocks.size(); i += 2) entry_free(blocks[i].first, blocks[i].second, 16);
  // What the thread caches still hold stays active; every emptied page is purged.
  EXPECT_EQ(dirty_pages(entries), 0u);
}

TEST(FreedPages, GoBackWhenAsked) {
  std::vector<void*> blocks;
  for (size_t i = 0; i < 20000; i++) blocks.push_back(std::malloc(256));
  const unsigned arena = arena_of(blocks.front());
  for (void* block : blocks) std::free(block);
  // The allocator's own delay keeps the emptied pages for seconds here.
  ASSERT_GT(dirty_pages(arena), 0u);
  runel::memo::return_freed_pages_now();
  EXPECT_EQ(dirty_pages(arena), 0u);
}

}  // namespace entry_arena_test
