// The edges of a line of text as the text settings give them: a length or a font metric.
#include "runel/library/text/text_elem.h"

#include <gtest/gtest.h>

#include "font_fixtures.h"

namespace runel {
namespace text_edges_test {

TEST(TextEdges, LengthsResolveAgainstTheSizeAndMetricsAskTheFont) {
  FontInstance instance = test::load_font("regular.ttf").instantiate(FontVariant{}, Abs::pt(10), {});
  Abs size = Abs::pt(10);
  auto near = [](std::pair<Abs, Abs> got, double top_pt, double bottom_pt) {
    EXPECT_NEAR(got.first.to_pt(), top_pt, 1e-9);
    EXPECT_NEAR(got.second.to_pt(), bottom_pt, 1e-9);
  };
  TopEdge top_length = TopEdge::length(Length(Abs::pt(2), Em(1)));
  BottomEdge bottom_length = BottomEdge::length(Length(Abs::pt(1), Em(0.5)));
  // A bottom length counts downward, so a positive one lies above the baseline.
  near(text_edges(instance, top_length, bottom_length, size, TextEdgeBounds::zero()), 12, -6);
  near(text_edges(instance, TopEdge::metric(TopEdgeMetric::Ascender), bottom_length, size, TextEdgeBounds::zero()), 8, -6);
  near(text_edges(instance, top_length, BottomEdge::metric(BottomEdgeMetric::Bounds), size, TextEdgeBounds::glyph(1)),
       12, 0);
}

}  // namespace text_edges_test
}  // namespace runel
