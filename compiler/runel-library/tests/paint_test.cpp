#include "runel/library/visualize/paint.h"

#include <gtest/gtest.h>

#include <string>

#include "runel/library/layout/length.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling.h"

namespace runel {
namespace paint_test {

Color red() { return Color(ColorSpace::Srgb, {1.0f, 0.0f, 0.0f, 1.0f}); }
Color blue() { return Color(ColorSpace::Srgb, {0.0f, 0.0f, 1.0f, 1.0f}); }

TEST(Paint, CastTakesColoursGradientsAndTilings) {
  Gradient gradient(Gradient::Kind::Linear);
  Tiling tiling;
  struct Case {
    const char* name;
    Value value;
    Paint::Kind kind;
  };
  Case cases[] = {
      {"colour", Value(red()), Paint::Kind::Solid},
      {"gradient", Value(gradient), Paint::Kind::Gradient},
      {"tiling", Value(tiling), Paint::Kind::Tiling},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Reflect<Paint>::castable(c.value));
    auto paint = from_value<Paint>(c.value);
    ASSERT_TRUE(paint.is_ok());
    EXPECT_EQ(paint->kind(), c.kind);
    // The value form is the value it came from: the same record for a gradient or tiling.
    EXPECT_EQ(into_value(*paint).kind(), c.value.kind());
  }
  EXPECT_EQ(*from_value<Paint>(Value(gradient)), Paint(gradient));
  EXPECT_EQ(*from_value<Paint>(Value(tiling)), Paint(tiling));

  Value length(Length(Abs::pt(1)));
  EXPECT_FALSE(Reflect<Paint>::castable(length));
  auto failed = from_value<Paint>(length);
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().message(), "expected color, gradient, or tiling, found length");
}

TEST(Paint, EqualityNeedsTheSameKindAndPayload) {
  Gradient gradient(Gradient::Kind::Linear);
  Tiling tiling;
  EXPECT_EQ(Paint(red()), Paint(red()));
  EXPECT_NE(Paint(red()), Paint(blue()));
  EXPECT_EQ(Paint(gradient), Paint(Gradient(gradient)));
  EXPECT_EQ(Paint(tiling), Paint(Tiling(tiling)));
  EXPECT_NE(Paint(gradient), Paint(tiling));
  EXPECT_NE(Paint(red()), Paint(gradient));
}

TEST(Paint, HashStartsWithTheKind) {
  Gradient gradient(Gradient::Kind::Linear);
  Tiling tiling;
  EXPECT_EQ(hash128(Paint(red())), hash128(Paint(red())));
  EXPECT_NE(hash128(Paint(red())), hash128(Paint(blue())));
  EXPECT_NE(hash128(Paint(gradient)), hash128(Paint(tiling)));
  // A solid paint writes the kind 0 before its colour.
  StableHasher h;
  h.write_usize(0);
  red().hash(h);
  EXPECT_EQ(hash128(Paint(red())), h.finish128());
}

TEST(Paint, RelativityAndDecorationPlacement) {
  Gradient own = Gradient(Gradient::Kind::Linear).with_relative(RelativeTo::Self_);
  EXPECT_TRUE(Paint(red()).relative().is_auto());
  EXPECT_TRUE(Paint(Gradient(Gradient::Kind::Conic)).relative().is_auto());
  EXPECT_EQ(Paint(own).relative(), Smart<RelativeTo>::custom(RelativeTo::Self_));

  EXPECT_EQ(Paint(own).as_decoration().relative(), Smart<RelativeTo>::custom(RelativeTo::Parent));
  EXPECT_EQ(Paint(own).relative(), Smart<RelativeTo>::custom(RelativeTo::Self_));
  EXPECT_EQ(Paint(red()).as_decoration(), Paint(red()));
}

TEST(Paint, TextFormsAreThoseOfThePaintedValue) {
  EXPECT_EQ(Paint(red()).repr().str(), Value(red()).repr().str());
  EXPECT_EQ(Paint(red()).debug(), Value(red()).debug());
}

}  // namespace paint_test
}  // namespace runel
