// Text styling from rule to frame: the script, small-capital and decoration rules and the
// properties they set, the crossings of outlines with a line, decorations drawn into a run, and a
// document that uses them all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../src/rules/rules.h"
#include "../src/shapes/line_intersections.h"
#include "layout_world.h"
#include "runel/layout/decorate.h"
#include "runel/layout/glyph_outline.h"
#include "runel/layout/rules.h"
#include "runel/layout/shaping.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/foundations/styled.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/layout/frame.h"
#include "runel/library/text/deco.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/text/text_internals.h"
#include "runel/library/text/text_item.h"
#include "runel/library/visualize/shape.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/frame_dump.h"

namespace runel::text_rules_test {

Styles sized(double pt) {
  Styles styles;
  styles.push(TextElem::set_size(TextSize{Length(Abs::pt(pt))}));
  return styles;
}

// The element of the markup shown by its paged rule under `outer`, and the chain inside it.
class Shown {
 public:
  Shown(std::string markup, Styles outer = sized(10)) : m_run("/rules/text.rnl", std::move(markup)), m_outer(std::move(outer)) {
    Content element = m_run.content();
    if (element.is<SequenceElem>()) element = unpack<SequenceElem>(element).children.at(0);
    NativeRuleMap map = NativeRuleMap::new_();
    rules::register_(map);
    std::optional<NativeShowRule> rule = map.get(Target::Paged, element);
    EXPECT_TRUE(rule) << element.debug();
    if (!rule) return;
    SourceResult<Content> shown = rule->apply(element, m_run.engine(), StyleChain(m_outer));
    EXPECT_TRUE(shown.is_ok());
    if (!shown.is_ok()) return;
    m_shown = shown.value();
    EXPECT_TRUE(m_shown.is<StyledElem>());
    if (m_shown.is<StyledElem>()) m_inner = unpack<StyledElem>(m_shown).styles;
  }

  // A chain borrows its outer link, so the outer one is a member that outlives it.
  StyleChain inside() const { return m_base.chain(m_inner); }
  std::vector<Decoration> decos() const { return TextElem::get_deco(inside()); }

 private:
  test_support::DocumentRun m_run;
  Styles m_outer;
  StyleChain m_base{m_outer};
  Styles m_inner;
  Content m_shown;
};

TEST(ScriptRules, ShiftAndSizeBecomeEmsOfTheTextSize) {
  struct Case {
    const char* markup;
    ShiftSettings settings;
  };
  const Case cases[] = {
      // Typographic by default, the font's own shift and size.
      {"#sub[x]", {true, std::nullopt, std::nullopt, ScriptKind::Sub}},
      {"#super[x]", {true, std::nullopt, std::nullopt, ScriptKind::Super}},
      // A downward baseline of 2pt at 10pt is stored as an upward shift of -0.2em.
      {"#sub(baseline: 2pt)[x]", {true, Em(-0.2), std::nullopt, ScriptKind::Sub}},
      {"#super(typographic: false, size: 0.5em + 1pt)[x]", {false, std::nullopt, Em(0.6), ScriptKind::Super}},
      {"#super(baseline: -0.5em + 1pt)[x]", {true, Em(0.4), std::nullopt, ScriptKind::Super}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    Shown shown(c.markup);
    std::optional<ShiftSettings> settings = TextElem::get_shift_settings(shown.inside());
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->typographic, c.settings.typographic);
    EXPECT_EQ(settings->kind, c.settings.kind);
    ASSERT_EQ(settings->shift.has_value(), c.settings.shift.has_value());
    if (settings->shift) {
      EXPECT_NEAR(settings->shift->get(), c.settings.shift->get(), 1e-12);
    }
    ASSERT_EQ(settings->size.has_value(), c.settings.size.has_value());
    if (settings->size) {
      EXPECT_NEAR(settings->size->get(), c.settings.size->get(), 1e-12);
    }
  }
}

TEST(ScriptRules, ATextSizeOfZeroGivesNoShift) {
  Styles zero = sized(0);
  Content shifted = rules::apply_script_shift(StyleChain(zero), Content::empty(), true,
                                              Smart<Length>::custom(Length(Abs::pt(2))),
                                              Smart<Length>::custom(Length(Abs::pt(3), Em(0.5))), ScriptKind::Sub);
  ASSERT_TRUE(shifted.is<StyledElem>());
  StyleChain zero_chain(zero);
  std::optional<ShiftSettings> settings =
      TextElem::get_shift_settings(zero_chain.chain(unpack<StyledElem>(shifted).styles));
  ASSERT_TRUE(settings && settings->shift && settings->size);
  EXPECT_EQ(settings->shift->get(), 0.0);
  EXPECT_FALSE(std::signbit(settings->shift->get()));
  EXPECT_EQ(settings->size->get(), 0.5);
}

TEST(SmallcapsRule, AllDecidesTheMode) {
  EXPECT_EQ(TextElem::get_smallcaps(Shown("#smallcaps[x]").inside()), Smallcaps::Minuscules);
  EXPECT_EQ(TextElem::get_smallcaps(Shown("#smallcaps(all: true)[x]").inside()), Smallcaps::All);
}

TEST(DecorationRules, AnAutomaticUnderlineLeavesItAllToTheRun) {
  std::vector<Decoration> decos = Shown("#underline[x]").decos();
  ASSERT_EQ(decos.size(), 1u);
  const auto* line = std::get_if<DecorationLine::Underline>(&decos[0].line.value);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->stroke, BasicStroke<Abs>());
  EXPECT_EQ(line->offset, std::nullopt);
  EXPECT_TRUE(line->evade);
  EXPECT_FALSE(line->background);
  EXPECT_EQ(decos[0].extent, Abs::zero());

