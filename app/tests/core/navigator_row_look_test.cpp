/*
 * Feeds plain row states to the functions that choose a navigator row's background, ink and indent
 * and compares the answers with a table, without a widget or shared state.
 */
#include "core/navigator/navigator_row_look.h"

#include <gtest/gtest.h>

namespace navigator_row_look_test {

using Fill = NavigatorRowFill;

TEST(NavigatorRowLook, SelectedRunsJoinIntoBlocksAndFocusPicksTheFill) {
  struct Case {
    const char* name;
    NavigatorRowState row;
    NavigatorRowBackground expected;
    bool whiteInk;
  };
  // The two numbers belong to the top and bottom edge: 0 where the row joins a selected neighbour,
  // 7 where it is free. The top row of three is therefore 7, 0. A targeted folder keeps 7, 7 even
  // with joins on both sides.
  const Case cases[] = {
      {"alone, focused", {.isSelected = true, .isFocused = true}, {Fill::accent, 7, 7}, true},
      {"top of three", {.isSelected = true, .isFocused = true, .joinsBelow = true}, {Fill::accent, 7, 0}, true},
      {"middle of three", {.isSelected = true, .isFocused = true, .joinsAbove = true, .joinsBelow = true}, {Fill::accent, 0, 0}, true},
      {"bottom of three", {.isSelected = true, .isFocused = true, .joinsAbove = true}, {Fill::accent, 0, 7}, true},
      // A gap means no join: each of two rows is a block of its own.
      {"unfocused", {.isSelected = true}, {Fill::unemphasized, 7, 7}, false},
      {"pending file", {.isPending = true}, {Fill::pending, 7, 7}, false},
      {"pending folder", {.isDirectory = true, .isPending = true}, {Fill::clear, 7, 7}, false},
      {"plain", {}, {Fill::clear, 7, 7}, false},
      {"targeted folder in a block",
       {.isDirectory = true, .isSelected = true, .isFocused = true, .isTargeted = true, .joinsAbove = true, .joinsBelow = true},
       {Fill::accent, 7, 7},
       true},
      {"targeted folder, not selected", {.isDirectory = true, .isFocused = true, .isTargeted = true}, {Fill::accent, 7, 7}, true},
      {"a file is no target", {.isTargeted = true}, {Fill::clear, 7, 7}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NavigatorRowLook::background(c.row), c.expected);
    // In this table white ink goes with the accent fill and with no other.
    EXPECT_EQ(NavigatorRowLook::hasWhiteInk(c.row), c.whiteInk);
  }
  EXPECT_EQ(NavigatorRowLook::indent(0), 8);
  // Fits a base of 8 plus 16 for each level: 8 + 3 * 16 = 56.
  EXPECT_EQ(NavigatorRowLook::indent(3), 56);
}

}  // namespace navigator_row_look_test
