// Entries' memory under whichever allocator the process has: blocks of every size and alignment
// the records ask for are aligned, hold their bytes and go back whole.
#include "runel/memo/entry_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace entry_heap_test {

using runel::memo::entry_allocate;
using runel::memo::entry_free;

TEST(EntryHeap, BlocksAreAlignedAndKeepTheirBytes) {
  struct Case {
    size_t bytes;
    size_t align;
  };
  // Small and page-sized blocks, the default alignment and over-aligned records.
  const Case cases[] = {{1, 1}, {24, 8}, {48, 16}, {64, 32}, {96, 64}, {4096, 64}, {5000, 128}, {70000, 16}};
  struct Block {
    Case c;
    unsigned char* data;
  };
  std::vector<Block> blocks;
  for (int round = 0; round < 3; round++) {
    for (const Case& c : cases) {
      auto* data = static_cast<unsigned char*>(entry_allocate(c.bytes, c.align));
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % c.align, 0u) << c.bytes << " bytes at " << c.align;
      std::memset(data, static_cast<int>(blocks.size() & 0xFF), c.bytes);
      blocks.push_back({c, data});
    }
  }
  // No block overlaps another: each still holds what was written into it.
  for (size_t i = 0; i < blocks.size(); i++) {
    const Block& block = blocks[i];
    for (size_t k = 0; k < block.c.bytes; k++) ASSERT_EQ(block.data[k], i & 0xFF) << "block " << i;
    entry_free(block.data, block.c.bytes, block.c.align);
  }
}

TEST(EntryHeap, SharedEntriesGoBackThroughTheirAllocator) {
  struct alignas(64) Wide {
    int value;
  };
  std::weak_ptr<Wide> gone;
  {
    auto entry = std::allocate_shared<Wide>(runel::memo::EntryAllocator<Wide>(), Wide{7});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(entry.get()) % 64, 0u);
    EXPECT_EQ(entry->value, 7);
    gone = entry;
  }
  EXPECT_TRUE(gone.expired());
}

}  // namespace entry_heap_test
