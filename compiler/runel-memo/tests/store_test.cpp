#include "runel/memo/store_impl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runel/memo/eviction.h"

namespace store_test {

using runel::memo::Aging;
using runel::memo::Dropped;
using runel::memo::Held;
using runel::memo::Store;

using Strings = Store<std::map<int, Held<std::string>>>;

std::vector<int> keys_of(const Strings& store) {
  std::vector<int> keys;
  store.read().each([&](int key, const auto&) { keys.push_back(key); });
  return keys;
}

// Past a budget the oldest additions go first and the newest stays, even alone over the bytes; a
// value assigned anew counts as a new addition, a found one does not.
TEST(MemoStore, BudgetsDropTheOldestAdditions) {
  Strings::Options options;
  options.max_entries = 3;
  options.max_bytes = 10;
  options.bytes = [](const std::string& s) { return static_cast<uint64_t>(s.size()); };
  Strings store("test store budget", options);
  for (int key : {1, 2, 3}) store.write().emplace(key, "ab");
  store.write().assign(1, "cd");
  EXPECT_FALSE(store.write().emplace(2, "zz").second);
  store.write().emplace(4, "ef");
  EXPECT_EQ(keys_of(store), (std::vector<int>{1, 3, 4})) << "2 was the oldest addition";
  store.write().emplace(5, "0123456789");
  EXPECT_EQ(keys_of(store), (std::vector<int>{5})) << "the bytes push out all but the newest";
  store.write().emplace(6, "0123456789a");
  EXPECT_EQ(keys_of(store), (std::vector<int>{6}));
  store.evict(0);
  store.write().emplace(7, "0123456789");
  EXPECT_EQ(keys_of(store), (std::vector<int>{7})) << "emptying forgets the bytes";
}

// A turn drops what the last generations neither added nor marked; the rounds leave an emptied-only
// store alone until `evict(0)`.
TEST(MemoStore, TurnsAndEmptiedOnlyAging) {
  Strings::Options options;
  options.aging = Aging::Emptied;
  Strings store("test store turns", options);
  for (int key : {1, 2, 3}) store.write().emplace(key, "x");
  {
    auto reader = store.read();
    reader.mark(*reader.find(2));
  }
  store.turn(1, nullptr);
  EXPECT_EQ(store.size(), 3u) << "each was added or marked in the generation that ended";
  {
    auto reader = store.read();
    reader.mark(*reader.find(2));
  }
  store.write().emplace(4, "x");
  Dropped dropped;
  store.turn(1, &dropped);
  EXPECT_EQ(keys_of(store), (std::vector<int>{2, 4}));
  EXPECT_EQ(dropped.size(), 1u) << "one list of the dropped, still owned";
  store.turn(2, nullptr);
  EXPECT_EQ(keys_of(store), (std::vector<int>{2, 4})) << "two generations kept";
  for (int round = 0; round < 5; round++) runel::memo::evict(1);
  EXPECT_EQ(store.size(), 2u);
  store.evict(0);
  EXPECT_EQ(store.size(), 0u);
}

// A sharded store of values that cannot move: each shard ages on its own walk and gives back what
// it drops through `evict_into`.
struct Pinned {
  explicit Pinned(int v) : v(v) {}
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  int v;
};

TEST(MemoStore, ShardsAgeAndHandOverWhatTheyDrop) {
  Store<std::unordered_map<uint64_t, Held<Pinned>>, 4> store("test store shards");
  auto word = [](uint64_t key) { return key << 62; };
  for (uint64_t key = 0; key < 4; key++) store.write(word(key)).emplace(key, static_cast<int>(key));
  EXPECT_EQ(store.size(), 4u);
  runel::memo::evict(2);
  for (uint64_t key : {0u, 3u}) {
    auto reader = store.read(word(key));
    ASSERT_NE(reader.find(key), nullptr);
    EXPECT_EQ(reader.find(key)->value.v, static_cast<int>(key));
    reader.use(*reader.find(key));
    EXPECT_EQ(reader.find(key + 1 == 4 ? 0 : key + 1), nullptr) << "another shard's key";
  }
  runel::memo::evict(2);
  runel::memo::evict(2);
  EXPECT_EQ(store.size(), 2u) << "1 and 2 went unused for three rounds";
  EXPECT_NE(store.read(word(3)).find(uint64_t{3}), nullptr);
  Dropped dropped;
  store.evict_into(0, dropped);
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(dropped.size(), 2u) << "a map from each shard that held entries";
}

}  // namespace store_test
