/*
 * Pins the arithmetic, comparison, text form and hashing of the layout quantities: absolute
 * lengths, ems, ratios, fractions and the lengths and relative lengths combined from them. Most
 * tests walk a table of inputs and expected results and share no state. Two themes run through
 * them: a NaN result is replaced by zero, and an operation that needs a single unit gives no
 * answer when the parts are mixed. Expected numbers are compared exactly unless tolerance itself
 * is under test, so a change of the raw unit or of the order of operations can show up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <compare>
#include <limits>
#include <optional>
#include <vector>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/em.h"
#include "runel/library/layout/fr.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/layout/rel.h"
#include "runel/utils/hash.h"

namespace runel {
namespace length_test {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Raw units are fine enough that a point is 127 of them and a millimetre 360. An inch is then 72 *
// 127 = 9144 raw units, and also 25.4 * 360 = 9144, so both routes meet in a whole number and the
// comparisons need no tolerance.
TEST(Abs, UnitsAreExact) {
  EXPECT_EQ(Abs::pt(72).to_inches(), 1.0);
  EXPECT_EQ(Abs::inches(1).to_mm(), 25.4);
  EXPECT_EQ(Abs::cm(1).to_mm(), 10.0);
  // 2.5 cm is 25 mm, and 25 * 360 = 9000.
  EXPECT_EQ(Abs::cm(2.5).to_raw(), 9000.0);
  EXPECT_EQ(Abs::pt(1).to_raw(), 127.0);
  EXPECT_EQ(Abs::mm(1).to_raw(), 360.0);
  EXPECT_EQ(Abs::inches(1).to_pt(), 72.0);
  EXPECT_EQ(Abs::with_unit(3, AbsUnit::Cm), Abs::mm(30));
  EXPECT_EQ(Abs::raw(9144).to_unit(AbsUnit::In), 1.0);
  // NaN is replaced on the way in, while infinity is kept as a legal length.
  EXPECT_EQ(Abs::with_unit(kNan, AbsUnit::Pt).to_raw(), 0.0);
  EXPECT_EQ(Abs::with_unit(kInf, AbsUnit::Mm), Abs::inf());
}

// Infinity times zero, infinity minus infinity and zero over zero are all NaN in floating point.
// Each operator has to replace that with zero, since a NaN would compare unequal even to itself.
TEST(Abs, NanResultsBecomeZero) {
  EXPECT_EQ((Abs::inf() * 0.0).to_raw(), 0.0);
  EXPECT_EQ((0.0 * Abs::inf()).to_raw(), 0.0);
  EXPECT_EQ((Abs::inf() - Abs::inf()).to_raw(), 0.0);
  EXPECT_EQ((Abs::inf() + -Abs::inf()).to_raw(), 0.0);
  EXPECT_EQ((Abs::zero() / 0.0).to_raw(), 0.0);
  // Dividing two lengths gives a plain number, and the NaN rule holds for it too. One point over
  // zero is infinite rather than NaN, so it is left as it is.
  EXPECT_EQ(Abs::zero() / Abs::zero(), 0.0);
  EXPECT_EQ(Abs::pt(1) / Abs::zero(), kInf);
  EXPECT_EQ(Abs::pt(6) / Abs::pt(4), 1.5);
  Abs a = Abs::inf();
  a *= 0.0;
  EXPECT_TRUE(a.is_zero());
  EXPECT_EQ(Abs::inf() * 2.0, Abs::inf());
  // The rule works on each part: the points and the ems both become zero here.
  Length infinite(Abs::inf(), Em(kInf));
  EXPECT_TRUE((infinite * 0.0).is_zero());
}

TEST(Abs, Sum) {
  std::vector<Abs> items = {Abs::pt(1), Abs::pt(2), Abs::pt(3)};
  EXPECT_EQ(Abs::sum(items), Abs::pt(6));
  EXPECT_EQ(Abs::sum({}), Abs::zero());
  // The sum runs from left to right and replaces NaN at each step: infinity, then infinity minus
  // infinity as 0, then 0 + 1pt. A single replacement at the end would give 0pt instead of 1pt.
  std::vector<Abs> opposed = {Abs::inf(), -Abs::inf(), Abs::pt(1)};
  EXPECT_EQ(Abs::sum(opposed), Abs::pt(1));
}

// -0 and 0 are equal, so their signs show which argument a tie returned.
TEST(Abs, MinMaxTies) {
  Abs neg = Abs::raw(-0.0);
  Abs pos = Abs::raw(0.0);
  // On a tie min returns the receiver and max returns its argument. Swapping the comparison inside
  // either one would pass the checks with distinct values and fail on these signs.
  EXPECT_TRUE(std::signbit(neg.min(pos).to_raw()));
  EXPECT_FALSE(std::signbit(pos.min(neg).to_raw()));
  EXPECT_FALSE(std::signbit(neg.max(pos).to_raw()));
  EXPECT_TRUE(std::signbit(pos.max(neg).to_raw()));

  EXPECT_EQ(Abs::pt(1).min(Abs::pt(2)), Abs::pt(1));
  EXPECT_EQ(Abs::pt(2).min(Abs::pt(1)), Abs::pt(1));
  EXPECT_EQ(Abs::pt(1).max(Abs::pt(2)), Abs::pt(2));
  EXPECT_EQ(Abs::pt(2).max(Abs::pt(1)), Abs::pt(2));

  Abs m = Abs::pt(2);
  m.set_max(Abs::pt(1));
  EXPECT_EQ(m, Abs::pt(2));
  m.set_max(Abs::pt(3));
  EXPECT_EQ(m, Abs::pt(3));
  // set_max follows max on a tie, so the positive zero is overwritten by the negative one.
  Abs tie = pos;
  tie.set_max(neg);
  EXPECT_TRUE(std::signbit(tie.to_raw()));
}

// The receiver of fits is the available space and the argument is what has to go in. The argument
// may exceed the space by up to 0.0001 raw units, that limit included, whereas approx_eq needs a
// difference strictly below it. So 0 against 0.0001 fits but is not approximately equal.
TEST(Abs, FitsAndApproxEqAtTolerance) {
  struct Case {
    double self;
    double other;
    bool fits;
    bool approx_eq;
  };
  // The rows with infinities on both sides matter because the difference of two equal infinities
  // is NaN, and a test on the difference alone would call them unequal.
  const Case cases[] = {
      {0.0, 0.0, true, true},
      {0.0, 0.00009, true, true},
      {0.0, 0.0001, true, false},
      {0.0, 0.00011, false, false},
      {0.00011, 0.0, true, false},
      {0.00009, 0.0, true, true},
      {1000.0, 1000.00005, true, true},
      {1000.0, 1000.0002, false, false},
      {-5.0, 5.0, false, false},
      {kInf, kInf, true, true},
      {-kInf, -kInf, true, true},
      {-kInf, kInf, false, false},
      {kInf, -kInf, true, false},
      {1e300, kInf, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.self << " vs " << c.other);
    EXPECT_EQ(Abs::raw(c.self).fits(Abs::raw(c.other)), c.fits);
    EXPECT_EQ(Abs::raw(c.self).approx_eq(Abs::raw(c.other)), c.approx_eq);
  }
}

// An em is multiplied by the font size, so 2em at 10pt is 20pt. A product that is not finite
// counts as zero, whether the size is infinite or, as with 1e300 times 1e300, the multiplication
// overflows.
TEST(Em, AtFontSize) {
  EXPECT_EQ(Em(2).at(Abs::pt(10)), Abs::pt(20));
  EXPECT_EQ(Em(-0.5).at(Abs::pt(10)), Abs::pt(-5));
  EXPECT_EQ(Em(1).at(Abs::inf()), Abs::zero());
  EXPECT_EQ(Em(-1).at(Abs::inf()), Abs::zero());
  EXPECT_EQ(Em(1e300).at(Abs::pt(1e300)), Abs::zero());
  // A zero em never looks at the size, so an infinite one does not turn into NaN.
  EXPECT_EQ(Em::zero().at(Abs::inf()), Abs::zero());
  EXPECT_EQ(Length(Abs::pt(1), Em(2)).at(Abs::pt(10)), Abs::pt(21));
  // The em part becomes zero before the addition. Adding the infinite product instead would give
  // minus infinity plus infinity, and the absolute part would be lost.
  EXPECT_EQ(Length(-Abs::inf(), Em(1)).at(Abs::inf()), -Abs::inf());
}

// Plain points and ems convert to lengths whose other part is zero. Two such lengths have an order
// if points or ems are zero on both sides, so a zero length is comparable with 1em and with 1pt,
// while 1pt and 1em are not comparable with each other.
TEST(Length, Comparison) {
  struct Case {
    Length a;
    Length b;
    std::partial_ordering order;
  };
  const Case cases[] = {
      {Abs::pt(1), Abs::pt(2), std::partial_ordering::less},
      {Em(2), Em(1), std::partial_ordering::greater},
      {Abs::pt(1), Em(1), std::partial_ordering::unordered},
      {Em(1), Abs::pt(1), std::partial_ordering::unordered},
      {Length(), Em(1), std::partial_ordering::less},
      {Length(), Abs::pt(1), std::partial_ordering::less},
      {Length(), Length(), std::partial_ordering::equivalent},
      {Length(Abs::pt(1), Em(1)), Length(Abs::pt(1), Em(1)), std::partial_ordering::unordered},
      {Length(Abs::pt(1), Em(1)), Abs::pt(2), std::partial_ordering::unordered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(c.a <=> c.b, c.order);
  }
  Length pt(Abs::pt(1));
  Length em(Em(1));
  // For an unordered pair all four relations are false, so code may not conclude from `!(a < b)`
  // that a is at least b.
  EXPECT_FALSE(pt < em);
  EXPECT_FALSE(pt > em);
  EXPECT_FALSE(pt <= em);
  EXPECT_FALSE(pt >= em);
  EXPECT_NE(pt, em);
  // Equality compares the parts even where there is no order.
  EXPECT_EQ(Length(Abs::pt(1), Em(1)), Length(Abs::pt(1), Em(1)));
  EXPECT_NE(Length(Abs::pt(1), Em(1)), Length(Abs::pt(1), Em(2)));
}

// A quotient exists when one kind of part is zero in both lengths: 3em over 2em is 1.5. With 1pt +
// 1em over itself neither kind drops out, so there is no quotient although the two are equal.
TEST(Length, TryDiv) {
  struct Case {
    Length a;
    Length b;
    std::optional<double> quotient;
  };
  const Case cases[] = {
      {Abs::pt(6), Abs::pt(3), 2.0},
      {Em(3), Em(2), 1.5},
      {Length(), Em(2), 0.0},
      {Length(), Abs::pt(2), 0.0},
      {Abs::pt(1), Em(1), std::nullopt},
      {Length(Abs::pt(1), Em(1)), Length(Abs::pt(1), Em(1)), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(c.a.try_div(c.b), c.quotient);
  }
}

TEST(Length, Arithmetic) {
  Length a(Abs::pt(1), Em(2));
  Length b(Abs::pt(3), Em(-1));
  // Points and ems are added separately and never converted into each other: 1 + 3 = 4 points and
  // 2 - 1 = 1 em.
  EXPECT_EQ(a + b, Length(Abs::pt(4), Em(1)));
  EXPECT_EQ(a - b, Length(Abs::pt(-2), Em(3)));
  EXPECT_EQ(-a, Length(Abs::pt(-1), Em(-2)));
  EXPECT_EQ(a * 2.0, Length(Abs::pt(2), Em(4)));
  EXPECT_EQ(a / 2.0, Length(Abs::pt(0.5), Em(1)));
  EXPECT_EQ(Length(Abs::pt(1)) + Em(1), Length(Abs::pt(1), Em(1)));
}

TEST(Ratio, OfWhole) {
  EXPECT_TRUE(Ratio::zero().is_zero());
  EXPECT_TRUE(Ratio(-0.0).is_zero());
  // The zero test is exact, with no tolerance for tiny ratios.
  EXPECT_FALSE(Ratio(1e-300).is_zero());
  EXPECT_EQ(Ratio(0.5).of(Abs::pt(10)), Abs::pt(5));
  // A share that is not finite becomes zero, just as for ems at an infinite size.
  EXPECT_EQ(Ratio(0.5).of(Abs::inf()), Abs::zero());
  EXPECT_EQ(Ratio(0.0).of(Abs::inf()), Abs::zero());
  EXPECT_EQ(Ratio(0.5).of(Length(Abs::pt(10), Em(2))), Length(Abs::pt(5), Em(1)));
  // One infinite part clears the whole length: the finite 5pt is dropped along with the ems.
  EXPECT_EQ(Ratio(0.5).of(Length(Abs::pt(10), Em(kInf))), Length());
  EXPECT_EQ(Ratio(1.5) / Ratio(0.5), 3.0);
}

TEST(Rel, RelativeTo) {
  Rel<Abs> half_plus_pt(Ratio(0.5), Abs::pt(1));
  // The ratio's share is taken first and the absolute part added after: 0.5 * 10 + 1 = 6. With an
  // infinite whole the share is zero, which leaves just the absolute part.
  EXPECT_EQ(half_plus_pt.relative_to(Abs::pt(10)), Abs::pt(6));
  EXPECT_EQ(half_plus_pt.relative_to(Abs::inf()), Abs::pt(1));
  EXPECT_EQ(Rel<Abs>(Ratio(1), -Abs::inf()).relative_to(Abs::inf()), -Abs::inf());
  Rel<Length> rel(Ratio(0.5), Length(Abs::pt(1), Em(1)));
  // The whole contributes points, so 5 + 1 = 6pt, and the em part passes through unresolved.
  EXPECT_EQ(rel.relative_to(Abs::pt(10)), Length(Abs::pt(6), Em(1)));
  EXPECT_TRUE(Rel<Length>().is_zero());
  EXPECT_FALSE(Rel<Length>(Ratio(0.1)).is_zero());
}

// Lengths are divided when both ratios are zero, and ratios when both lengths are zero. Where
// neither holds, as for 50% over 1pt, there is no quotient.
TEST(Rel, TryDiv) {
  struct Case {
    Rel<Length> a;
    Rel<Length> b;
    std::optional<double> quotient;
  };
  const Case cases[] = {
      {Length(Abs::pt(6)), Length(Abs::pt(3)), 2.0},
      {Length(Em(3)), Length(Em(2)), 1.5},
      {Length(Abs::pt(1)), Length(Em(1)), std::nullopt},
      {Ratio(0.6), Ratio(0.3), 2.0},
      {Ratio(0.5), Length(Abs::pt(1)), std::nullopt},
      {Rel<Length>(Ratio(0.5), Abs::pt(1)), Rel<Length>(Ratio(0.5), Abs::pt(1)), std::nullopt},
      // Both zero: the ratio rule comes first and defers to the lengths.
      {Rel<Length>(), Rel<Length>(Abs::pt(2)), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.debug() << " / " << c.b.debug());
    EXPECT_EQ(c.a.try_div(c.b), c.quotient);
  }
}

// The share is the fraction's part of the total times the remaining space, 1 / 2 * 10pt = 5pt. A
// zero total, an infinite remainder and a negative product all end at zero, so a caller gets no
// negative or infinite size for these inputs.
TEST(Fr, Share) {
  struct Case {
    double fr;
    double total;
    Abs remaining;
    Abs expected;
  };
  const Case cases[] = {
      {1, 2, Abs::pt(10), Abs::pt(5)},
      {2, 2, Abs::pt(10), Abs::pt(10)},
      {1, 0, Abs::pt(10), Abs::zero()},
      {0, 0, Abs::pt(10), Abs::zero()},
      {1, 2, Abs::pt(-10), Abs::zero()},
      {-1, 2, Abs::pt(10), Abs::zero()},
      {1, 2, Abs::inf(), Abs::zero()},
      {1, kInf, Abs::pt(10), Abs::zero()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fr << "fr of " << c.total << "fr, " << c.remaining);
    Abs share = Fr(c.fr).share(Fr(c.total), c.remaining);
    EXPECT_EQ(share, c.expected);
    // Negative zero equals zero, so the comparison above would miss it; the sign has to be checked
    // separately.
    EXPECT_FALSE(std::signbit(share.to_raw()));
  }
}

// This form rounds to two decimals, so 1mm, or 360 / 127 = 2.8346pt, reads 2.83pt. A zero part of
// a length is left out and an entirely zero length reads 0pt, but a relative length shows its
// ratio and its length even when one is zero.
TEST(QuantityRepr, Texts) {
  struct Case {
    SharedString actual;
    const char* expected;
  };
  const Case cases[] = {
      {Length().repr(), "0pt"},
      {Length(Em(0)).repr(), "0pt"},
      {Length(Abs::raw(-0.0), Em(-0.0)).repr(), "0pt"},
      {Length(Em(2)).repr(), "2em"},
      {Length(Em(1.5)).repr(), "1.5em"},
      {Length(Abs::pt(12)).repr(), "12pt"},
      {Length(Abs::pt(1), Em(2)).repr(), "1pt + 2em"},
      {Length(Abs::pt(1.0 / 3.0)).repr(), "0.33pt"},
      {Length(Abs::mm(1)).repr(), "2.83pt"},
      {Length(Abs::pt(-1), Em(-2)).repr(), "-1pt + -2em"},
      {Length(Abs::inf()).repr(), "float.inf * 1pt"},
      {Length(-Abs::inf(), Em(1)).repr(), "-float.inf * 1pt + 1em"},
      {Ratio(0.5).repr(), "50%"},
      {Ratio(1.0 / 3.0).repr(), "33.33%"},
      {Ratio(0).repr(), "0%"},
      {Fr(1).repr(), "1fr"},
      {Fr(2.5).repr(), "2.5fr"},
      {Rel<Length>(Ratio(0.5), Abs::pt(1)).repr(), "50% + 1pt"},
      {Rel<Length>(Ratio(0.5)).repr(), "50% + 0pt"},
      {Rel<Length>(Length(Abs::pt(1), Em(2))).repr(), "0% + 1pt + 2em"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.actual, c.expected);
  }
}

// Unlike the form above, this one keeps a fraction digit on whole numbers and does not round small
// values away: 1e-5pt stays visible.
TEST(QuantityDebug, Texts) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  const Case cases[] = {
      {Abs::pt(12).debug(), "12.0pt"},
      {Abs::inf().debug(), "infpt"},
      {Abs::pt(1e-5).debug(), "1e-5pt"},
      {Em(1.5).debug(), "1.5em"},
      {Length().debug(), "0.0pt"},
      {Length(Em(1.5)).debug(), "1.5em"},
      {Length(Abs::pt(12), Em(1.5)).debug(), "12.0pt + 1.5em"},
      {Ratio(0.5).debug(), "50.0%"},
      {Fr(1.5).debug(), "Fr(1.5)"},
      {Rel<Abs>(Ratio(0.5), Abs::pt(1)).debug(), "Rel { rel: 50.0%, abs: 1.0pt }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST(QuantityHash, FloatBits) {
  // The hash covers the stored number alone, without the type. For an absolute length that is the
  // raw count, so 1pt hashes like 127.0 and not like 1.0.
  EXPECT_EQ(hash128(Abs::pt(1)), hash128(127.0));
  EXPECT_EQ(hash128(Em(2)), hash128(2.0));
  EXPECT_EQ(hash128(Ratio(0.5)), hash128(0.5));
  EXPECT_EQ(hash128(Fr(3)), hash128(3.0));
  // Equal values with different bits hash apart.
  EXPECT_EQ(Abs::raw(-0.0), Abs::zero());
  EXPECT_NE(hash128(Abs::raw(-0.0)), hash128(Abs::zero()));
  // Composite values hash their parts in field order.
  StableHasher parts;
  // Feeds the points and then the ems into one hasher; swapping these two calls would give another
  // hash.
  stable_hash(parts, 1.0);
  stable_hash(parts, 2.0);
  EXPECT_EQ(hash128(Length(Abs::raw(1), Em(2))), parts.finish128());
  // Zero parts are hashed too, so the same number as points or as ems stays distinct.
  EXPECT_NE(hash128(Length(Abs::raw(1))), hash128(Length(Em(1))));
  EXPECT_NE(hash128(Rel<Abs>(Ratio(1))), hash128(Rel<Abs>(Abs::raw(1))));
}

}  // namespace length_test
}  // namespace runel
