/*
 * Checks that the cast between strings and Linebreaks takes two exact spellings, refuses near
 * misses in case, spacing or spelling with one fixed message, and writes the enum back as its
 * string.
 */
#include "runel/library/gen/model/par.gen.h"

#include <gtest/gtest.h>

namespace runel {
namespace linebreaks_test {

TEST(Linebreaks, AcceptsExactlyTheTwoStrings) {
  EXPECT_EQ(*from_value<Linebreaks>(Value::str("simple")), Linebreaks::Simple);
  EXPECT_EQ(*from_value<Linebreaks>(Value::str("optimized")), Linebreaks::Optimized);
  for (const char* text : {"Simple", " simple", "optimised"}) {
    auto result = from_value<Linebreaks>(Value::str(text));
    ASSERT_TRUE(result.is_err()) << text;
    EXPECT_EQ(result.error().message(), "expected \"simple\" or \"optimized\"") << text;
  }
  EXPECT_TRUE(into_value(Linebreaks::Optimized).eq(Value::str("optimized")));
}

}  // namespace linebreaks_test
}  // namespace runel