  std::vector<Decoration> struck = Shown("#strike[x]").decos();
  ASSERT_EQ(struck.size(), 1u);
  const auto* strike = std::get_if<DecorationLine::Strikethrough>(&struck[0].line.value);
  ASSERT_TRUE(strike);
  EXPECT_FALSE(strike->background);
}

TEST(DecorationRules, LengthsResolveAtTheTextSizeWhereTheyAreSet) {
  std::vector<Decoration> decos =
      Shown("#overline(stroke: 0.1em, offset: -1em, extent: 0.5em, evade: false, background: true)[x]").decos();
  ASSERT_EQ(decos.size(), 1u);
  const auto* line = std::get_if<DecorationLine::Overline>(&decos[0].line.value);
  ASSERT_TRUE(line);
  ASSERT_TRUE(line->stroke.thickness.is_custom());
  EXPECT_EQ(line->stroke.thickness.custom_value(), Abs::pt(1));
  EXPECT_TRUE(line->stroke.paint.is_auto());
  EXPECT_EQ(line->offset, std::optional<Abs>(Abs::pt(-10)));
  EXPECT_FALSE(line->evade);
  EXPECT_TRUE(line->background);
  EXPECT_EQ(decos[0].extent, Abs::pt(5));
}

TEST(DecorationRules, HighlightFillOfTheElementBeatsASetRule) {
  Styles red = sized(10);
  red.push(HighlightElem::set_fill(Paint(Color(ProcessColor::rgb(1.0f, 0.0f, 0.0f, 1.0f)))));
  struct Case {
    const char* markup;
    bool set_rule;
    std::optional<Paint> fill;
  };
  const Case cases[] = {
      {"#highlight(fill: none)[x]", true, std::nullopt},
      {"#highlight[x]", true, Paint(Color(ProcessColor::rgb(1.0f, 0.0f, 0.0f, 1.0f)))},
      {"#highlight[x]", false, HighlightElem::get_fill(StyleChain())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    std::vector<Decoration> decos = Shown(c.markup, c.set_rule ? red : sized(10)).decos();
    ASSERT_EQ(decos.size(), 1u);
    const auto* line = std::get_if<DecorationLine::Highlight>(&decos[0].line.value);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->fill, c.fill);
  }
  // The default is the translucent yellow, with no stroke, square corners and the font's edges.
  std::vector<Decoration> plain = Shown("#highlight[x]").decos();
  const auto& line = std::get<DecorationLine::Highlight>(plain[0].line.value);
  EXPECT_EQ(line.fill->debug(), HighlightElem::get_fill(StyleChain())->debug());
  EXPECT_EQ(line.stroke, Sides<std::optional<FixedStroke>>());
  EXPECT_EQ(line.radius, Corners<Rel<Abs>>());
  EXPECT_EQ(line.top_edge, MetricOrLength<TopEdgeMetric>::metric(TopEdgeMetric::Ascender));
  EXPECT_EQ(line.bottom_edge, MetricOrLength<BottomEdgeMetric>::metric(BottomEdgeMetric::Descender));
}

