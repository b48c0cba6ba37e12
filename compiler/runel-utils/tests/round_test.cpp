#include "runel/utils/round.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace runel {
namespace round_test {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Round, FloatWithPrecision) {
  struct Case {
    double x;
    int16_t digits;
    double expected;
  };
  const Case cases[] = {
      {2.5, 0, 3.0},
      {-2.5, 0, -3.0},
      {0.49999999999999994, 0, 0.0},  // the largest double below a half must not round up
      {-0.49999999999999994, 0, -0.0},
      {1.2345, 2, 1.23},
      {1.005, 2, 1.0},  // 1.005 is stored just below itself
      {-1.2355, 3, -1.236},
      {1234.5, -2, 1200.0},
      {1.0005, 3, 1.001},  // exact powers of ten: 1.001, not 1001 / 1000.0000000000001
      {123456.789, 4, 123456.789},
      {0.123456785, 8, 0.12345679},
      {1250.0, -2, 1300.0},
      {-1250.0, -2, -1300.0},
      {0.1 + 0.2, 14, 0.3},
      {0.1 + 0.2, 15, 0.1 + 0.2},  // 15 places or more: unchanged
      {1.23456789, 400, 1.23456789},
      {9007199254740993.0, 2, 9007199254740993.0},  // beyond 2^53: already an integer
      {1e300, -300, 1e300},
      {kInf, 2, kInf},
      {-kInf, -3, -kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " with " << c.digits << " places");
    double got = round::round_with_precision(c.x, c.digits);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected));
  }
  EXPECT_TRUE(std::isnan(round::round_with_precision(std::nan(""), 2)));
}

TEST(Round, FarNegativePlacesGiveSignedZero) {
  for (int16_t digits : {int16_t{-309}, int16_t{-400}, int16_t{-32768}}) {
    SCOPED_TRACE(digits);
    double pos = round::round_with_precision(123.0, digits);
    double neg = round::round_with_precision(-123.0, digits);
    EXPECT_EQ(pos, 0.0);
    EXPECT_FALSE(std::signbit(pos));
    EXPECT_EQ(neg, 0.0);
    EXPECT_TRUE(std::signbit(neg));
  }
  // -308 still divides by a finite power of ten.
  EXPECT_DOUBLE_EQ(round::round_with_precision(1e308, -308), 1e308);
  EXPECT_EQ(round::round_with_precision(4e307, -308), 0.0);
}

TEST(Round, IntWithPrecision) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t n;
    int16_t digits;
    std::optional<int64_t> expected;
  };
  const Case cases[] = {
      {145, -2, 100},  // only the tens digit decides: 14|5 keeps 14
      {149, -2, 100},
      {150, -2, 200},
      {151, -2, 200},
      {-155, -2, -200},
      {-145, -2, -100},
      {5, -1, 10},
      {49, -2, 0},  // 4 rounds down to nothing
      {50, -2, 100},
      {54, -1, 50},
      {55, -1, 60},
      {1234, 0, 1234},
      {1234, 3, 1234},
      {kMax, -1, std::nullopt},   // 922...807 rounds up past the maximum
      {kMax, -19, std::nullopt},  // 9 rounds up to 10, times 10^18
      {kMin, -1, std::nullopt},
      {kMin, -19, std::nullopt},  // -9.2e18 rounds to -1e19
      {kMax, -20, 0},             // 10^19 does not fit: 0
      {42, -25, 0},
      {kMin, -25, 0},
      {-42, -32768, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " with " << c.digits << " places");
    EXPECT_EQ(round::round_int_with_precision(c.n, c.digits), c.expected);
  }
}

}  // namespace round_test
}  // namespace runel
