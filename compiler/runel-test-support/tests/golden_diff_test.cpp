// The golden diff: where it starts, how much of each side it shows, and where the sides agree again.
#include <gtest/gtest.h>

#include "runel/test_support/golden.h"

namespace runel::golden_diff_test {

// One row: name labels a failure, and diff is the exact text expected from golden_diff.
struct Case {
  const char* name;
  const char* expected;
  const char* actual;
  const char* diff;
};

TEST(GoldenDiff, ShowsTheChangedLinesBetweenTheirContext) {
  const Case kCases[] = {
      {"equal texts give nothing", "a\nb\n", "a\nb\n", ""},
      {"a changed line between equal ones", "a\nb\nc\nd\ne\nf\n", "a\nb\nc\nX\ne\nf\n",
       "first difference at line 4 (expected 6 lines, actual 6):\n  a\n  b\n  c\n- d\n+ X\n  e\n  f\n"},
      {"only three lines of context before it", "1\n2\n3\n4\n5\n", "1\n2\n3\n4\nX\n",
       "first difference at line 5 (expected 5 lines, actual 5):\n  2\n  3\n  4\n- 5\n+ X\n"},
      {"an inserted line", "a\nb\nc\n", "a\nX\nb\nc\n",
       "first difference at line 2 (expected 3 lines, actual 4):\n  a\n+ X\n  b\n  c\n"},
      {"lines missing at the end", "a\nb\nc\n", "a\n",
       "first difference at line 2 (expected 3 lines, actual 1):\n  a\n- b\n- c\n"},
      {"a missing final line feed", "a\nb\n", "a\nb",
       "first difference at line 2 (expected 2 lines, actual 2):\n  a\n- b\n+ b (no line feed at the end)\n"},
      {"sides that never agree again show four lines each", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n",
       "first difference at line 1 (expected 10 lines, actual 10):\n- 1\n- 2\n- 3\n- 4\n+ a\n+ b\n+ c\n+ d\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The std::string result is compared with a const char* by its characters, so every space,
    // count and line feed matters.
    EXPECT_EQ(test_support::golden_diff(c.expected, c.actual), c.diff);
  }
}

}  // namespace runel::golden_diff_test