TEST(DecorationRules, HighlightStrokesAreCompletedPerSide) {
  std::vector<Decoration> decos = Shown("#highlight(stroke: (left: red), radius: (top-left: 0.2em))[x]").decos();
  const auto& line = std::get<DecorationLine::Highlight>(decos.at(0).line.value);
  ASSERT_TRUE(line.stroke.left);
  EXPECT_EQ(line.stroke.left->thickness, FixedStroke::default_().thickness);
  EXPECT_FALSE(line.stroke.top);
  EXPECT_EQ(line.radius.top_left.abs, Abs::pt(2));
  EXPECT_EQ(line.radius.bottom_right, Rel<Abs>());
}

TEST(DecorationList, InnerDecorationsComeAfterOuterOnes) {
  Decoration strike{{DecorationLine::Strikethrough{}}, Abs::zero()};
  Decoration underline{{DecorationLine::Underline{}}, Abs::zero()};
  Styles outer;
  outer.push(TextElem::set_deco(strike));
  Styles inner;
  inner.push(TextElem::set_deco(underline));
  StyleChain outer_chain(outer);
  std::vector<Decoration> decos = TextElem::get_deco(outer_chain.chain(inner));
  ASSERT_EQ(decos.size(), 2u);
  EXPECT_EQ(decos[0], strike);
  EXPECT_EQ(decos[1], underline);
  EXPECT_TRUE(TextElem::get_deco(StyleChain()).empty());
}

}  // namespace runel::text_rules_test

