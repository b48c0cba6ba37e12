/*
 * Builds destinations of a given number of bytes and checks that `Url::new_` takes 1 and 8000 but
 * refuses 0 and 8001, each with its own message.
 */
#include "runel/eval/url.h"

#include <gtest/gtest.h>

#include <string>

namespace runel {
namespace url_test {

TEST(Url, ChecksTheLengthOfTheDestination) {
  struct Case {
    size_t length;
    const char* error;
  };
  const Case cases[] = {{1, nullptr}, {8000, nullptr}, {8001, "URL is too long"}, {0, "URL must not be empty"}};
  for (const Case& c : cases) {
    auto url = Url::new_(SharedString(std::string(c.length, 'a')));
    if (c.error) {
      // ASSERT, because `error()` is read next.
      ASSERT_TRUE(url.is_err()) << c.length;
      EXPECT_EQ(url.error().view(), c.error);
    } else {
      ASSERT_TRUE(url.is_ok()) << c.length;
      EXPECT_EQ(url.value().as_str().size(), c.length);
    }
  }
}

}  // namespace url_test
}  // namespace runel
