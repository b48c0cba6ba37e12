/*
 * Checks Scalar, a wrapper around double that replaces NaN with 0 on construction and in the
 * arithmetic tried here, which lets its values be totally ordered. A raw double operand in a
 * comparison is not converted: NaN there ends the process. Hashing follows the bits rather than
 * equality, so the two zeros compare equal but hash apart.
 */
#include "runel/utils/scalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace runel {
namespace scalar_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Scalar, NaNBecomesZeroEverywhere) {
  EXPECT_EQ(Scalar(kNaN).get(), 0.0);
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign needs its own check.
  EXPECT_FALSE(std::signbit(Scalar(kNaN).get()));
  EXPECT_EQ(Scalar(kInf).get(), kInf);

  Scalar inf(kInf), zero(0.0);
  EXPECT_EQ((inf - inf).get(), 0.0);
  EXPECT_EQ((inf * zero).get(), 0.0);
  EXPECT_EQ((zero / zero).get(), 0.0);
  EXPECT_EQ((inf / inf).get(), 0.0);
  Scalar acc(kInf);
  acc -= inf;
  EXPECT_EQ(acc.get(), 0.0);
  // Infinity is kept; only NaN results are replaced.
  EXPECT_EQ((Scalar(1.0) / zero).get(), kInf);
  EXPECT_EQ((-Scalar(2.5)).get(), -2.5);
  EXPECT_EQ((Scalar(1.5) + 2.0).get(), 3.5);

  static_assert(Scalar(kNaN).get() == 0.0, "construction works at compile time");
}

TEST(Scalar, TotalOrderWithSignedZerosEqual) {
  Scalar neg_zero(-0.0), zero(0.0);
  EXPECT_TRUE(neg_zero.eq(zero));
  EXPECT_EQ(neg_zero.cmp(zero), std::weak_ordering::equivalent);
  EXPECT_EQ(neg_zero.partial_cmp(zero), std::partial_ordering::equivalent);

  EXPECT_LT(Scalar(-kInf), Scalar(-1.0));
  EXPECT_LT(Scalar(1.0), Scalar(kInf));
  EXPECT_GT(Scalar(2.0), 1.0);
  EXPECT_TRUE(Scalar(3.0).eq(3.0));
  EXPECT_TRUE(Scalar(3.0) == 3.0);
  EXPECT_FALSE(Scalar(3.0) == Scalar(3.5));
}

TEST(Scalar, ComparingWithNaNEndsTheProcess) {
  EXPECT_DEATH((void)Scalar(1.0).eq(kNaN), "float is NaN");
  EXPECT_DEATH((void)Scalar(1.0).cmp(kNaN), "float is NaN");
  EXPECT_DEATH((void)(Scalar(1.0) < kNaN), "float is NaN");
}

TEST(Scalar, HashIsTheBitPattern) {
  StableHasher expected;
  // 0x3FF is the exponent field for 2^0, and the 8 sets the top fraction bit, adding one half.
  expected.write_u64(0x3FF8000000000000ULL);  // 1.5
  EXPECT_EQ(hash128(Scalar(1.5)), expected.finish128());
  EXPECT_EQ(hash128(Scalar(1.5)), hash128(1.5));
  // Equal, yet distinct streams: the stream is the bit pattern, and the patterns differ.
  EXPECT_NE(hash128(Scalar(-0.0)), hash128(Scalar(0.0)));
}

TEST(Scalar, DisplaysShortestRoundTrip) {
  struct Case {
    double value;
    const char* text;
  };
  // Exponents are never used in these texts: 1e21 is written out with its 21 zeros. Negative zero
  // keeps its sign, and NaN prints as "0" because construction has already replaced it.
  const Case cases[] = {
      {1.0, "1"},   {0.1, "0.1"},  {-2.5, "-2.5"},  {1.0 / 3.0, "0.3333333333333333"},
      {-0.0, "-0"}, {kInf, "inf"}, {1e21, "1000000000000000000000"}, {1e-7, "0.0000001"}, {kNaN, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Scalar(c.value).to_string(), c.text);
  }
}

}  // namespace scalar_test
}  // namespace runel