namespace runel::line_intersections_test {

using Pt = std::pair<double, double>;

PathElement move(Pt p) { return {PathElement::Kind::MoveTo, {p}}; }
PathElement line(Pt p) { return {PathElement::Kind::LineTo, {p}}; }
PathElement quad(Pt c, Pt p) { return {PathElement::Kind::QuadTo, {c, p}}; }
PathElement cubic(Pt c1, Pt c2, Pt p) { return {PathElement::Kind::CubicTo, {c1, c2, p}}; }
PathElement close() { return {PathElement::Kind::Close, {}}; }

std::vector<double> crossings(const std::vector<PathElement>& path, double y, double from = -1e9, double to = 1e9) {
  std::vector<double> xs;
  shapes::line_intersections(path, y, from, to, xs);
  std::sort(xs.begin(), xs.end());
  return xs;
}

TEST(LineIntersections, EverySegmentKindCrosses) {
  // A box, its last side only closed: both vertical sides cross, the horizontal ones lie off it.
  std::vector<double> box = crossings({move({0, 0}), line({0, -10}), line({10, -10}), line({10, 0}), close()}, -5);
  EXPECT_EQ(box, (std::vector<double>{0, 10}));
  // y = -1 + 8t - 8t², x = 2t: roots at t = 1/2 ± √2/4.
  std::vector<double> arch = crossings({move({0, -1}), quad({1, 3}, {2, -1})}, 0);
  ASSERT_EQ(arch.size(), 2u);
  EXPECT_NEAR(arch[0], 1 - std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(arch[1], 1 + std::sqrt(0.5), 1e-12);
  // An S that crosses three times, once at its centre of symmetry.
  std::vector<double> s = crossings({move({0, -1}), cubic({1, 3}, {2, -3}, {3, 1})}, 0);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_NEAR(s[1], 1.5, 1e-12);
  EXPECT_LT(s[0], s[1]);
  EXPECT_LT(s[1], s[2]);
  // Only crossings within the line count.
  EXPECT_EQ(crossings({move({0, 0}), line({0, -10}), line({10, -10}), line({10, 0}), close()}, -5, 1, 11),
            (std::vector<double>{10}));
}

TEST(LineIntersections, DegenerateAndHugeSegmentsGiveFiniteCrossings) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kHuge = std::numeric_limits<double>::max();
  struct Case {
    const char* name;
    std::vector<PathElement> path;
    size_t count;
  };
  const Case cases[] = {
      // Zero-length segments and a segment along the line cross nowhere.
      {"points", {move({1, 0}), line({1, 0}), quad({1, 0}, {1, 0}), cubic({1, 0}, {1, 0}, {1, 0}), close()}, 0},
      {"along", {move({-5, 0}), line({5, 0})}, 0},
      {"huge line", {move({-kHuge, -kHuge}), line({kHuge, kHuge})}, 1},
      {"huge cubic", {move({0, -kHuge / 3}), cubic({kHuge, kHuge}, {-kHuge, -kHuge}, {0, kHuge / 3})}, 3},
      {"huge quad", {move({-kHuge, -kHuge / 2}), quad({0, kHuge}, {kHuge, -kHuge / 2})}, 2},
      {"infinite", {move({0, -kInf}), line({0, kInf}), line({kNan, 1}), cubic({kInf, 1}, {1, kNan}, {0, -1})}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> xs = crossings(c.path, 0, -kInf, kInf);
    EXPECT_EQ(xs.size(), c.count);
    for (double x : xs) EXPECT_TRUE(std::isfinite(x)) << x;
  }
}

}  // namespace runel::line_intersections_test

namespace runel::decorate_test {

using test_support::LayoutWorld;

Decoration underline(std::optional<Abs> offset = std::nullopt, bool evade = true, bool background = false,
                     Abs extent = Abs::zero(), BasicStroke<Abs> stroke = {}) {
  return Decoration{{DecorationLine::Underline{std::move(stroke), offset, evade, background}}, extent};
}

Decoration overline(bool background) {
  return Decoration{{DecorationLine::Overline{{}, std::nullopt, false, background}}, Abs::zero()};
}

Decoration strike() { return Decoration{{DecorationLine::Strikethrough{}}, Abs::zero()}; }

// Runs of the test face at 10pt: its "A" is a box 0.6em wide from 0.05em to 0.55em, standing on
// the baseline up to 0.7em; its underline lies 0.1em below the baseline, 0.04em thick.
class Runs {
 public:
  Runs()
      : m_world({"regular.ttf"}),
        m_styles(layout_test::text_styles({"Test Serif"})),
        m_run(shape_text(m_world.engine(), 0, "A", StyleChain(m_styles), Dir::LTR, Lang::english(), std::nullopt)) {}

  TextItem item(size_t glyphs, Abs size = Abs::pt(10)) const {
    TextItem item{
        .font = font(),
        .size = size,
        .fill = Paint(Color(ProcessColor::luma(0.0f, 1.0f))),
        .lang = Lang::english(),
        .region = std::nullopt,
        .text = SharedString(std::string(glyphs, 'A')),
        .glyphs = {},
        .spans = {},
        .extras = {},
    };
    for (size_t i = 0; i < glyphs; i++) {
      TextGlyph glyph;
      glyph.id = this->glyph();
      item.glyphs.push_back(glyph);
      item.set_advance(i, Em(0.6));
    }
    return item;
  }

