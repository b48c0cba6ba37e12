/*
 * Checks what a context gives out when its location, its styles or both are absent, and how
 * locations compare, hash and print. A context passes introspect when it has at least one of the
 * two, while location and styles each need their own part. The helper expect_unknown holds the
 * message and the ordered hints that these failures share.
 */
#include "runel/library/foundations/context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/location.h"
#include "runel/library/text/text_elem.h"
#include "runel/utils/hash.h"

#include "native_call.h"

namespace runel {
namespace context_test {

const char* const kMessage = "can only be used when context is known";
const std::vector<std::string> kHints = {
    "try wrapping this in a `context` expression",
    "the `context` expression should wrap everything that depends on this function",
};

std::vector<std::string> hints(const HintedString& error) {
  std::vector<std::string> out;
  for (const SharedString& hint : error.hints()) out.push_back(hint.str());
  return out;
}

void expect_unknown(const HintedString& error) {
  EXPECT_EQ(error.message(), kMessage);
  EXPECT_EQ(hints(error), kHints);
}

TEST(Context, LocationOrStylesSufficeToIntrospect) {
  Location here(u128{42});
  Context located(here, std::nullopt);
  EXPECT_TRUE(located.introspect().is_ok());
  ASSERT_TRUE(located.location().is_ok());
  EXPECT_EQ(located.location().value(), here);
  // A known location does not stand in for styles: introspect succeeds on this context, yet styles
  // still fails.
  ASSERT_TRUE(located.styles().is_err());
  expect_unknown(located.styles().error());

  Context styled(std::nullopt, test_support::text_size_chain(Abs::pt(10)));
  EXPECT_TRUE(styled.introspect().is_ok());
  ASSERT_TRUE(styled.styles().is_ok());
  EXPECT_EQ(TextElem::resolved_size(styled.styles().value()), Abs::pt(10));
  ASSERT_TRUE(styled.location().is_err());
  expect_unknown(styled.location().error());
}

TEST(Context, NothingKnown) {
  Context none;
  ASSERT_TRUE(none.introspect().is_err());
  expect_unknown(none.introspect().error());
  EXPECT_TRUE(none.location().is_err());
  EXPECT_TRUE(none.styles().is_err());
}

TEST(Location, IdentityIsTheWholeHash) {
  // Locations differing only in the high word must stay apart.
  u128 low = 7;
  // The value is 2^64 + 7, so its low 64 bits equal those of low.
  u128 high = (u128{1} << 64) | 7;
  EXPECT_EQ(Location(low), Location(low));
  EXPECT_NE(Location(low), Location(high));
  EXPECT_EQ(hash128(Location(high)), hash128(high));
  // 2^64 + 7 prints as 7, so the debug text cannot be used to tell locations apart.
  EXPECT_EQ(Location(high).debug(), "Location(7)");
}

}  // namespace context_test
}  // namespace runel
