/*
 * Runs validate_utf8 over a table of texts and compares either its success or the position and
 * length of the first error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runel/utils/utf8.h"

namespace runel::utf8_test {

TEST(ValidateUtf8, FindsTheFirstBadSequenceAfterRunsOfAscii) {
  struct Case {
    std::string text;
    std::optional<size_t> valid_up_to;  // none: valid
    // None as well when the text merely ends inside a character: a lone C3 at the end gives 13 and
    // no length, while E2 followed by 28 gives 1, as 28 cannot continue it.
    std::optional<uint8_t> error_len;
  };
  const Case cases[] = {
      {"", std::nullopt, std::nullopt},
      {"aaaaaaaaaaaaa", std::nullopt, std::nullopt},
      {"aaaaaaaaaaaaa\xC3\xA9" "aaaaaaaaaaaaa\xF0\x9D\x84\x9E", std::nullopt, std::nullopt},
      // A character that straddles an eight-byte step.
      {"abcdef\xE2\x82\xAC" "abcdefgh", std::nullopt, std::nullopt},
      {"aaaaaaaaaaaaa\xFF" "aaaaaaaaaaaaa", 13, 1},
      {"abcdefgh\x80", 8, 1},
      {"aaaaaaaaaaaaa\xC3", 13, std::nullopt},
      {"abcdefg\xE2\x28\xA1" "abcdefgh", 7, 1},
      {"abcdefghijklmnop\xF0\x9D\x84", 16, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto result = validate_utf8(c.text);
    ASSERT_EQ(result.is_ok(), !c.valid_up_to);
    if (!c.valid_up_to) continue;
    EXPECT_EQ(result.error().valid_up_to, *c.valid_up_to);
    EXPECT_EQ(result.error().error_len, c.error_len);
  }
}

}  // namespace runel::utf8_test
