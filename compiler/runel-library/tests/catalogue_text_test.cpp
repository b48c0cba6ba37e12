// The text and visualisation elements of the catalogue: their descriptors, the text settings'
// value types, and the field edges the settings have (defaults, casts, folds).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/capability.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/text/deco.gen.h"
#include "runel/library/gen/text/raw.gen.h"
#include "runel/library/gen/text/shift.gen.h"
#include "runel/library/gen/text/smallcaps.gen.h"
#include "runel/library/gen/visualize/curve.gen.h"
#include "runel/library/gen/visualize/gradient.gen.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/gen/visualize/line.gen.h"
#include "runel/library/gen/visualize/polygon.gen.h"
#include "runel/library/gen/visualize/shape.gen.h"
#include "runel/library/text/regex_value.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/gradient.h"

#include "native_call.h"

namespace runel {
namespace catalogue_text_test {

using test_support::arr;
using test_support::construct_with;
using test_support::dict;
using test_support::field_named;
using test_support::set_with;

using test_support::EngineFixture;
using test_support::Item;
using test_support::make_args;
using test_support::named;
using test_support::pos;

// Wraps an absolute length. Lengths may also carry an em part, which stays unset here, so values
// built this way print as plain points such as `11pt`.
Length pt(double v) { return Length(Abs::pt(v)); }
Value length(double v) { return Value(pt(v)); }
Value integer(int64_t v) { return Value(v); }
Value red() { return Value(Color(ProcessColor::rgb(1, 0, 0))); }

// The two-item array form in which lines, curves and polygons take a point. A point read back from
// a field shows relative lengths instead, such as `(0% + 0pt, 0% + 0pt)`, so the printed form
// differs from what is passed in.
Value point(double x, double y) { return arr({length(x), length(y)}); }

// Only the first diagnostic is looked at, so a test that cares how many were raised must check the
// size itself. An empty list gives an empty string instead of indexing past the end.
std::string first_message(const Diagnostics& errors) { return errors.empty() ? "" : errors[0].message.str(); }

// Builds an element that is expected to succeed. It uses EXPECT because ASSERT can only stand in
// functions returning void. After a failure the caller therefore carries on with empty content,
// and later checks in the same test may fail as a consequence; the first reported failure is the
// one to read.
Content built(const ContentVtable& element, std::vector<Item> items) {
  auto result = construct_with(element, std::move(items));
  EXPECT_TRUE(result.is_ok()) << (result.is_err() ? first_message(result.error()) : "");
  return result.is_ok() ? result.value() : Content::empty();
}
// The counterpart of `built` for set rules. A failed rule is reported with its first message and
// then stands in as an empty style list, so later reads in that test see the defaults.
Styles set_rule(const ContentVtable& element, std::vector<Item> items) {
  auto result = set_with(element, std::move(items));
  EXPECT_TRUE(result.is_ok()) << (result.is_err() ? first_message(result.error()) : "");
  return result.is_ok() ? result.value() : Styles();
}

// The message of a failed construction, or a note that it did not fail.
std::string construct_error(const ContentVtable& element, std::vector<Item> items) {
  // The fixed text for a success lets one table mix rejected and accepted rows: a row that expects
  // `(constructed)` asserts that the arguments are taken. An unexpected success also shows up as a
  // readable mismatch.
  auto result = construct_with(element, std::move(items));
  return result.is_err() ? first_message(result.error()) : "(constructed)";
}

// Asks the field's own input description for the message, without building an element or applying
// a rule. The result is the text for a value of the wrong type, with the accepted forms listed in
// the field's order.
std::string cast_error(const FieldVtable& field, const Value& v) { return field.input().error(v).message().str(); }

// Keeps an unset field apart from one set to none: the former prints `(nothing)`, the latter
// `none`. Many checks below depend on this difference.
std::string shown(const std::optional<Value>& v) { return v ? v->repr().str() : "(nothing)"; }

// ---- Descriptors --------------------------------------------------------------------------------

TEST(TextCatalogue, DescriptorsListTheirFieldsKindsAndCapabilities) {
  using C = Capability;
  // The element is held by reference, so a row refers to the descriptor itself and not to a copy
  // of it.
  struct Case {
    const ContentVtable& element;
    const char* name;
    // Each field as the catalogue writes it.
    std::vector<std::string> fields;
    // Compared as a list, so the order in which the capabilities are reported matters as well as
    // which ones are present.
    std::vector<Capability> capabilities;
  };
  // Shared by overline and underline, whose fields are the same. Strike is written out in its own
  // row because it has no `evade` field.
  const std::vector<std::string> kLineDeco = {"stroke", "offset", "extent", "evade", "background", "body PR"};
  // Subscript and superscript have the same fields, so a field added to only one of them has to
  // split this list.
  const std::vector<std::string> kShift = {"typographic", "baseline", "size", "body PR"};
  const Case cases[] = {
      {HighlightElem::vtable(), "highlight",
       {"fill", "stroke", "top-edge", "bottom-edge", "extent", "radius", "body PR"},
       {C::Locatable, C::LocationNeeded}},
      {OverlineElem::vtable(), "overline", kLineDeco, {C::Locatable, C::LocationNeeded}},
      {StrikeElem::vtable(), "strike", {"stroke", "offset", "extent", "background", "body PR"},
       {C::Locatable, C::LocationNeeded}},
      {UnderlineElem::vtable(), "underline", kLineDeco, {C::Locatable, C::LocationNeeded}},
      {TextElem::vtable(), "text",
       {"font", "fallback", "style", "weight", "stretch", "size", "fill", "stroke", "tracking",
        "spacing", "cjk-latin-spacing", "baseline", "overhang", "top-edge", "bottom-edge", "lang",
        "region", "script", "dir", "hyphenate", "costs", "kerning", "alternates", "stylistic-set",
        "ligatures", "discretionary-ligatures", "historical-ligatures", "number-type", "number-width",
        "slashed-zero", "fractions", "features", "variations", "body X", "text PR"},
       {C::PlainText}},
      {RawElem::vtable(), "raw",
       {"text PR", "block", "lang", "align", "syntaxes", "theme", "tab-size", "lines Y"},
       {C::Locatable, C::LocationNeeded, C::FigureBody, C::ShowSet, C::Synthesize, C::PlainText}},
      {RawLine::vtable(), "line", {"number PR", "count PR", "text PR", "body PR"}, {C::LocationNeeded, C::PlainText}},
      {SubElem::vtable(), "sub", kShift, {C::LocationNeeded}},
      {SuperElem::vtable(), "super", kShift, {C::LocationNeeded}},
      {SmallcapsElem::vtable(), "smallcaps", {"all", "body PR"}, {}},
      {CurveClose::vtable(), "close", {"mode"}, {}},
      {CurveCubic::vtable(), "cubic", {"control-start PR", "control-end PR", "end PR", "relative"}, {}},
      {CurveElem::vtable(), "curve", {"fill", "fill-rule", "stroke", "components PVR"}, {}},
      {CurveLine::vtable(), "line", {"end PR", "relative"}, {}},
      {CurveMove::vtable(), "move", {"start PR", "relative"}, {}},
      {CurveQuad::vtable(), "quad", {"control PR", "end PR", "relative"}, {}},
      {ImageElem::vtable(), "image",
       {"source PR", "format", "width", "height", "alt", "page", "fit", "scaling", "icc"},
       {C::Locatable, C::LocationNeeded, C::FigureBody, C::Synthesize}},
      {LineElem::vtable(), "line", {"start", "end", "length", "angle", "stroke"}, {}},
      {PolygonElem::vtable(), "polygon", {"fill", "fill-rule", "stroke", "vertices PVR"}, {}},
      {CircleElem::vtable(), "circle",
       {"radius X", "width", "height", "fill", "stroke", "inset", "outset", "body PS"}, {}},
      {EllipseElem::vtable(), "ellipse",
       {"width", "height", "fill", "stroke", "inset", "outset", "body PS"}, {}},
      {RectElem::vtable(), "rect",
       {"width", "height", "fill", "stroke", "radius", "inset", "outset", "body PS"}, {}},
      {SquareElem::vtable(), "square",
       {"size X", "width", "height", "fill", "stroke", "radius", "inset", "outset", "body PS"}, {}},
  };
  for (const Case& c : cases) {
    // The type name is used for the trace because the element name is ambiguous: `line` is the
    // name of a raw line, a curve segment and the line shape alike.
    SCOPED_TRACE(c.element.type_name);
    EXPECT_EQ(c.element.name, c.name);
    // The whole list is compared, including order and the letters after a name. Adding, moving or
    // reclassifying a field in the catalogue means updating the row here.
    EXPECT_EQ(test_support::catalogue_fields(c.element), c.fields);
    EXPECT_EQ(test_support::capabilities_of(c.element), c.capabilities);
  }
}

TEST(TextCatalogue, ConstructingTextNeedsABody) {
  // The size is valid, so the missing content is what fails. The message speaks of `body`,
  // although the content of a text element is stored in its `text` field, as the debug texts
  // further down show.
  EXPECT_EQ(construct_error(TextElem::vtable(), {named("size", Value(Length{Abs::pt(14), Em::zero()}))}),
            "missing argument: body");
}

TEST(TextCatalogue, ScopesBindTheirParts) {
  struct Case {
    const ContentVtable& element;
    // Pointers to the descriptors, so that a member can be checked for being that very element and
    // not merely one of the same name.
    std::vector<std::pair<const char*, const ContentVtable*>> members;
  };
  const Case cases[] = {
      {CurveElem::vtable(),
       {{"move", &CurveMove::vtable()},
        {"line", &CurveLine::vtable()},
        {"quad", &CurveQuad::vtable()},
        {"cubic", &CurveCubic::vtable()},
        {"close", &CurveClose::vtable()}}},
      {RawElem::vtable(), {{"line", &RawLine::vtable()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element.type_name);
    const Scope& scope = Element(c.element).scope();
    // The size is asserted first because the loop indexes the scope's entries by the expected
    // count. It also catches a member bound in the scope but not listed here.
    ASSERT_EQ(scope.size(), c.members.size());
    for (size_t i = 0; i < c.members.size(); i++) {
      // Entries are compared position by position, so the order in which the parts are bound is
      // checked too.
      EXPECT_EQ(scope.entries()[i].first.view(), c.members[i].first);
      // The lookup yields a null pointer when the bound value is not a function. This and the
      // element check below are asserts because the last line dereferences both.
      const Func* func = scope.entries()[i].second.value().try_as<Func>();
      ASSERT_NE(func, nullptr);
      ASSERT_TRUE(func->element().has_value());
      // Compares addresses. A comparison by name could not tell the raw element's `line` from the
      // curve's, since both carry the same name.
      EXPECT_EQ(&func->element()->vtable(), c.members[i].second);
    }
  }
}

// ---- The shapes' per-side fold ---------------------------------------------------------------------

TEST(VisualizeCatalogue, ARectangleFoldsItsInsetSideBySideOntoTheDefault) {
  // Three layers meet in this test: the rule gives left 10pt, the element itself gives top 2pt,
  // and the default supplies 5pt for the sides that neither mentions. Right and bottom therefore
  // end up at 5pt.
  Styles styles = set_rule(RectElem::vtable(), {named("inset", dict({{"left", length(10)}}))});
  Content rect = built(RectElem::vtable(), {named("inset", dict({{"top", length(2)}}))});
  using Inset = Sides<std::optional<Rel<Length>>>;
  Rel<Length> five(pt(5));
  // The sides are passed in the order left, top, right, bottom, as the dictionary below spells
  // out. Reading the typed field and reading it as a value go through different calls, so both are
  // checked against the same result.
  EXPECT_EQ(unpack<RectElem>(rect).inset_with(StyleChain(styles)), Inset(Rel<Length>(pt(10)), Rel<Length>(pt(2)), five, five));
  Value want = dict({{"left", Value(Rel<Length>(pt(10)))},
                     {"top", Value(Rel<Length>(pt(2)))},
                     {"right", Value(five)},
                     {"bottom", Value(five)}});
  // Compares values with `eq` and not printed text, so this check does not depend on how a
  // dictionary of sides is printed.
  EXPECT_TRUE(field_named(RectElem::vtable(), "inset").get_with_styles(rect, StyleChain(styles))->eq(want));
  // Without styles: 5pt all round, shown as one value; a box-less outset stays empty.
  Content plain = built(RectElem::vtable(), {});
  EXPECT_EQ(shown(field_named(RectElem::vtable(), "inset").get_with_styles(plain, StyleChain())), "0% + 5pt");
  EXPECT_EQ(shown(field_named(RectElem::vtable(), "outset").get_with_styles(plain, StyleChain())), "(:)");
  // Reading without styles looks at the instance alone. The 5pt default is not stored on the
  // element, so nothing is found.
  EXPECT_EQ(shown(field_named(RectElem::vtable(), "inset").get(plain)), "(nothing)");
}

TEST(VisualizeCatalogue, ShapeStrokesFoldByTheirWrappers) {
  // The rule contributes only a paint. Each circle below adds its own stroke on top, which shows
  // which kinds of value merge with the rule and which replace it.
  Styles outer = set_rule(CircleElem::vtable(), {named("stroke", red())});
  StyleChain chain(outer);
  struct Case {
    const char* name;
    Value own;
    const char* expected;
  };
  // A length sets just the thickness, so 2pt joins the red from the rule. Auto and none are
  // complete answers: they replace the inherited stroke and the red disappears.
  const Case cases[] = {
      {"length", length(2), "2pt + rgb(\"#ff0000\")"},
      {"auto", Value::auto_(), "auto"},
      {"none", Value::none(), "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Content circle = built(CircleElem::vtable(), {named("stroke", c.own)});
    EXPECT_EQ(shown(field_named(CircleElem::vtable(), "stroke").get_with_styles(circle, chain)), c.expected);
  }
  // With no stroke of its own, the circle shows the rule's value unchanged, red and without a
  // thickness.
  Content bare = built(CircleElem::vtable(), {});
  EXPECT_EQ(shown(field_named(CircleElem::vtable(), "stroke").get_with_styles(bare, chain)), "rgb(\"#ff0000\")");
}

TEST(VisualizeCatalogue, SquareSizeAndCircleRadiusSetWidthAndHeight) {
  // `size` is a way to fill in two other fields: 10pt becomes both width and height. They are
  // relative lengths, hence the `0% +` in the printed form.
  Content square = built(SquareElem::vtable(), {named("size", length(10))});
  EXPECT_EQ(shown(field_named(SquareElem::vtable(), "width").get(square)), "0% + 10pt");
  EXPECT_EQ(shown(field_named(SquareElem::vtable(), "height").get(square)), "0% + 10pt");
  // The radius is doubled on the way in, so 5pt gives a width of 10pt.
  Content circle = built(CircleElem::vtable(), {named("radius", length(5))});
  EXPECT_EQ(shown(field_named(CircleElem::vtable(), "width").get(circle)), "0% + 10pt");

  // A width beside a size is not taken: the call reports it as left over.
  EngineFixture f;
  // The arguments are kept in a local and the constructor is called directly, since the test has
  // to look at what remains in them afterwards.
  Args args = make_args({named("size", length(10)), named("width", length(3))});
  ASSERT_TRUE(SquareElem::vtable().construct(f.engine, args).is_ok());
  // Construction itself succeeds and leaves the unread `width` behind; it is `finish` that turns
  // leftovers into an error. A caller that skips `finish` would not notice the ignored argument.
  auto rest = std::move(args).finish();
  ASSERT_TRUE(rest.is_err());
  EXPECT_EQ(first_message(rest.error()), "unexpected argument: width");

  // In a set rule too, the one `size` argument is split into width and height, which gives two
  // properties even when the value is auto.
  Styles styles = set_rule(SquareElem::vtable(), {named("size", Value::auto_())});
  EXPECT_EQ(styles.size(), 2u);
}

TEST(VisualizeCatalogue, ALineDefaultsToThirtyPointsAndFoldsItsStroke) {
  // The colour sits on the element and the thickness in the rule, the reverse of the circle test.
  // Folding combines them either way, and the thickness is printed first.
  Content line = built(LineElem::vtable(), {named("stroke", red())});
  Styles styles = set_rule(LineElem::vtable(), {named("stroke", length(3))});
  // These reads pass an empty chain, so the length and start come from the defaults. The stroke
  // read further down uses the rule's chain instead.
  EXPECT_EQ(shown(field_named(LineElem::vtable(), "length").get_with_styles(line, StyleChain())), "0% + 30pt");
  EXPECT_EQ(shown(field_named(LineElem::vtable(), "start").get_with_styles(line, StyleChain())), "(0% + 0pt, 0% + 0pt)");
  EXPECT_EQ(shown(field_named(LineElem::vtable(), "stroke").get_with_styles(line, StyleChain(styles))),
            "3pt + rgb(\"#ff0000\")");
  // An array of one length is refused outright; the missing coordinate is not filled in with zero.
  EXPECT_EQ(construct_error(LineElem::vtable(), {named("start", arr({length(1)}))}),
            "array must contain exactly two items");
}

// ---- Curves and polygons -----------------------------------------------------------------------

TEST(VisualizeCatalogue, CurveComponentsAreTheFiveComponentElementsOnly) {
  Content move = built(CurveMove::vtable(), {pos(point(1, 2))});
  Content curve = built(CurveElem::vtable(), {pos(Value(move))});
  EXPECT_EQ(unpack<CurveElem>(curve).components.size(), 1u);
  // A curve without components is valid and has an empty list, unlike a curve segment without its
  // point, which fails.
  EXPECT_TRUE(unpack<CurveElem>(built(CurveElem::vtable(), {})).components.empty());

  struct Case {
    const char* name;
    Value component;
    const char* message;
  };
  // Two different refusals appear here. A string, none or a rectangle counts as content and is
  // turned down because it is not a curve element. An array or integer does not become content at
  // all, so it fails earlier with the general type message.
  const Case cases[] = {
      {"string", Value::str("a"), "expecting a curve element"},
      {"none", Value::none(), "expecting a curve element"},
      {"rectangle", Value(built(RectElem::vtable(), {})), "expecting a curve element"},
      {"array", point(1, 2), "expected content, found array"},
      {"integer", integer(1), "expected content, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A valid component comes first, so the check also shows that one good item does not make the
    // list accept whatever follows.
    EXPECT_EQ(construct_error(CurveElem::vtable(), {pos(Value(move)), pos(c.component)}), c.message);
  }
  // The casts go on after a failure: the string and the integer are both reported although a valid
  // move stands between them, which gives two errors and not just the first.
  auto two = construct_with(CurveElem::vtable(), {pos(Value::str("a")), pos(Value(move)), pos(integer(1))});
  ASSERT_TRUE(two.is_err());
  EXPECT_EQ(two.error().size(), 2u);
}

TEST(VisualizeCatalogue, CurvePointsAndModesCastStrictly) {
  struct Case {
    const char* name;
    const ContentVtable& element;
    std::vector<Item> items;
    const char* message;
  };
  // The two control points of a cubic segment accept different things. The start takes auto, the
  // end does not, so with auto given twice it is the second that fails. Given one point only, the
  // start uses it up and `control-end` is reported missing. Mode names are matched by exact case,
  // so `Smooth` is refused.
  const Case cases[] = {
      {"move without point", CurveMove::vtable(), {}, "missing argument: start"},
      {"cubic auto, auto", CurveCubic::vtable(), {pos(Value::auto_()), pos(Value::auto_()), pos(point(1, 1))},
       "expected array or none, found auto"},
      {"cubic none, none", CurveCubic::vtable(), {pos(Value::none()), pos(Value::none()), pos(point(1, 1))},
       "(constructed)"},
      {"cubic one point", CurveCubic::vtable(), {pos(point(1, 1))}, "missing argument: control-end"},
      {"cubic start list", CurveCubic::vtable(), {pos(integer(1))}, "expected array, auto, or none, found integer"},
      {"quad control list", CurveQuad::vtable(), {pos(integer(1))}, "expected array, none, or auto, found integer"},
      {"close Smooth", CurveClose::vtable(), {named("mode", Value::str("Smooth"))},
       "expected \"smooth\" or \"straight\""},
      {"polygon three lengths", PolygonElem::vtable(), {pos(arr({length(1), length(2), length(3)}))},
       "array must contain exactly two items"},
      {"polygon length", PolygonElem::vtable(), {pos(length(1))}, "expected array, found length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(construct_error(c.element, c.items), c.message);
  }
  // The unset mode is empty on the instance and becomes `smooth` only when read together with
  // styles, so the default is applied at reading time.
  Content close = built(CurveClose::vtable(), {});
  EXPECT_EQ(shown(field_named(CurveClose::vtable(), "mode").get_with_styles(close, StyleChain())), "\"smooth\"");
  EXPECT_EQ(shown(field_named(CurveClose::vtable(), "mode").get(close)), "(nothing)");
}

// ---- Decorations and scripts ---------------------------------------------------------------------

TEST(TextCatalogue, DecorationStrokesFoldAndTheLineStrokeHasNoNone) {
  // Three rules for the same field, chained one after the other below. Each later link is the
  // inner one and is folded onto what came before.
  Styles outer = set_rule(UnderlineElem::vtable(), {named("stroke", length(2))});
  Styles inner = set_rule(UnderlineElem::vtable(), {named("stroke", red())});
  Styles reset = set_rule(UnderlineElem::vtable(), {named("stroke", Value::auto_())});
  StyleChain outer_chain(outer);
  StyleChain both = outer_chain.chain(inner);
  StyleChain all = both.chain(reset);
  // The outer rule gives the thickness and the inner one the colour, and the two merge to 2pt in
  // red.
  EXPECT_EQ(into_value(UnderlineElem::get_stroke(both)).repr().view(), "2pt + rgb(\"#ff0000\")");
  // Auto does not merge: as the innermost rule it discards both the thickness and the colour
  // gathered outside it.
  EXPECT_EQ(into_value(UnderlineElem::get_stroke(all)).repr().view(), "auto");
  // The line decorations differ from highlight here, which does accept none for its stroke. The
  // list of expected types in the message leaves none out accordingly.
  EXPECT_EQ(construct_error(UnderlineElem::vtable(), {named("stroke", Value::none()), pos(Value::str("x"))}),
            "expected length, color, gradient, tiling, dictionary, stroke, or auto, found none");
  EXPECT_EQ(construct_error(UnderlineElem::vtable(), {named("stroke", red())}), "missing argument: body");

  // Set rules list their properties in field order, whatever the order of the arguments.
  Styles two = set_rule(UnderlineElem::vtable(), {named("offset", length(2)), named("stroke", red())});
  // The size is asserted before the entries are indexed. The offset was given first, yet the
  // stroke must come out as entry 0, because it precedes the offset among the fields.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two.entries()[0].style().property()->field, UnderlineElem::kStrokeField);
}

TEST(TextCatalogue, AStrikeLeavesAnEvadeArgumentOver) {
  EngineFixture f;
  // Strike has no `evade` field, so its constructor leaves the argument unread. As with the
  // square's width above, the error only appears once the arguments are finished.
  Args args = make_args({named("evade", Value(true)), pos(Value::str("x"))});
  ASSERT_TRUE(StrikeElem::vtable().construct(f.engine, args).is_ok());
  auto rest = std::move(args).finish();
  ASSERT_TRUE(rest.is_err());
  EXPECT_EQ(first_message(rest.error()), "unexpected argument: evade");
}

TEST(TextCatalogue, AHighlightReadsItsDefaultsAndFoldsItsCorners) {
  const ContentVtable& h = HighlightElem::vtable();
  Content plain = built(h, {pos(Value::str("x"))});
  struct Case {
    const char* field;
    const char* with_styles;
  };
  // What an untouched highlight reads once styles are consulted. Stroke and radius default to an
  // empty set of sides or corners, printed `(:)`, which is not the same as none.
  const Case cases[] = {
      {"fill", "rgb(\"#fffd11a1\")"},
      {"stroke", "(:)"},
      {"radius", "(:)"},
      {"top-edge", "\"ascender\""},
      {"bottom-edge", "\"descender\""},
      {"extent", "0pt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // The first read must find nothing and the second the default. Together they show that
    // construction does not copy defaults into the element, which would hide later set rules.
    EXPECT_EQ(shown(field_named(h, c.field).get(plain)), "(nothing)");
    EXPECT_EQ(shown(field_named(h, c.field).get_with_styles(plain, StyleChain())), c.with_styles);
  }
  // An explicit none is stored and stays none through the fold; it is not confused with an unset
  // stroke, which would read as `(:)`.
  Content none = built(h, {named("stroke", Value::none()), pos(Value::str("x"))});
  EXPECT_EQ(shown(field_named(h, "stroke").get(none)), "none");
  EXPECT_EQ(shown(field_named(h, "stroke").get_with_styles(none, StyleChain())), "none");

  // The rule sets one corner and the element another. Both survive the fold, and the two untouched
  // corners stay absent because the default radius has nothing to fill them with.
  Styles styles = set_rule(h, {named("radius", dict({{"top-left", length(2)}}))});
  Content own = built(h, {named("radius", dict({{"bottom-right", length(3)}})), pos(Value::str("x"))});
  EXPECT_EQ(shown(field_named(h, "radius").get_with_styles(own, StyleChain(styles))),
            "(top-left: 0% + 2pt, bottom-right: 0% + 3pt)");
  // The two edges accept different names: `descender` is valid for the bottom edge only, so the
  // top edge lists its own choices.
  EXPECT_EQ(construct_error(h, {named("top-edge", Value::str("descender")), pos(Value::str("x"))}),
            "expected \"ascender\", \"cap-height\", \"x-height\", \"baseline\", \"bounds\", or length");
}

TEST(TextCatalogue, DebugTextsListEveryStoredFieldUnderItsSourceName) {
  // Debug output uses underscores (`top_edge`) where the catalogue's names have hyphens, and it
  // shows unset fields as `None` without resolving any defaults.
  EXPECT_EQ(built(HighlightElem::vtable(), {pos(Value::str("x"))}).debug(),
            "HighlightElem { fill: None, stroke: None, top_edge: None, bottom_edge: None, extent: None, radius: None, "
            "body: TextElem { text: \"x\" } }");
  EXPECT_EQ(built(SubElem::vtable(), {pos(Value::str("x"))}).debug(),
            "SubElem { typographic: None, baseline: None, size: None, body: TextElem { text: \"x\" } }");
  // `size` does not appear since it is not stored. The same 1pt prints as `Custom` for the width
  // and `Rel` for the height because the two fields have different types.
  EXPECT_EQ(built(SquareElem::vtable(), {named("size", length(1))}).debug(),
            "SquareElem { width: Some(Custom(1.0pt)), height: Some(Rel(1.0pt)), fill: None, stroke: None, "
            "radius: None, inset: None, outset: None, body: None }");
}

TEST(TextCatalogue, ScriptSizesAreLengthsOrAuto) {
  Content sub = built(SubElem::vtable(), {named("typographic", Value(false)), pos(Value::str("x"))});
  EXPECT_EQ(shown(field_named(SubElem::vtable(), "size").get(sub)), "(nothing)");
  EXPECT_EQ(shown(field_named(SubElem::vtable(), "size").get_with_styles(sub, StyleChain())), "auto");
  // A ratio is refused although a script size might seem a natural place for one; a relative size
  // has to be given in ems.
  EXPECT_EQ(construct_error(SubElem::vtable(), {named("size", Value(Ratio(0.5))), pos(Value::str("x"))}),
            "expected length or auto, found ratio");
  // A negative em value is kept as written and is not resolved against a font size when the
  // element is built.
  Content raised = built(SuperElem::vtable(), {named("baseline", Value(Length(Em(-0.4)))), pos(Value::str("x"))});
  EXPECT_EQ(shown(field_named(SuperElem::vtable(), "baseline").get(raised)), "-0.4em");
  // A rule for one script element does not reach the other.
  Styles styles = set_rule(SubElem::vtable(), {named("typographic", Value(false))});
  // Both elements have a field called `typographic`, but a property belongs to one element. The
  // subscript rule turns it off there, while the superscript still reads its default of true.
  EXPECT_FALSE(SubElem::get_typographic(StyleChain(styles)));
  EXPECT_TRUE(SuperElem::get_typographic(StyleChain(styles)));
}

// ---- The text settings ---------------------------------------------------------------------------

TEST(TextCatalogue, TheTextSizeIsElevenPointsAndResolvesEmsOutward) {
  EXPECT_EQ(TextElem::get_size(StyleChain()).length, pt(11));
  EXPECT_EQ(field_named(TextElem::vtable(), "size").default_().repr().view(), "11pt");
  Styles ten = set_rule(TextElem::vtable(), {named("size", length(10))});
  // An em size cannot be resolved when the rule is made, because it depends on the size outside
  // it. The same rule therefore gives two results below.
  Styles twice = set_rule(TextElem::vtable(), {named("size", Value(Length(Em(2))))});
  StyleChain outer(ten);
  // Inside a 10pt rule, 2em gives 20pt. On its own it multiplies the 11pt default and gives 22pt.
  EXPECT_EQ(TextElem::get_size(outer.chain(twice)).length, pt(20));
  EXPECT_EQ(TextElem::get_size(StyleChain(twice)).length, pt(22));
}

// A rule takes its settings wherever they stand among the fields (the last ones with a middle one
// given before them), and a setting the element lacks still fails after the known ones are taken.
TEST(TextCatalogue, ASetRuleTakesEverySettingGivenAndNoOther) {
  // The four settings are given out of field order and come from the beginning, the middle and the
  // end of the list, so a scan that stops early or expects them sorted would lose one.
  Styles styles = set_rule(TextElem::vtable(), {named("fractions", Value(true)), named("size", length(10)),
                                               named("lang", Value::str("de")), named("slashed-zero", Value(true))});
  EXPECT_EQ(styles.size(), 4u);
  StyleChain chain(styles);
  EXPECT_EQ(TextElem::get_size(chain).length, pt(10));
  EXPECT_EQ(TextElem::get_lang(chain), Lang::parse("de").release_value());
  EXPECT_TRUE(TextElem::get_slashed_zero(chain));
  EXPECT_TRUE(TextElem::get_fractions(chain));

  // One name is a known setting with a letter added, the other a known one with its last letter
  // missing, so near matches in either direction must be refused.
  for (const char* unknown : {"sizes", "variation"}) {
    SCOPED_TRACE(unknown);
    auto result = set_with(TextElem::vtable(), {named("size", length(10)), named(unknown, Value(true))});
    ASSERT_TRUE(result.is_err());
    // The valid size given first must not hide the problem: the rule fails as a whole and names
    // the unknown argument.
    EXPECT_EQ(first_message(result.error()), std::string("unexpected argument: ") + unknown);
  }
}

TEST(TextCatalogue, WeightsReadBackAsNamesWhenTheyHaveOne) {
  struct Case {
    Value given;
    const char* read;
  };
  // 450 has no name and reads back as a number, while 400 becomes `regular`. Out of range numbers
  // are not refused: 50 reads as the lightest name and 1000 as the heaviest.
  const Case cases[] = {
      {integer(450), "450"},
      {integer(400), "\"regular\""},
      {Value::str("bold"), "\"bold\""},
      {integer(50), "\"thin\""},
      {integer(1000), "\"black\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    Styles styles = set_rule(TextElem::vtable(), {named("weight", c.given)});
    EXPECT_EQ(shown(field_named(TextElem::vtable(), "weight").get_from_styles(StyleChain(styles))), c.read);
  }
  EXPECT_EQ(shown(field_named(TextElem::vtable(), "weight").get_from_styles(StyleChain())), "\"regular\"");
  // A boolean is not accepted as an integer, so it gets the full list of names followed by the
  // numeric form.
  EXPECT_EQ(cast_error(field_named(TextElem::vtable(), "weight"), Value(true)),
            "expected \"thin\", \"extralight\", \"light\", \"regular\", \"medium\", \"semibold\", \"bold\", "
            "\"extrabold\", \"black\", or integer, found boolean");
}

TEST(TextCatalogue, TextDefaultsAsValues) {
  struct Case {
    const char* field;
    const char* value;
  };
  const Case cases[] = {
      {"font", "\"libertinus serif\""},
      {"style", "\"normal\""},
      {"stretch", "100%"},
      {"fill", "luma(0%)"},
      {"stroke", "none"},
      {"spacing", "100% + 0pt"},
      {"cjk-latin-spacing", "auto"},
      {"top-edge", "\"cap-height\""},
      {"bottom-edge", "\"baseline\""},
      {"lang", "\"en\""},
      {"region", "none"},
      {"dir", "auto"},
      {"costs", "(\n  hyphenation: 100%,\n  runt: 100%,\n  widow: 100%,\n  orphan: 100%,\n)"},
      {"alternates", "0"},
      {"stylistic-set", "()"},
      {"number-type", "auto"},
      {"features", "(:)"},
      {"variations", "(:)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // A default can be reached in two ways, from the field's descriptor and by reading an empty
    // style chain. Both must give the same value, so a default changed in only one place fails
    // here.
    EXPECT_EQ(field_named(TextElem::vtable(), c.field).default_().repr().view(), c.value);
    EXPECT_EQ(shown(field_named(TextElem::vtable(), c.field).get_from_styles(StyleChain())), c.value);
  }
  // Style-only settings are never on an instance.
  Content text = TextElem::packed("hi");
  // The text was packed with content alone. Its weight exists only in styles, so the instance
  // reports it as unset and a read finds nothing.
  EXPECT_FALSE(field_named(TextElem::vtable(), "weight").is_set(text));
  EXPECT_EQ(shown(field_named(TextElem::vtable(), "weight").get(text)), "(nothing)");
}

TEST(TextCatalogue, SettingCastsOfTheText) {
  struct Case {
    const char* name;
    const char* field;
    Value given;
    const char* result;  // the value read back, or the error
  };
  // Several casts normalise what they accept. Stylistic sets 1, 1, 20 lose the duplicate, a
  // stretch of 300% is cut to 200%, `DE` becomes `de` and `ch` becomes `CH`, and font names are
  // lowered. The tag `ss1` is padded to four characters, so its key prints in quotes. Costs that
  // are not given show 100% when read back.
  const Case cases[] = {
      {"set 1, 1, 20", "stylistic-set", arr({integer(1), integer(1), integer(20)}), "(1, 20)"},
      {"set 3", "stylistic-set", integer(3), "(3,)"},
      {"set none", "stylistic-set", Value::none(), "()"},
      {"set 0", "stylistic-set", integer(0), "stylistic set must be between 1 and 20"},
      {"set 21 in array", "stylistic-set", arr({integer(21)}), "stylistic set must be between 1 and 20"},
      {"set string", "stylistic-set", Value::str("a"), "expected none, integer, or array, found string"},
      {"alternates true", "alternates", Value(true), "1"},
      {"alternates -1", "alternates", integer(-1), "number must be at least zero"},
      {"x-height", "top-edge", Value::str("x-height"), "\"x-height\""},
      {"1em top", "top-edge", Value(Length(Em(1))), "1em"},
      {"descender bottom", "bottom-edge", Value::str("descender"), "\"descender\""},
      {"features array", "features", arr({Value::str("kern"), Value::str("ss1")}), "(kern: 1, \"ss1 \": 1)"},
      {"features dict", "features", dict({{"liga", integer(0)}}), "(liga: 0)"},
      {"stretch 300%", "stretch", Value(Ratio(3.0)), "200%"},
      {"costs", "costs", dict({{"runt", Value(Ratio(2.0))}}),
       "(\n  hyphenation: 100%,\n  runt: 200%,\n  widow: 100%,\n  orphan: 100%,\n)"},
      {"dir rtl", "dir", into_value<Dir>(Dir::RTL), "rtl"},
      {"lang DE", "lang", Value::str("DE"), "\"de\""},
      {"region ch", "region", Value::str("ch"), "\"CH\""},
      {"script Latn", "script", Value::str("Latn"), "\"latn\""},
      {"font name", "font", Value::str("Libertinus Serif"), "\"libertinus serif\""},
      {"font list", "font", arr({Value::str("A"), dict({{"name", Value::str("B")}, {"covers", Value::str("latin-in-cjk")}})}),
       "(\"a\", (name: \"b\", covers: \"latin-in-cjk\"))"},
      {"font empty", "font", arr({}), "font fallback list must not be empty"},
      {"font without name", "font", dict({{"covers", Value::str("latin-in-cjk")}}),
       "dictionary does not contain key \"name\""},
      {"variations", "variations", dict({{"wght", Value(700.5)}, {"opsz", integer(12)}}), "(wght: 700.5, opsz: 12.0)"},
      {"style", "style", Value::str("Italic"), "expected \"normal\", \"italic\", or \"oblique\""},
      {"number width", "number-width", integer(1), "expected \"proportional\", \"tabular\", or auto, found integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineFixture f;
    // Goes through the rule and back out of the styles, so a row covers the cast in and the
    // conversion back to a value.
    auto styles = Element(TextElem::vtable()).set(f.engine, make_args({named(c.field, c.given)}));
    if (styles.is_err()) {
      // The expected column serves both outcomes. A row that should succeed but fails is still
      // caught, because the error text then differs from the expected value.
      EXPECT_EQ(first_message(styles.error()), c.result);
      continue;
    }
    Styles list = styles.value();
    EXPECT_EQ(shown(field_named(TextElem::vtable(), c.field).get_from_styles(StyleChain(list))), c.result);
  }
}

TEST(TextCatalogue, TheTextSetRuleTakesSizeAndFillAlsoByPosition) {
  // Colour and length are told apart by type, not by position: the colour comes first here and
  // still ends up as the fill.
  Styles styles = set_rule(TextElem::vtable(), {pos(red()), pos(length(12)), named("kerning", Value(false))});
  ASSERT_EQ(styles.size(), 3u);
  // Field order again decides the entries, so the size precedes the fill although it was given
  // second.
  EXPECT_EQ(styles.entries()[0].style().property()->field, TextElem::kSizeField);
  EXPECT_EQ(styles.entries()[1].style().property()->field, TextElem::kFillField);
  EXPECT_EQ(TextElem::get_size(StyleChain(styles)).length, pt(12));
  EXPECT_EQ(shown(field_named(TextElem::vtable(), "fill").get_from_styles(StyleChain(styles))), "rgb(\"#ff0000\")");

  struct Case {
    const char* field;
    Value given;
    const char* message;
  };
  // These values are refused, not adjusted. An empty array does not pass for an empty dictionary
  // of costs, and a vertical direction is a valid direction value that the text setting turns down
  // with its own message.
  const Case cases[] = {
      {"font", integer(5), "expected string, dictionary, or array, found integer"},
      {"lang", Value::none(), "expected string, found none"},
      {"lang", Value::str("english"), "expected two or three letter language code (ISO 639-1/2/3)"},
      {"region", integer(1), "expected string or none, found integer"},
      {"region", Value::str("USA"), "expected two letter region code (ISO 3166-1 alpha-2)"},
      {"script", Value::str("la"), "expected three or four letter script code (ISO 15924 or 'math')"},
      {"cjk-latin-spacing", Value(true), "expected none or auto, found boolean"},
      {"costs", arr({}), "expected dictionary, found array"},
      {"dir", into_value<Dir>(Dir::TTB), "text direction must be horizontal"},
      {"variations", dict({{"wght", Value::str("bold")}}), "expected float, found string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EngineFixture f;
    auto result = Element(TextElem::vtable()).set(f.engine, make_args({named(c.field, c.given)}));
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(first_message(result.error()), c.message);
  }
}

TEST(TextCatalogue, GradientsOnTextMustBeRelativeToTheParent) {
  // Two colours, red and blue, make a gradient with no explicit relation. The variants below are
  // derived from this one value.
  auto made = test_support::call(kGradientLinear, {pos(red()), pos(Value(Color(ProcessColor::rgb(0, 0, 1))))});
  ASSERT_TRUE(made.is_ok());
  Gradient gradient = made.value().as<Gradient>();
  EngineFixture f;
  auto own = Element(TextElem::vtable())
                 .set(f.engine, make_args({named("fill", Value(gradient.with_relative(RelativeTo::Self_)))}));
  ASSERT_TRUE(own.is_err());
  EXPECT_EQ(first_message(own.error()), "gradients and tilings on text must be relative to the parent");
  // The diagnostic must point at the offending argument, which is item 0 of the call, so that a
  // user sees the fill marked and not the whole rule.
  EXPECT_EQ(own.error()[0].span, DiagSpan::from(test_support::item_span(0)));
  EXPECT_TRUE(set_rule(TextElem::vtable(), {pos(Value(gradient.with_relative(RelativeTo::Parent)))}).size() == 1);
  // A gradient that leaves its relation open is accepted too; only one explicitly relative to
  // itself is refused.
  EXPECT_TRUE(set_rule(TextElem::vtable(), {pos(Value(gradient))}).size() == 1);
}

TEST(TextCatalogue, FeatureListsAppendAndNameTheFailingItem) {
  Styles outer = set_rule(TextElem::vtable(), {named("features", arr({Value::str("kern")}))});
  Styles inner = set_rule(TextElem::vtable(), {named("features", arr({Value::str("liga")}))});
  StyleChain chain(outer);
  // An inner feature list is appended to the outer one instead of replacing it, so `kern` from the
  // outside comes first and `liga` second.
  FontFeatures features = TextElem::get_features(chain.chain(inner));
  ASSERT_EQ(features.items.size(), 2u);
  EXPECT_EQ(features.items[0].first.view(), "kern");
  EXPECT_EQ(features.items[1].first.view(), "liga");

  // Casting directly, without a rule, gives access to the hints as well as the message. The hint
  // names the entry by its zero-based index and its tag, which a user needs when many features are
  // listed.
  auto bad_value = from_value<FontFeatures>(dict({{"kern", integer(-1)}}));
  ASSERT_TRUE(bad_value.is_err());
  EXPECT_EQ(bad_value.error().message().view(), "number must be at least zero");
  ASSERT_EQ(bad_value.error().hints().size(), 1u);
  EXPECT_EQ(bad_value.error().hints()[0].view(), "occurred in tag at index 0 (`\"kern\"`)");

  auto bad_tag = from_value<FontFeatures>(arr({Value::str("kern"), Value::str("kerns")}));
  ASSERT_TRUE(bad_tag.is_err());
  EXPECT_EQ(bad_tag.error().message().view(), "tag must be one to four characters in length");
  // The number of hints is asserted before they are indexed. The tag's own detail, its length of
  // 5, comes first and the position in the list is added after it, here index 1 for the second
  // item.
  ASSERT_EQ(bad_tag.error().hints().size(), 2u);
  EXPECT_EQ(bad_tag.error().hints()[0].view(), "found 5 characters");
  EXPECT_EQ(bad_tag.error().hints()[1].view(), "occurred in tag at index 1 (`\"kerns\"`)");
}

TEST(TextCatalogue, CostsAndVariationsFoldAcrossRules) {
  // Costs fold entry by entry. The outer rule sets runt and widow, the inner one only runt.
  Styles outer = set_rule(TextElem::vtable(), {named("costs", dict({{"runt", Value(Ratio(2.0))}, {"widow", Value(Ratio(3.0))}})),
                                               named("variations", dict({{"opsz", integer(10)}}))});
  Styles inner = set_rule(TextElem::vtable(), {named("costs", dict({{"runt", Value(Ratio(0.5))}})),
                                               named("variations", dict({{"wght", integer(300)}}))});
  StyleChain chain(outer);
  StyleChain both = chain.chain(inner);
  Costs costs = TextElem::get_costs(both);
  // The inner 0.5 replaces the outer 2.0; the two are not multiplied, which would give 1.0. Widow
  // is untouched by the inner rule and keeps 3.0.
  EXPECT_EQ(costs.runt, Ratio(0.5));
  EXPECT_EQ(costs.widow, Ratio(3.0));
  // A cost that no rule mentions stays empty in the folded value. The 100% seen when the field is
  // read as a value is filled in only at that point.
  EXPECT_EQ(costs.hyphenation, std::nullopt);
  // Variations append like features, outer entries first, and integers come back as floats.
  EXPECT_EQ(shown(field_named(TextElem::vtable(), "variations").get_from_styles(both)), "(opsz: 10.0, wght: 300.0)");
  auto extra = from_value<Costs>(dict({{"foo", integer(1)}}));
  ASSERT_TRUE(extra.is_err());
  // Only the presence of the unknown key is checked, not the wording. The message is streamed so
  // that a failure shows it.
  EXPECT_NE(extra.error().message().str().find("foo"), std::string::npos) << extra.error().message().str();
}

TEST(TextCatalogue, ALanguageWithARegionSuggestsGivingItApart) {
  auto lang = from_value<Lang>(Value::str("en-US"));
  ASSERT_TRUE(lang.is_err());
  ASSERT_EQ(lang.error().hints().size(), 1u);
  EXPECT_EQ(lang.error().hints()[0].view(),
            "you should leave only \"en\" in the `lang` parameter and specify \"US\" in the `region` parameter");
  // The hint is given only when the part before the hyphen could itself be a language code.
  // `english` is too long for one, so splitting the text would not help.
  EXPECT_TRUE(from_value<Lang>(Value::str("english-US")).error().hints().empty());
}

TEST(TextCatalogue, CoverageRegexesServeOneCharacterAtATime) {
  struct Case {
    const char* pattern;
    bool accepted;
  };
  // A pattern must consist of a single dot, letter or character class. Repetition and sequences
  // are refused because they can span several characters. `a|b` is refused as well, although each
  // of its branches matches just one.
  const Case cases[] = {{"[0-9]", true}, {"a", true}, {".", true}, {"\\p{Han}", true},
                        {"[0-9]+", false}, {"ab", false}, {"a|b", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The patterns in the table compile as regular expressions, so a refusal here comes from the
    // coverage cast and not from the regex parser.
    auto covers = from_value<Covers>(into_value<Regex>(Regex::compile(c.pattern).value()));
    EXPECT_EQ(covers.is_ok(), c.accepted);
    if (covers.is_err()) {
      EXPECT_EQ(covers.error().message().view(), "coverage regex may only use dot, letters, and character classes");
    }
  }
  // The named coverage is matched by exact case; the lowercase spelling is accepted in the font
  // list cast above.
  EXPECT_TRUE(from_value<Covers>(Value::str("LATIN-IN-CJK")).is_err());
}

TEST(TextCatalogue, FontTagsArePrintableAndPaddedAtTheEnd) {
  struct Case {
    std::string_view text;
    const char* result;
  };
  // Short tags are filled with spaces at the end, so `ab` with two spaces already is complete and
  // stays as it is. A space before or between characters is an error. The accented tag has four
  // characters but five bytes, and it is refused for its character and not for its length.
  const Case cases[] = {
      {"kern", "kern"},
      {"ss1", "ss1 "},
      {"a", "a   "},
      {"ab  ", "ab  "},
      {" ab", "spaces may only appear as padding following a tag"},
      {"a b", "spaces may only appear as padding following a tag"},
      {"", "tag must be one to four characters in length"},
      {"k\xc3\xa9rn", "tag may contain only printable ASCII characters"},
      {"\t", "tag may contain only printable ASCII characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    auto tag = parse_font_tag(c.text);
    EXPECT_EQ(tag.is_ok() ? std::string(tag.value().view()) : tag.error().message().str(), c.result);
  }
  // The hint quotes the complete two-byte character and not its first byte, so the message itself
  // remains valid UTF-8.
  EXPECT_EQ(parse_font_tag("k\xc3\xa9rn").error().hints()[0].view(), "found invalid cluster `\"\xc3\xa9\"`");
}

TEST(TextCatalogue, FontTagsFromFontFilesPrintLossily) {
  // The padding belongs to the tag and is kept when printing, so the result is four characters
  // long.
  EXPECT_EQ(parse_font_tag("ss1").value().to_str_lossy(), "ss1 ");
  // A tag read from a font file may hold any bytes: a whole sequence stays, a broken one is replaced.
  EXPECT_EQ((FontTag{{'\xc3', '\xa9', 'a', 'b'}}).to_str_lossy(), "\xc3\xa9" "ab");
  // 0xFF never occurs in UTF-8, and the final 0xC3 starts a sequence that has no second byte. Each
  // becomes the three-byte replacement character, so the four-byte tag prints as eight bytes. In
  // the literal, `h` may directly follow an escape as it is no hex digit, unlike the `a` above.
  EXPECT_EQ((FontTag{{'w', '\xff', 'h', '\xc3'}}).to_str_lossy(), "w\xef\xbf\xbdh\xef\xbf\xbd");
}

TEST(TextCatalogue, FontStretchTruncatesTheThousandths) {
  // 0.6666 gives 666.6 thousandths, and the fraction is dropped where rounding would give 667. The
  // last case likewise turns 1250.9 into 1250.
  EXPECT_EQ(FontStretch::from_ratio(0.6666).thousandths, 666);
  // Values outside the range are moved to its ends: 0.1 would be 100 and is raised to 500, and 2.5
  // would be 2500 and is lowered to 2000.
  EXPECT_EQ(FontStretch::from_ratio(0.1).thousandths, 500);
  EXPECT_EQ(FontStretch::from_ratio(2.5).thousandths, 2000);
  EXPECT_EQ(FontStretch::from_ratio(1.2509).thousandths, 1250);
}

// ---- Raw text and images -----------------------------------------------------------------------

TEST(TextCatalogue, RawTextKeepsItsSettingsUnsetUntilRead) {
  Content raw = built(RawElem::vtable(), {pos(Value::str("let x"))});
  EXPECT_EQ(shown(field_named(RawElem::vtable(), "lang").get(raw)), "(nothing)");
  // An unset language reads as none through styles but as nothing on the instance, so code reading
  // it can tell whether one was given.
  EXPECT_EQ(shown(field_named(RawElem::vtable(), "lang").get_with_styles(raw, StyleChain())), "none");
  EXPECT_EQ(shown(field_named(RawElem::vtable(), "tab-size").get_with_styles(raw, StyleChain())), "2");
  Styles styles = set_rule(RawElem::vtable(), {named("tab-size", integer(4))});
  // The element did not set a tab size, so the rule's 4 takes the place of the default 2, even
  // though the element was built before the rule.
  EXPECT_EQ(shown(field_named(RawElem::vtable(), "tab-size").get_with_styles(raw, StyleChain(styles))), "4");
  // Lookup knows only the hyphenated name. The underscore form used in debug output finds no
  // field.
  EXPECT_EQ(RawElem::vtable().field_id("tab_size"), std::nullopt);
  EXPECT_EQ(construct_error(RawElem::vtable(), {}), "missing argument: text");
}

TEST(VisualizeCatalogue, ImageSettingsCastAndReadBack) {
  const ContentVtable& image = ImageElem::vtable();
  // The data is just three letters and not a real picture, yet construction succeeds, so these
  // tests can cover the settings without a decodable image.
  Content plain = built(image, {pos(Value(Bytes::from_string("png")))});
  EXPECT_EQ(shown(field_named(image, "page").get_with_styles(plain, StyleChain())), "1");
  EXPECT_EQ(shown(field_named(image, "fit").get_with_styles(plain, StyleChain())), "\"cover\"");
  EXPECT_EQ(shown(field_named(image, "format").get_with_styles(plain, StyleChain())), "auto");
  struct Case {
    const char* field;
    Value given;
    const char* result;
  };
  // The pixel format dictionary is given as width, encoding, height but reads back in a fixed
  // order with the encoding first. When both width and height are missing, only the width is
  // reported. Pages count from one, so zero is refused.
  const Case cases[] = {
      {"format", Value::str("svg"), "\"svg\""},
      {"format", Value::str("png"), "\"png\""},
      {"format", dict({{"width", integer(2)}, {"encoding", Value::str("rgb8")}, {"height", integer(1)}}),
       "(encoding: \"rgb8\", width: 2, height: 1)"},
      {"format", dict({{"encoding", Value::str("rgb8")}}), "dictionary does not contain key \"width\""},
      {"format", Value::str("bmp"),
       "expected \"png\", \"jpg\", \"gif\", \"webp\", dictionary, \"svg\", \"pdf\", or auto"},
      {"page", integer(0), "number must be positive"},
      {"scaling", Value::str("smooth"), "\"smooth\""},
      {"scaling", integer(1), "expected \"smooth\", \"pixelated\", or auto, found integer"},
      {"fit", Value::str("fill"), "expected \"cover\", \"contain\", or \"stretch\""},
  };
  for (const Case& c : cases) {
    // The trace joins field and expected result because several rows share the same field, and the
    // field alone would not identify the failing one.
    SCOPED_TRACE(std::string(c.field) + " " + c.result);
    auto result = construct_with(image, {named(c.field, c.given), pos(Value(Bytes::from_string("png")))});
    if (result.is_err()) {
      EXPECT_EQ(first_message(result.error()), c.result);
      continue;
    }
    // Reads the instance without styles, so the value seen must have come from the argument and
    // cannot be a default.
    EXPECT_EQ(shown(field_named(image, c.field).get(result.value())), c.result);
  }
}

}  // namespace catalogue_text_test
}  // namespace runel