  // The item's frame with the decorations drawn in order, the item at (x, 20pt).
  std::string dump(const TextItem& item, const std::vector<Decoration>& decos, Abs width, Abs shift = Abs::zero(),
                   Abs x = Abs::zero()) const {
    Frame frame = Frame::soft(Size(width, Abs::pt(30)));
    Point pos(x, Abs::pt(20));
    frame.push(pos, FrameItem{item});
    for (const Decoration& deco : decos) decorate_run(frame, deco, item, width, shift, pos);
    return test_support::dump_frame(frame);
  }

  const FontInstance& font() const { return *m_run.glyphs.as_slice()[0].font; }
  uint16_t glyph() const { return m_run.glyphs.as_slice()[0].glyph_id; }

 private:
  LayoutWorld m_world;
  Styles m_styles;
  ShapedText m_run;
};

// The dump's lines after the frame's own and the text item's.
std::string shapes_of(const std::string& dump) {
  std::string out;
  size_t at = dump.find('\n') + 1;
  while (at < dump.size()) {
    size_t end = dump.find('\n', at);
    std::string line = dump.substr(at, end - at);
    if (line.starts_with("  shape")) out += line.substr(2) + "\n";
    at = end + 1;
  }
  return out;
}

TEST(DecorateRun, LinesWithoutEvasionSpanTheRunAndItsExtent) {
  Runs runs;
  TextItem empty = runs.item(0);
  struct Case {
    const char* name;
    Decoration deco;
    Abs shift;
    const char* shapes;
  };
  BasicStroke<Abs> red;
  red.paint = Smart<Paint>::custom(Paint(Color(ProcessColor::rgb(1.0f, 0.0f, 0.0f, 1.0f))));
  const Case cases[] = {
      {"extent", underline(std::nullopt, false, false, Abs::pt(2)), Abs::zero(),
       "shape line to (104.00, 0.00) at (8.00, 21.00) stroke 0.40pt luma(0%)\n"},
      // Without evasion even a reversed line is drawn.
      {"reversed", underline(std::nullopt, false, false, Abs::pt(-60)), Abs::zero(),
       "shape line to (-20.00, 0.00) at (70.00, 21.00) stroke 0.40pt luma(0%)\n"},
      // A custom offset replaces the font's; the shift is taken off both.
      {"offset", underline(Abs::pt(2), false), Abs::pt(1),
       "shape line to (100.00, 0.00) at (10.00, 21.00) stroke 0.40pt luma(0%)\n"},
      {"shifted", underline(std::nullopt, false), Abs::pt(-1),
       "shape line to (100.00, 0.00) at (10.00, 22.00) stroke 0.40pt luma(0%)\n"},
      // A paint alone takes the metric's thickness.
      {"paint", underline(std::nullopt, false, false, Abs::zero(), red), Abs::zero(),
       "shape line to (100.00, 0.00) at (10.00, 21.00) stroke 0.40pt rgb(\"#ff0000\")\n"},
      {"strike", strike(), Abs::zero(), "shape line to (100.00, 0.00) at (10.00, 17.00) stroke 0.50pt luma(0%)\n"},
      {"overline", overline(false), Abs::zero(),
       "shape line to (100.00, 0.00) at (10.00, 12.00) stroke 0.40pt luma(0%)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shapes_of(runs.dump(empty, {c.deco}, Abs::pt(100), c.shift, Abs::pt(10))), c.shapes);
  }
}

TEST(DecorateRun, EvadingLinesLeaveGapsAroundCrossings) {
  Runs runs;
  TextItem two = runs.item(2);
  // Below the boxes nothing is crossed: one segment from end to end.
  EXPECT_EQ(shapes_of(runs.dump(two, {underline()}, Abs::pt(12))),
            "shape line to (12.00, 0.00) at (0.00, 21.00) stroke 0.40pt luma(0%)\n");
  // Through the boxes, 3.5pt up: crossings at 0.5, 5.5, 6.5 and 11.5pt, gaps of 0.8pt around
  // them. The pieces outside the boxes and the 1pt between them are shorter than 1.62pt and stay
  // empty; the two inside remain.
  EXPECT_EQ(shapes_of(runs.dump(two, {underline(Abs::pt(-3.5))}, Abs::pt(12))),
            "shape line to (3.40, 0.00) at (1.30, 16.50) stroke 0.40pt luma(0%)\n"
            "shape line to (3.40, 0.00) at (7.30, 16.50) stroke 0.40pt luma(0%)\n");
  // On the baseline, where the boxes stand, their sides still cross.
  EXPECT_EQ(shapes_of(runs.dump(two, {underline(Abs::zero())}, Abs::pt(12))),
            "shape line to (3.40, 0.00) at (1.30, 20.00) stroke 0.40pt luma(0%)\n"
            "shape line to (3.40, 0.00) at (7.30, 20.00) stroke 0.40pt luma(0%)\n");
}

TEST(DecorateRun, HighlightsGoBeneathEverythingAtTheGlyphsEdges) {
  Runs runs;
  Decoration highlight{{DecorationLine::Highlight{
                           .fill = Paint(Color(ProcessColor::luma(0.5f, 1.0f))),
                           .stroke = {},
                           .top_edge = MetricOrLength<TopEdgeMetric>::metric(TopEdgeMetric::Ascender),
                           .bottom_edge = MetricOrLength<BottomEdgeMetric>::metric(BottomEdgeMetric::Descender),
                           .radius = {},
                       }},
                       Abs::pt(1)};
  // From the ascender, 8pt up, to the descender, 2pt down; drawn before the text whatever follows.
  std::string dump = runs.dump(runs.item(2), {underline(std::nullopt, false), highlight}, Abs::pt(12), Abs::pt(1));
  EXPECT_EQ(dump.substr(dump.find('\n') + 1, dump.find("\n  text") - dump.find('\n')),
            "  shape rect 14.00 x 10.00 at (-1.00, 11.00) fill luma(50%)\n");
  EXPECT_NE(dump.find("shape line to (12.00, 0.00) at (0.00, 20.00)"), std::string::npos);
  EXPECT_GT(dump.find("shape line"), dump.find("  text"));
  // A run without glyphs keeps a height of zero, at the baseline less the shift.
  EXPECT_EQ(shapes_of(runs.dump(runs.item(0), {highlight}, Abs::pt(12), Abs::pt(1))),
            "shape rect 14.00 x 0.00 at (-1.00, 19.00) fill luma(50%)\n");
}

TEST(DecorateRun, LaterBackgroundsGoFurtherBack) {
  Runs runs;
  TextItem item = runs.item(2);
  Frame frame = Frame::soft(Size(Abs::pt(12), Abs::pt(30)));
  Point pos(Abs::zero(), Abs::pt(20));
  frame.push(pos, FrameItem{item});
  decorate_run(frame, underline(std::nullopt, false, true), item, Abs::pt(12), Abs::zero(), pos);
  decorate_run(frame, overline(true), item, Abs::pt(12), Abs::zero(), pos);
  decorate_run(frame, strike(), item, Abs::pt(12), Abs::zero(), pos);
  // Two evading background pieces through the boxes: the later piece in front of the earlier.
  decorate_run(frame, underline(Abs::pt(-3.5), true, true), item, Abs::pt(12), Abs::zero(), pos);
  std::vector<std::string> order;
  for (const FrameEntry& entry : frame.items()) {
    if (entry.second.kind() == FrameItem::Kind::Text) {
      order.push_back("text");
    } else {
      order.push_back(std::to_string(static_cast<int>(std::lround(entry.first.x.to_pt() * 10))) + "," +
                      std::to_string(static_cast<int>(std::lround(entry.first.y.to_pt() * 10))));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"73,165", "13,165", "0,120", "0,210", "text", "0,170"}));
}

TEST(DecorateRun, NonFiniteMetricsGiveZero) {
  Runs runs;
  // At an unbounded size every metric scales to infinity and counts as zero.
  TextItem item = runs.item(0, Abs::inf());
  EXPECT_EQ(shapes_of(runs.dump(item, {underline(std::nullopt, false)}, Abs::pt(12))),
            "shape line to (12.00, 0.00) at (0.00, 20.00) stroke 0.00pt luma(0%)\n");
}

TEST(DecorateRun, ManyGlyphsUnderAnEvadingBackgroundLine) {
  // Every glyph crossed: one piece per glyph, all beneath the text, the last one first.
  Runs runs;
  TextItem item = runs.item(20000);
  Abs width = Abs::pt(6) * 20000.0;
  Frame frame = Frame::soft(Size(width, Abs::pt(30)));
  Point pos(Abs::zero(), Abs::pt(20));
  frame.push(pos, FrameItem{item});
  decorate_run(frame, underline(Abs::pt(-3.5), true, true), item, width, Abs::zero(), pos);
  ASSERT_EQ(frame.items().size(), 20001u);
  EXPECT_EQ(frame.items().back().second.kind(), FrameItem::Kind::Text);
  EXPECT_GT(frame.items()[0].first.x, frame.items()[1].first.x);
}

TEST(GlyphOutlineBox, TheOutlineComesWithItsBox) {
  Runs runs;
  BezPathBuilder builder(1000, Abs::pt(10).to_raw(), 0.0);
  std::optional<GlyphBox> box = draw_glyph_outline(runs.font(), runs.glyph(), builder);
  EXPECT_EQ(box, (GlyphBox{50, 0, 550, 700}));
  // Glyph 0 of the test face, .notdef, has no outline.
  BezPathBuilder none(1000, Abs::pt(10).to_raw(), 0.0);
  EXPECT_EQ(draw_glyph_outline(runs.font(), 0, none), std::nullopt);
  EXPECT_TRUE(none.path().empty());
}

}  // namespace runel::decorate_test

namespace runel::decorated_document_test {

// The page's items in drawing order, groups flattened: a text item as its text, a shape as its
// geometry's kind.
void walk(const Frame& frame, std::vector<std::string>& out) {
  for (const FrameEntry& entry : frame.items()) {
    const FrameItem& item = entry.second;
    if (const GroupItem* group = item.as_group()) {
      walk(group->frame, out);
    } else if (const auto* text = item.as_text()) {
      out.push_back(text->text.str());
    } else if (const auto* shape = item.as_shape()) {
      out.push_back(shape->geometry.kind() == Geometry::Kind::Line ? "<line>" : "<rect>");
    }
  }
}

TEST(DecoratedDocument, LinesFollowTheirTextAndHighlightsPrecedeIt) {
  test_support::DocumentRun run("/decorated/main.rnl",
                                "#underline[under] #overline[over] #strike[struck] #highlight[marked] x#super[2] "
                                "H#sub[2]O #smallcaps[Small] #strike[#underline[both]]");
  SourceResult<PagedDocument> document = run.create();
  ASSERT_TRUE(document.is_ok());
  EXPECT_TRUE(run.sink().warnings().empty()) << run.sink().warnings()[0].message.str();
  std::vector<std::string> items;
  walk(document.value().pages.as_slice()[0].frame, items);
  auto at = [&](const std::string& text) {
    return static_cast<size_t>(std::find(items.begin(), items.end(), text) - items.begin());
  };
  ASSERT_LT(at("marked"), items.size());
  EXPECT_EQ(items[at("under") + 1], "<line>");
  EXPECT_EQ(items[at("over") + 1], "<line>");
  EXPECT_EQ(items[at("struck") + 1], "<line>");
  EXPECT_EQ(items[at("marked") - 1], "<rect>");
  EXPECT_NE(items[at("marked") + 1], "<line>");
  // The strike is set outside the underline, so it is drawn first; both after the text.
  ASSERT_LT(at("both") + 2, items.size());
  EXPECT_EQ(items[at("both") + 1], "<line>");
  EXPECT_EQ(items[at("both") + 2], "<line>");
  EXPECT_EQ(std::count(items.begin(), items.end(), "<line>"), 5);
  EXPECT_EQ(std::count(items.begin(), items.end(), "<rect>"), 1);
}

}  // namespace runel::decorated_document_test
