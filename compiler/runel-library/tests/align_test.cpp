// Alignments: combining two with `+`, their texts, their travel as dynamic values, the narrower
// casts, resolution against the text direction, and the alignment type's methods and scope.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/layout/align.h"

#include "native_call.h"

namespace runel {
namespace align_test {

const Alignment kLeftTop = Alignment::both(HAlignment::Left, VAlignment::Top);

// The sum does not record which operand came first: horizon + center equals center + horizon.
TEST(Alignment, HorizontalPlusVerticalGivesBothInEitherOrder) {
  struct Case {
    Alignment lhs;
    Alignment rhs;
    Alignment sum;
  };
  Case cases[] = {
      {HAlignment::Center, VAlignment::Horizon, Alignment::both(HAlignment::Center, VAlignment::Horizon)},
      {VAlignment::Horizon, HAlignment::Center, Alignment::both(HAlignment::Center, VAlignment::Horizon)},
      {HAlignment::Left, VAlignment::Top, kLeftTop},
      {VAlignment::Bottom, HAlignment::End, Alignment::both(HAlignment::End, VAlignment::Bottom)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lhs.repr().str() + " + " + c.rhs.repr().str());
    auto sum = Alignment::add(c.lhs, c.rhs);
    // The sum is dereferenced next, so a failed addition has to end the test here.
    ASSERT_TRUE(sum.is_ok());
    EXPECT_EQ(*sum, c.sum);
  }
}

// Addition needs exactly one horizontal and one vertical operand. Equal operands do not collapse
// into one, and a 2D alignment refuses even an axis value it already contains, as with left + top
// and left.
TEST(Alignment, OtherPairingsFailTheSameWayInEitherOrder) {
  struct Case {
    Alignment lhs;
    Alignment rhs;
    const char* message;
  };
  Case cases[] = {
      {HAlignment::Start, HAlignment::End, "cannot add two horizontal alignments"},
      {HAlignment::Left, HAlignment::Left, "cannot add two horizontal alignments"},
      {VAlignment::Top, VAlignment::Bottom, "cannot add two vertical alignments"},
      {kLeftTop, HAlignment::Left, "cannot add a horizontal and a 2D alignment"},
      {HAlignment::Right, kLeftTop, "cannot add a horizontal and a 2D alignment"},
      {kLeftTop, VAlignment::Bottom, "cannot add a vertical and a 2D alignment"},
      {VAlignment::Horizon, kLeftTop, "cannot add a vertical and a 2D alignment"},
      {kLeftTop, kLeftTop, "cannot add two 2D alignments"},
      {kLeftTop, Alignment::both(HAlignment::End, VAlignment::Bottom), "cannot add two 2D alignments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lhs.repr().str() + " + " + c.rhs.repr().str());
    auto forward = Alignment::add(c.lhs, c.rhs);
    // The swapped operands must give the same text, so the message depends on the two shapes and
    // not on their order.
    auto backward = Alignment::add(c.rhs, c.lhs);
    ASSERT_TRUE(forward.is_err());
    ASSERT_TRUE(backward.is_err());
    EXPECT_EQ(forward.error(), c.message);
    EXPECT_EQ(backward.error(), c.message);
  }
}

// An axis the alignment does not name reads as empty, not as a default. The two texts differ as
// well: `repr` gives the form used in the language, `left + top`, while `debug` shows the shape,
// `Both(Left, Top)`.
TEST(Alignment, PartsAndTexts) {
  struct Case {
    Alignment alignment;
    std::optional<HAlignment> x;
    std::optional<VAlignment> y;
    const char* repr;
    const char* debug;
  };
  Case cases[] = {
      {HAlignment::Start, HAlignment::Start, std::nullopt, "start", "H(Start)"},
      {HAlignment::Right, HAlignment::Right, std::nullopt, "right", "H(Right)"},
      {VAlignment::Horizon, std::nullopt, VAlignment::Horizon, "horizon", "V(Horizon)"},
      {kLeftTop, HAlignment::Left, VAlignment::Top, "left + top", "Both(Left, Top)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repr);
    EXPECT_EQ(c.alignment.x(), c.x);
    EXPECT_EQ(c.alignment.y(), c.y);
    EXPECT_EQ(c.alignment.repr(), c.repr);
    EXPECT_EQ(c.alignment.debug(), c.debug);
  }
}

TEST(Alignment, ShapesStayApartInEqualityAndHash) {
  // start and top fill each other's unused part; they must not meet a 2D start + top.
  Alignment pairs[][2] = {
      {HAlignment::Start, VAlignment::Top},
      {HAlignment::Start, Alignment::both(HAlignment::Start, VAlignment::Top)},
      {VAlignment::Top, Alignment::both(HAlignment::Start, VAlignment::Top)},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0].repr().str() + " vs " + pair[1].repr().str());
    EXPECT_NE(pair[0], pair[1]);
    StableHasher a, b;
    pair[0].hash(a);
    pair[1].hash(b);
    // Hashes are checked apart from equality, since a hash that left out the shape could still
    // collide while the comparison above passed.
    EXPECT_NE(a.finish128(), b.finish128());
  }
}

TEST(Alignment, TravelsAsADynamicValue) {
  Value value = into_value(kLeftTop);
  // The value's kind is the general dynamic one, while its type still reports as alignment.
  ASSERT_EQ(value.kind(), ValueKind::Dyn);
  EXPECT_EQ(value.ty(), Type(types::alignment));
  EXPECT_EQ(value.repr(), "left + top");
  // Dynamic values compare by content: a separately built left + top is equal, and left alone is
  // not.
  EXPECT_EQ(value, into_value(Alignment::both(HAlignment::Left, VAlignment::Top)));
  EXPECT_NE(value, into_value(Alignment(HAlignment::Left)));
  // `castable` has to agree with `from_value`: true for this value, and false for the integer
  // below, whose cast fails.
  EXPECT_TRUE(Reflect<Alignment>::castable(value));

  auto back = from_value<Alignment>(value);
  ASSERT_TRUE(back.is_ok());
  EXPECT_EQ(*back, kLeftTop);

  auto wrong = from_value<Alignment>(Value(1));
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(wrong.error().message(), "expected alignment, found integer");
  EXPECT_FALSE(Reflect<Alignment>::castable(Value(1)));
}

// These are the fixed beginnings of the messages; each case appends the text of the refused
// alignment. The outer variants do not offer `center` or `horizon`.
const char* kH = "expected `start`, `left`, `center`, `right`, or `end`, found ";
const char* kV = "expected `top`, `horizon`, or `bottom`, found ";
const char* kOuterH = "expected `start`, `left`, `right`, or `end`, found ";
const char* kOuterV = "expected `top` or `bottom`, found ";

// The message of casting `alignment` to T, or "" when it is accepted.
template <class T>
std::string narrowing(Alignment alignment) {
  // The alignment goes through a dynamic value first, so this exercises the cast an argument would
  // take and not a direct conversion.
  auto result = from_value<T>(into_value(alignment));
  return result.is_ok() ? "" : result.error().message().str();
}

// Each case lists the expected outcome for the four narrower types, with an empty string for
// acceptance. Center, for instance, passes as a horizontal alignment but not as an outer one. Left
// + top fails all four, because a narrower type holds a single axis and the cast drops neither
// part.
TEST(Alignment, NarrowingCasts) {
  struct Case {
    Alignment alignment;
    std::string h, v, outer_h, outer_v;
  };
  const std::string lt = "left + top";
  Case cases[] = {
      {HAlignment::Start, "", kV + std::string("start"), "", kOuterV + std::string("start")},
      {HAlignment::Center, "", kV + std::string("center"), kOuterH + std::string("center"),
       kOuterV + std::string("center")},
      {HAlignment::Right, "", kV + std::string("right"), "", kOuterV + std::string("right")},
      {VAlignment::Top, kH + std::string("top"), "", kOuterH + std::string("top"), ""},
      {VAlignment::Horizon, kH + std::string("horizon"), "", kOuterH + std::string("horizon"),
       kOuterV + std::string("horizon")},
      {kLeftTop, kH + lt, kV + lt, kOuterH + lt, kOuterV + lt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment.repr().str());
    EXPECT_EQ(narrowing<HAlignment>(c.alignment), c.h);
    EXPECT_EQ(narrowing<VAlignment>(c.alignment), c.v);
    EXPECT_EQ(narrowing<OuterHAlignment>(c.alignment), c.outer_h);
    EXPECT_EQ(narrowing<OuterVAlignment>(c.alignment), c.outer_v);
  }
  // The table shows only whether a cast is accepted; these lines check that the right variant
  // comes out.
  EXPECT_EQ(from_value<HAlignment>(into_value(Alignment(HAlignment::End))).value(), HAlignment::End);
  EXPECT_EQ(from_value<VAlignment>(into_value(Alignment(VAlignment::Horizon))).value(), VAlignment::Horizon);
  EXPECT_EQ(from_value<OuterHAlignment>(into_value(Alignment(HAlignment::Left))).value(), OuterHAlignment::Left);
  EXPECT_EQ(from_value<OuterVAlignment>(into_value(Alignment(VAlignment::Bottom))).value(), OuterVAlignment::Bottom);
  // Values that are no alignment at all get the mismatch, whatever the narrower type.
  EXPECT_EQ(from_value<OuterHAlignment>(Value(Length(Abs::pt(1)))).error().message(), "expected alignment, found length");
  // A string that spells an alignment's name is not converted to one.
  EXPECT_EQ(from_value<VAlignment>(Value::str("top")).error().message(), "expected alignment, found string");
  // One-axis alignments go back as the alignment of that axis alone.
  EXPECT_EQ(into_value(HAlignment::Center), into_value(Alignment(HAlignment::Center)));
  // Both sides are compared as values, so a vertical alignment leaves no trace of the narrower
  // type it came from.
  EXPECT_EQ(into_value(VAlignment::Bottom), into_value(Alignment(VAlignment::Bottom)));
}

TEST(Alignment, AutomaticOrAnAlignment) {
  EXPECT_TRUE(from_value<Smart<Alignment>>(Value::auto_()).value().is_auto());
  EXPECT_EQ(from_value<Smart<Alignment>>(into_value(kLeftTop)).value(), Smart<Alignment>::custom(kLeftTop));
  // When neither form fits, the message names both choices.
  EXPECT_EQ(from_value<Smart<Alignment>>(Value(1)).error().message(), "expected alignment or auto, found integer");
  // The payload's own failure passes through without auto.
  EXPECT_EQ(from_value<Smart<VAlignment>>(into_value(Alignment(HAlignment::Left))).error().message(),
            kV + std::string("left"));
}

// Start and end follow the text direction, while left, center and right stay put. An axis the
// alignment leaves out resolves as its start, so the horizontal part of a vertical alignment still
// depends on the direction.
TEST(Alignment, ResolveAgainstTheTextDirection) {
  using A = AxisAlignment;
  StyleChain ltr = test_support::text_dir_chain(Dir::LTR);
  StyleChain rtl = test_support::text_dir_chain(Dir::RTL);
  struct Case {
    Alignment alignment;
    Axes<A> in_ltr;
    Axes<A> in_rtl;
  };
  // Bottom shows both rules: its missing horizontal part reads as start, which is the axis start
  // in left-to-right text and the axis end in right-to-left text, giving {Start, End} and {End,
  // End}.
  Case cases[] = {
      {HAlignment::Start, {A::Start, A::Start}, {A::End, A::Start}},
      {HAlignment::Left, {A::Start, A::Start}, {A::Start, A::Start}},
      {HAlignment::Center, {A::Center, A::Start}, {A::Center, A::Start}},
      {HAlignment::Right, {A::End, A::Start}, {A::End, A::Start}},
      {HAlignment::End, {A::End, A::Start}, {A::Start, A::Start}},
      {VAlignment::Bottom, {A::Start, A::End}, {A::End, A::End}},
      {VAlignment::Horizon, {A::Start, A::Center}, {A::End, A::Center}},
      {Alignment::both(HAlignment::Right, VAlignment::Top), {A::End, A::Start}, {A::End, A::Start}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment.repr().str());
    EXPECT_EQ(c.alignment.resolve(ltr), c.in_ltr);
    EXPECT_EQ(c.alignment.resolve(rtl), c.in_rtl);
    // The one-axis overload must match the horizontal half of the full resolution. Vertical
    // alignments have no horizontal part and skip this check.
    if (auto h = c.alignment.x()) {
      EXPECT_EQ(resolve(*h, ltr), c.in_ltr.x);
      EXPECT_EQ(resolve(*h, rtl), c.in_rtl.x);
    }
  }
  // Only the sign of the direction matters; vertical directions read as their sign too.
  EXPECT_EQ(resolve(HAlignment::Start, test_support::text_dir_chain(Dir::BTT)), A::End);
  // With no direction set, start resolves as it does in left-to-right text.
  EXPECT_EQ(resolve(HAlignment::Start, StyleChain()), A::Start);

  struct OuterCase {
    OuterHAlignment h;
    A in_ltr;
    A in_rtl;
  };
  // The outer type resolves by the same rule without a center: start and end swap between the
  // directions, and left and right do not.
  OuterCase outer[] = {{OuterHAlignment::Start, A::Start, A::End},
                       {OuterHAlignment::Left, A::Start, A::Start},
                       {OuterHAlignment::Right, A::End, A::End},
                       {OuterHAlignment::End, A::End, A::Start}};
  for (const OuterCase& c : outer) {
    EXPECT_EQ(resolve(c.h, ltr), c.in_ltr);
    EXPECT_EQ(resolve(c.h, rtl), c.in_rtl);
  }
}

// The inverse flips each axis that is named, so left + bottom becomes right + top, while center
// and horizon are their own inverses. The axis is a string for one-axis alignments and none for 2D
// ones.
TEST(Alignment, AxisAndInverseMethods) {
  using namespace test_support;
  struct Case {
    Alignment alignment;
    Alignment inverse;
    Value axis;
  };
  Case cases[] = {
      {HAlignment::Left, HAlignment::Right, Value::str("horizontal")},
      {HAlignment::Start, HAlignment::End, Value::str("horizontal")},
      {HAlignment::Center, HAlignment::Center, Value::str("horizontal")},
      {VAlignment::Horizon, VAlignment::Horizon, Value::str("vertical")},
      {VAlignment::Top, VAlignment::Bottom, Value::str("vertical")},
      {Alignment::both(HAlignment::Left, VAlignment::Bottom), Alignment::both(HAlignment::Right, VAlignment::Top),
       Value::none()},
      {Alignment::both(HAlignment::Start, VAlignment::Top), Alignment::both(HAlignment::End, VAlignment::Bottom),
       Value::none()},
      {Alignment::both(HAlignment::Center, VAlignment::Horizon),
       Alignment::both(HAlignment::Center, VAlignment::Horizon), Value::none()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment.repr().str());
    EXPECT_EQ(c.alignment.inv(), c.inverse);
    // The inverse is checked twice, on the C++ method and through the native function, which
    // receives the alignment as its first positional argument.
    EXPECT_EQ(call(kAlignmentInv, {pos(into_value(c.alignment))}).value(), into_value(c.inverse));
    EXPECT_EQ(call(kAlignmentAxis, {pos(into_value(c.alignment))}).value(), c.axis);
  }
  auto wrong = call(kAlignmentAxis, {pos(Value(1))});
  ASSERT_TRUE(wrong.is_err());
  // The count is asserted before the first error is indexed.
  ASSERT_EQ(wrong.error().size(), 1u);
  EXPECT_EQ(wrong.error()[0].message, "expected alignment, found integer");
  // The error points at the offending argument and not at the whole call.
  EXPECT_EQ(wrong.error()[0].span, DiagSpan::from(item_span(0)));
}

TEST(Alignment, TypeScopeAndRecords) {
  const Scope& scope = Type(types::alignment).scope();
  std::vector<std::string> names;
  for (const auto& [name, binding] : scope) names.push_back(name.str());
  // The comparison covers order as well as content: horizontal values, then vertical ones, then
  // the methods. A new name in the scope has to be added here at its place.
  EXPECT_EQ(names, (std::vector<std::string>{"start", "left", "center", "right", "end", "top", "horizon", "bottom",
                                             "axis", "inv"}));
  EXPECT_EQ(scope.get("center")->value(), into_value(Alignment(HAlignment::Center)));
  EXPECT_EQ(scope.get("horizon")->value(), into_value(Alignment(VAlignment::Horizon)));
  // Alignments come from the named values and from addition; the type itself cannot be called.
  EXPECT_TRUE(Type(types::alignment).constructor().is_err());

  EXPECT_EQ(kAlignmentAxis.title, "Axis");
  EXPECT_EQ(kAlignmentInv.title, "Inverse");
  // The receiver is listed as an ordinary first parameter, and its key carries the type and method
  // names.
  EXPECT_EQ((*kAlignmentAxis.params)[0].key, "Alignment::axis::self_");
  EXPECT_EQ((*kAlignmentInv.params)[0].key, "Alignment::inv::self_");
  EXPECT_EQ(*kAlignmentInv.returns, CastInfo::type(types::alignment));
  // The declared result matches what the axis test above gets back: one of two strings, or none
  // for a 2D alignment.
  EXPECT_EQ(*kAlignmentAxis.returns, CastInfo::value(Value::str("horizontal"), "") +
                                         CastInfo::value(Value::str("vertical"), "") + CastInfo::type(types::none));
}

}  // namespace align_test
}  // namespace runel
