/*
 * Checks that shrink_exact brings the capacity down to exactly the size, for a vector and a
 * string, and leaves the contents as they were.
 */
#include "runel/utils/shrink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace runel {
namespace shrink_test {

TEST(ShrinkExact, LeavesNoSpareRoomAndKeepsTheElementsInOrder) {
  for (size_t count : {0, 1, 5, 33}) {
    std::vector<std::unique_ptr<int>> list;
    for (size_t i = 0; i < count; i++) list.push_back(std::make_unique<int>(static_cast<int>(i)));
    // At least 8 slots stay spare, so even count 0 starts with an allocation to give back.
    list.reserve(count * 2 + 8);
    shrink_exact(list);
    EXPECT_EQ(list.capacity(), count);
    ASSERT_EQ(list.size(), count);
    for (size_t i = 0; i < count; i++) EXPECT_EQ(*list[i], static_cast<int>(i));
  }
}

TEST(ShrinkExact, LeavesAStringNoMoreRoomThanItsCharacters) {
  std::string text(100, 'x');
  text.reserve(1000);
  text.back() = 'y';
  shrink_exact(text);
  EXPECT_EQ(text.capacity(), 100u);
  EXPECT_EQ(text, std::string(99, 'x') + "y");
}

}  // namespace shrink_test
}  // namespace runel
