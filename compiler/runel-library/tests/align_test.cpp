// Alignments: combining two with `+`, their texts, and their travel as dynamic values.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runel/library/foundations/dynamic.h"
#include "runel/library/layout/align.h"

namespace runel {
namespace {

const Alignment kLeftTop = Alignment::both(HAlignment::Left, VAlignment::Top);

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
    ASSERT_TRUE(sum.is_ok());
    EXPECT_EQ(*sum, c.sum);
  }
}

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
    auto backward = Alignment::add(c.rhs, c.lhs);
    ASSERT_TRUE(forward.is_err());
    ASSERT_TRUE(backward.is_err());
    EXPECT_EQ(forward.error(), c.message);
    EXPECT_EQ(backward.error(), c.message);
  }
}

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
    EXPECT_NE(a.finish128(), b.finish128());
  }
}

TEST(Alignment, TravelsAsADynamicValue) {
  Value value = into_value(kLeftTop);
  ASSERT_EQ(value.kind(), ValueKind::Dyn);
  EXPECT_EQ(value.ty(), Type(types::alignment));
  EXPECT_EQ(value.repr(), "left + top");
  EXPECT_EQ(value, into_value(Alignment::both(HAlignment::Left, VAlignment::Top)));
  EXPECT_NE(value, into_value(Alignment(HAlignment::Left)));
  EXPECT_TRUE(Reflect<Alignment>::castable(value));

  auto back = from_value<Alignment>(value);
  ASSERT_TRUE(back.is_ok());
  EXPECT_EQ(*back, kLeftTop);

  auto wrong = from_value<Alignment>(Value(1));
  ASSERT_TRUE(wrong.is_err());
  EXPECT_EQ(wrong.error().message(), "expected alignment, found integer");
  EXPECT_FALSE(Reflect<Alignment>::castable(Value(1)));
}

}  // namespace
}  // namespace runel
