// The layout elements, the export target, the HTML elements and the counter elements: their
// descriptors, and the argument handling and field values that their own code decides.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "native_call.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/gen/html/html.gen.h"
#include "runel/library/gen/introspection/counter.gen.h"
#include "runel/library/gen/introspection/state.gen.h"
#include "runel/library/gen/layout/columns.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/gen/layout/place.gen.h"
#include "runel/library/gen/layout/repeat.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"
#include "runel/library/gen/layout/stack.gen.h"
#include "runel/library/gen/layout/transform.gen.h"
#include "runel/library/layout/hide.h"

namespace runel {
namespace catalogue_layout_test {

using test_support::construct_with;
using test_support::set_with;

using test_support::expect_one_error;
using test_support::item_span;
using test_support::kCall;
using test_support::make_args;
using test_support::named;
using test_support::pos;
using test_support::s;

using Fixture = test_support::EngineFixture;

Value body() { return Value(Content::empty()); }
Value pt(double v) { return Value(Length(Abs::pt(v))); }
Value em(double v) { return Value(Length(Em(v))); }
Value ratio(double v) { return Value(Ratio(v)); }
Value align(Alignment a) { return into_value<Alignment>(a); }

// Used where construction is expected to work. The function returns a value, so it cannot use a
// fatal check; after a failure it reports the element's name and carries on with empty content.
Content build(const ContentVtable& element, std::vector<test_support::Item> items) {
  SourceResult<Content> built = construct_with(element, std::move(items));
  EXPECT_TRUE(built.is_ok()) << element.name;
  return built.is_ok() ? built.value() : Content::empty();
}

// The value that the styles give a field, by name, as its representation.
std::string from_styles(const ContentVtable& element, std::string_view field, StyleChain styles = StyleChain()) {
  // Ids exist just for fields that an element stores. A name that is accepted as an argument
  // alone, such as body on a page, ends here as "<no field>".
  std::optional<uint8_t> id = element.field_id(field);
  if (!id) return "<no field>";
  std::optional<Value> value = element.fields[*id].get_from_styles(styles);
  return value ? value->repr().str() : "<nothing>";
}

// The instance's own value of a field, read with the styles, as its representation.
std::string with_styles(const Content& content, std::string_view field, StyleChain styles = StyleChain()) {
  const ContentVtable& element = content.vtable();
  std::optional<uint8_t> id = element.field_id(field);
  if (!id) return "<no field>";
  // Falls back to the styles, and through them to the default, when the instance has no value of
  // its own. Comparing this with own() shows whether a value was set on the element or inherited.
  std::optional<Value> value = element.fields[*id].get_with_styles(content, styles);
  return value ? value->repr().str() : "<nothing>";
}

// The instance's own value of a field, unset as "<unset>".
std::string own(const Content& content, std::string_view field) {
  const ContentVtable& element = content.vtable();
  std::optional<uint8_t> id = element.field_id(field);
  if (!id) return "<no field>";
  // No styles are consulted, so a field that the call left out stays empty even if it has a
  // default.
  std::optional<Value> value = element.fields[*id].get(content);
  return value ? value->repr().str() : "<unset>";
}

// Reads just the first error, and gives an empty string for an empty list so that a comparison
// fails cleanly instead of indexing nothing.
std::string message_of(const Diagnostics& errors) { return errors.empty() ? "" : errors[0].message.str(); }


// Pins the public shape of the layout elements. The fields are compared as one line of text, so a
// renamed, moved or added field or a changed kind breaks the row of its element. The fields marked
// X are the ones that the next test finds to be external.
TEST(LayoutCatalogue, DescriptorsListTheirFieldsAndCapabilities) {
  struct Case {
    const ContentVtable& element;
    std::string_view name;
    std::string_view title;
    std::string_view fields;  // each field's name and kind, in field-id order
    std::vector<Capability> capabilities;
  };
  using C = Capability;
  const Case cases[] = {
      {TargetElem::vtable(), "target", "Target", "target", {}},
      {FrameElem::vtable(), "frame", "Frame", "body PR", {}},
      {HtmlElem::vtable(), "elem", "Elem", "tag PR, attrs, body PS", {}},
      {CounterDisplayElem::vtable(), "counter-display", "Counter Display", "", {C::Locatable, C::SelectorExcluded}},
      {CounterUpdateElem::vtable(), "counter-update", "Counter Update", "key PR", {C::Locatable, C::Count}},
      {StateUpdateElem::vtable(), "state-update", "State Update", "key PR", {C::Locatable}},
      {ColbreakElem::vtable(), "colbreak", "Column Break", "weak", {}},
      {ColumnsElem::vtable(), "columns", "Columns", "count PS, gutter, body PR", {}},
      {BlockElem::vtable(), "block", "Block",
       "width, height, breakable, fill, stroke, radius, inset, outset, spacing X, above, "
       "below, clip, sticky, body PS",
       {}},
      {BoxElem::vtable(), "box", "Box",
       "width, height, baseline, fill, stroke, radius, inset, outset, clip, body PS", {}},
      {InlineElem::vtable(), "inline", "Inline", "", {}},
      {GridCell::vtable(), "cell", "Grid Cell",
       "body PR, x, y, colspan, rowspan, inset, align, fill, stroke, breakable", {}},
      {GridElem::vtable(), "grid", "Grid",
       "columns, rows, gutter X, column-gutter, row-gutter, inset, align, fill, stroke, "
       "children PVR",
       {C::LocationNeeded, C::Synthesize}},
      {GridFooter::vtable(), "footer", "Grid Footer", "repeat, children PVR", {}},
      {GridHLine::vtable(), "hline", "Grid Horizontal Line", "y, start, end, stroke, position", {}},
      {GridHeader::vtable(), "header", "Grid Header", "repeat, level, children PVR", {}},
      {GridVLine::vtable(), "vline", "Grid Vertical Line", "x, start, end, stroke, position", {}},
      {HideElem::vtable(), "hide", "Hide", "body PR", {C::LocationNeeded}},
      {LayoutElem::vtable(), "layout", "Layout", "func PR", {C::Locatable}},
      {PageElem::vtable(), "page", "Page",
       "paper X, width, height, flipped, margin, bleed, binding, columns, fill, numbering, "
       "supplement, number-align, header, header-ascent, footer, footer-descent, background, "
       "foreground, body X",
       {}},
      {PagebreakElem::vtable(), "pagebreak", "Page Break", "weak, to", {}},
      {FlushElem::vtable(), "flush", "Flush", "", {}},
      {PlaceElem::vtable(), "place", "Place", "alignment PS, scope, float, clearance, dx, dy, body PR",
       {C::Locatable, C::LocationNeeded, C::SelectorExcluded}},
      {RepeatElem::vtable(), "repeat", "Repeat", "body PR, gap, justify", {C::LocationNeeded}},
      {HElem::vtable(), "h", "Spacing (H)", "amount PR, weak", {}},
      {VElem::vtable(), "v", "Spacing (V)", "amount PR, weak", {}},
      {StackElem::vtable(), "stack", "Stack", "dir, spacing, children PVR", {}},
      {MoveElem::vtable(), "move", "Move", "dx, dy, body PR", {}},
      {RotateElem::vtable(), "rotate", "Rotate", "angle PS, origin, reflow, body PR", {}},
      {ScaleElem::vtable(), "scale", "Scale", "factor X, x, y, origin, reflow, body PR", {}},
      {SkewElem::vtable(), "skew", "Skew", "ax, ay, origin, reflow, body PR", {}},
  };
  // Holds descriptor addresses, so an element counts as registered only if the catalogue lists
  // this very descriptor and not another with the same name.
  std::set<const ContentVtable*> catalogue(element_catalogue().begin(), element_catalogue().end());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    Element element(c.element);
    EXPECT_TRUE(catalogue.count(&c.element));
    EXPECT_EQ(element.name(), c.name);
    EXPECT_EQ(element.title(), c.title);
    EXPECT_TRUE(c.element.keywords.empty());
    EXPECT_EQ(test_support::catalogue_line(c.element), c.fields);
    EXPECT_EQ(test_support::capabilities_of(c.element), c.capabilities);
  }
}

// An external field keeps its place in the field list but cannot be looked up by name. Its place
// is still counted, so the ids after it do not close up: on a page, paper sits at 0, fill has id
// 8, foreground 17 and the external body comes last at 18.
TEST(LayoutCatalogue, ArgumentOnlyFieldsHaveNoFieldId) {
  struct Case {
    const ContentVtable& element;
    std::string_view field;
    uint8_t position;
  };
  const Case cases[] = {
      {PageElem::vtable(), "paper", 0},   {PageElem::vtable(), "body", 18}, {BlockElem::vtable(), "spacing", 8},
      {GridElem::vtable(), "gutter", 2},  {ScaleElem::vtable(), "factor", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field));
    EXPECT_FALSE(c.element.field_id(c.field).has_value());
    // Guards the two reads below from an index past the end of a shortened field list.
    ASSERT_LT(c.position, c.element.fields.size());
    EXPECT_EQ(c.element.fields[c.position].name, c.field);
    EXPECT_TRUE(c.element.fields[c.position].external());
  }
  EXPECT_EQ(PageElem::vtable().field_id("fill"), 8);
  EXPECT_EQ(PageElem::vtable().field_id("foreground"), 17);
  // One more than the place of spacing, which sits at 8 without having an id. In the grid, gutter
  // at 2 pushes column-gutter to 3 in the same way.
  EXPECT_EQ(BlockElem::vtable().field_id("above"), 9);
  EXPECT_EQ(GridElem::vtable().field_id("column-gutter"), 3);
}

// A call from a document is refused as a whole, so the error points at the call and not at an
// argument.
TEST(LayoutCatalogue, LibraryOnlyElementsCannotBeConstructed) {
  for (const ContentVtable* element : {&CounterDisplayElem::vtable(), &CounterUpdateElem::vtable(), &InlineElem::vtable()}) {
    SCOPED_TRACE(std::string(element->name));
    expect_one_error(construct_with(*element, {}), "cannot be constructed manually", kCall);
  }
  // A set rule without arguments is still accepted for such an element and yields no styles.
  EXPECT_TRUE(set_with(InlineElem::vtable(), {}).value().empty());
}

// Parts are reached through the element they belong to, as in grid.cell, so each must be bound in
// that element's scope as a function that leads back to its descriptor.
TEST(LayoutCatalogue, ScopesBindTheParts) {
  struct Case {
    const ContentVtable& element;
    std::string_view name;
    const ContentVtable& part;
  };
  const Case cases[] = {
      {GridElem::vtable(), "cell", GridCell::vtable()},     {GridElem::vtable(), "hline", GridHLine::vtable()},
      {GridElem::vtable(), "vline", GridVLine::vtable()},   {GridElem::vtable(), "header", GridHeader::vtable()},
      {GridElem::vtable(), "footer", GridFooter::vtable()}, {PlaceElem::vtable(), "flush", FlushElem::vtable()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const Binding* binding = Element(c.element).scope().get(c.name);
    ASSERT_NE(binding, nullptr);
    // A function need not stand for an element, so the result is optional and is checked before it
    // is used.
    std::optional<Element> part = binding->value().as<Func>().element();
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(&part->vtable(), &c.part);
  }
  // The binding goes one way: the grid does not contain itself, and a cell does not contain cells.
  EXPECT_EQ(Element(GridElem::vtable()).scope().get("grid"), nullptr);
  EXPECT_EQ(Element(GridCell::vtable()).scope().get("cell"), nullptr);
}

// Place and rotate get one positional argument each, which is recognised by its type as the
// alignment or the angle, so the body still counts as missing. Counts such as columns, colspan and
// level refuse zero while the arguments are read. The integer 1 for the amount of h fails with
// "relative length or fraction", as a bare number has no unit.
TEST(LayoutCatalogue, RequiredArgumentsAreReportedByName) {
  struct Case {
    const ContentVtable& element;
    std::vector<test_support::Item> items;
    std::string message;
  };
  const Case cases[] = {
      {HideElem::vtable(), {}, "missing argument: body"},
      {LayoutElem::vtable(), {}, "missing argument: func"},
      {LayoutElem::vtable(), {pos(pt(1))}, "expected function, found length"},
      {PlaceElem::vtable(), {pos(align(HAlignment::Left))}, "missing argument: body"},
      {RotateElem::vtable(), {pos(Value(Angle::deg(30)))}, "missing argument: body"},
      {ColumnsElem::vtable(), {pos(Value(int64_t{0})), pos(body())}, "number must be positive"},
      {GridCell::vtable(), {pos(body()), named("colspan", Value(int64_t{0}))}, "number must be positive"},
      {GridHeader::vtable(), {named("level", Value(int64_t{0}))}, "number must be positive"},
      {HElem::vtable(), {}, "missing argument: amount"},
      {HElem::vtable(), {pos(Value(int64_t{1}))}, "expected relative length or fraction, found integer"},
      {PageElem::vtable(), {named("binding", align(HAlignment::Center)), pos(body())}, "must be `left` or `right`"},
      {PageElem::vtable(), {named("columns", Value(int64_t{0})), pos(body())}, "number must be positive"},
      {PageElem::vtable(), {}, "missing argument: body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The items are copied out of the constant row, since the helper takes its list by value.
    SourceResult<Content> built = construct_with(c.element, c.items);
    ASSERT_TRUE(built.is_err()) << c.element.name;
    EXPECT_EQ(message_of(built.error()), c.message);
  }
}

// Asks each field what it accepts and compares the wording, which also fixes the order of the
// alternatives. That order is part of what users read: the width of a box starts with auto, while
// its height ends with it.
TEST(LayoutCatalogue, InputsListTheirAlternativesInOrder) {
  struct Case {
    const ContentVtable& element;
    uint8_t field;
    std::string_view expected;
  };
  const Case cases[] = {
      {BoxElem::vtable(), BoxElem::kWidthField, "auto, relative length, or fraction"},
      {BoxElem::vtable(), BoxElem::kHeightField, "relative length or auto"},
      {BoxElem::vtable(), BoxElem::kBaselineField, "alignment, auto, relative length, or dictionary"},
      {BoxElem::vtable(), BoxElem::kStrokeField, "length, color, gradient, tiling, dictionary, stroke, or none"},
      {BoxElem::vtable(), BoxElem::kBodyField, "content or none"},
      {BlockElem::vtable(), BlockElem::kHeightField, "auto, relative length, or fraction"},
      {BlockElem::vtable(), BlockElem::kSpacingField, "relative length, fraction, or auto"},
      {PageElem::vtable(), PageElem::kMarginField, "relative length, auto, or dictionary"},
      {PageElem::vtable(), PageElem::kFillField, "color, gradient, tiling, none, or auto"},
      {PageElem::vtable(), PageElem::kSupplementField, "content, none, or auto"},
      {PagebreakElem::vtable(), PagebreakElem::kToField, "\"even\", \"odd\", or none"},
      {PlaceElem::vtable(), PlaceElem::kAlignmentField, "alignment or auto"},
      {PlaceElem::vtable(), PlaceElem::kScopeField, "\"column\" or \"parent\""},
      {GridCell::vtable(), GridCell::kXField, "integer or auto"},
      {GridCell::vtable(), GridCell::kFillField, "color, gradient, tiling, none, or auto"},
      {GridHLine::vtable(), GridHLine::kEndField, "integer or none"},
      {GridElem::vtable(), GridElem::kColumnsField, "auto, relative length, fraction, integer, or array"},
      {GridElem::vtable(), GridElem::kStrokeField,
       "length, color, gradient, tiling, dictionary, stroke, none, array, or function"},
      {ScaleElem::vtable(), ScaleElem::kFactorField, "ratio, length, or auto"},
      {StackElem::vtable(), StackElem::kSpacingField, "relative length, fraction, or none"},
      {TargetElem::vtable(), TargetElem::kTargetField, "\"paged\", \"html\", or \"bundle\""},
  };
  for (const Case& c : cases) {
    // Indexes the list by the field constant, not by a name lookup, and so reaches external fields
    // too, such as the spacing of a block and the factor of a scale.
    const FieldVtable& field = c.element.fields[c.field];
    SCOPED_TRACE(std::string(c.element.name) + "." + std::string(field.name));
    // A label is accepted by none of the listed inputs. It is also not a string, so the "found"
    // part stays in the message even for fields that take literal strings like "even" and "odd".
    std::string message = field.input().error(Value(Label::from_name("x"))).message().str();
    EXPECT_EQ(message, "expected " + std::string(c.expected) + ", found label");
  }
}

// Reads the defaults with no set rule in force. The page size is that of A4: 210 mm times 72 /
// 25.4 is 595.28pt, and 297 mm gives 841.89pt. An empty dictionary, written (:), stands for sides
// or corners of which none is set.
TEST(LayoutCatalogue, DefaultsReadBackThroughEmptyStyles) {
  struct Case {
    const ContentVtable& element;
    std::string_view field;
    std::string_view value;
  };
  const Case cases[] = {
      {TargetElem::vtable(), "target", "\"paged\""},
      {ColumnsElem::vtable(), "count", "2"},
      {ColumnsElem::vtable(), "gutter", "4% + 0pt"},
      {StackElem::vtable(), "dir", "ttb"},
      {StackElem::vtable(), "spacing", "none"},
      {RepeatElem::vtable(), "gap", "0pt"},
      {RepeatElem::vtable(), "justify", "true"},
      {PlaceElem::vtable(), "alignment", "start"},
      {PlaceElem::vtable(), "scope", "\"column\""},
      {PlaceElem::vtable(), "clearance", "1.5em"},
      {PlaceElem::vtable(), "dx", "0% + 0pt"},
      {BoxElem::vtable(), "width", "auto"},
      {BoxElem::vtable(), "inset", "(:)"},
      {BoxElem::vtable(), "stroke", "(:)"},
      {BoxElem::vtable(), "radius", "(:)"},
      {BoxElem::vtable(), "baseline", "(at: auto, shift: 0% + 0pt)"},
      {BoxElem::vtable(), "fill", "none"},
      {BlockElem::vtable(), "above", "auto"},
      {BlockElem::vtable(), "breakable", "true"},
      {GridCell::vtable(), "colspan", "1"},
      {GridCell::vtable(), "fill", "auto"},
      {GridHLine::vtable(), "position", "top"},
      {GridVLine::vtable(), "position", "start"},
      {GridHLine::vtable(), "end", "none"},
      {GridHeader::vtable(), "repeat", "true"},
      {ScaleElem::vtable(), "x", "100%"},
      {RotateElem::vtable(), "origin", "center + horizon"},
      {RotateElem::vtable(), "angle", "0deg"},
      {PageElem::vtable(), "width", "595.28pt"},
      {PageElem::vtable(), "height", "841.89pt"},
      {PageElem::vtable(), "margin", "auto"},
      {PageElem::vtable(), "bleed", "(:)"},
      {PageElem::vtable(), "columns", "1"},
      {PageElem::vtable(), "numbering", "none"},
      {PageElem::vtable(), "number-align", "center + bottom"},
      {PageElem::vtable(), "header-ascent", "30% + 0pt"},
      {PagebreakElem::vtable(), "to", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.element.name) + "." + std::string(c.field));
    // Compares the printed form, which also shows how a value is held: the gutter of columns
    // prints as "4% + 0pt" because both parts of a relative length are written out.
    EXPECT_EQ(from_styles(c.element, c.field), c.value);
  }
}

// The alignment may stand before or after the body, because it is picked out by its type and not
// by its position.
TEST(LayoutCatalogue, PlaceFindsItsAlignmentByType) {
  Content after = build(PlaceElem::vtable(), {pos(body()), pos(align(VAlignment::Top))});
  EXPECT_EQ(own(after, "alignment"), "top");
  Content plain = build(PlaceElem::vtable(), {pos(body())});
  // The unset field matters: the instance does not store the default, so a set rule can still
  // supply the value when it is read with styles.
  EXPECT_EQ(own(plain, "alignment"), "<unset>");
  EXPECT_EQ(with_styles(plain, "alignment"), "start");

  SourceResult<Content> twice = construct_with(PlaceElem::vtable(), {pos(align(HAlignment::Left)), pos(align(VAlignment::Top))});
  ASSERT_TRUE(twice.is_err());
  // Arguments are counted from zero, so this is the second alignment; the first one has already
  // filled the field.
  EXPECT_EQ(test_support::place(twice.error()[0].span), "arg 1");

  SourceResult<Content> scope = construct_with(PlaceElem::vtable(), {named("scope", s("Parent")), pos(body())});
  ASSERT_TRUE(scope.is_err());
  // Literal strings are matched with their case, so "Parent" is refused. The found value is a
  // string itself, and the message therefore has no "found" part.
  EXPECT_EQ(message_of(scope.error()), "expected \"column\" or \"parent\"");

  // The alignment does not fold: an inner horizontal one drops the outer vertical one.
  Styles outer = set_with(PlaceElem::vtable(), {pos(align(VAlignment::Bottom)), named("float", Value(true))}).value();
  Styles inner = set_with(PlaceElem::vtable(), {pos(align(HAlignment::Left))}).value();
  // One entry each for alignment and float; fields that the rule does not mention add none.
  EXPECT_EQ(outer.size(), 2u);
  StyleChain base(outer);
  EXPECT_EQ(from_styles(PlaceElem::vtable(), "alignment", base.chain(inner)), "left");

  // The body belongs to a single call, so a set rule does not take it and reports it as a leftover
  // argument.
  SourceResult<Styles> with_body = set_with(PlaceElem::vtable(), {pos(body())});
  ASSERT_TRUE(with_body.is_err());
  EXPECT_EQ(message_of(with_body.error()), "unexpected argument");
}

// With no fields to tell them apart, two separately built elements must give the same hash.
TEST(LayoutCatalogue, FlushTakesNothingAndHashesAlike) {
  Content a = build(FlushElem::vtable(), {});
  Content b = build(FlushElem::vtable(), {});
  EXPECT_EQ(a.vtable().hash(a), b.vtable().hash(b));
  EXPECT_EQ(a.vtable().debug(a), "FlushElem");
  EXPECT_TRUE(set_with(FlushElem::vtable(), {}).value().empty());
}

// The flag is set and read through styles directly, without building an element. A nested false
// must be able to undo an outer true, and an empty chain reads as false.
TEST(LayoutCatalogue, HiddenFlagIsFoundThroughTheChain) {
  Styles hidden = Styles::from(HideElem::set_hidden(true));
  Styles shown = Styles::from(HideElem::set_hidden(false));
  StyleChain outer(hidden);
  EXPECT_TRUE(HideElem::get_hidden(outer));
  EXPECT_FALSE(HideElem::get_hidden(outer.chain(shown)));  // the innermost value wins
  EXPECT_FALSE(HideElem::get_hidden(StyleChain()));
}

// The argument spacing is a shorthand that fills above and below, and a side that is named itself
// takes precedence: spacing 1em with above 2em gives 2em above and 1em below. With neither given,
// both fields stay unset and read as auto through the styles.
TEST(LayoutCatalogue, BlockSpacingFillsAboveAndBelow) {
  Content both = build(BlockElem::vtable(), {named("spacing", em(1))});
  EXPECT_EQ(own(both, "above"), "1em");
  EXPECT_EQ(own(both, "below"), "1em");
  Content above = build(BlockElem::vtable(), {named("spacing", em(1)), named("above", em(2))});
  EXPECT_EQ(own(above, "above"), "2em");
  EXPECT_EQ(own(above, "below"), "1em");
  Content none = build(BlockElem::vtable(), {});
  EXPECT_EQ(own(none, "above"), "<unset>");
  EXPECT_EQ(with_styles(none, "below"), "auto");

  Styles rule = set_with(BlockElem::vtable(), {named("spacing", pt(5))}).value();
  // The rule stores an entry for above and one for below, and none for the shorthand.
  EXPECT_EQ(rule.size(), 2u);
  EXPECT_EQ(from_styles(BlockElem::vtable(), "above", StyleChain(rule)), "5pt");

  EXPECT_EQ(own(build(BlockElem::vtable(), {named("above", ratio(0.5))}), "above"), "50%");
  EXPECT_EQ(own(build(BlockElem::vtable(), {named("above", Value(Fr(1.0)))}), "above"), "1fr");
}

TEST(LayoutCatalogue, BoxBodyAndSidesReadBack) {
  Fixture f;
  // An integer is not accepted as content, so the body is found behind it. The arguments are kept
  // in a variable because the test looks at what construction leaves in them.
  Args args = make_args({pos(Value(int64_t{5})), pos(body())});
  Content boxed = BoxElem::vtable().construct(f.engine, args).value();
  EXPECT_EQ(own(boxed, "body"), "[]");
  // What remains is the integer 5: construction takes the arguments it knows and leaves the others
  // to its caller.
  EXPECT_EQ(args.items().size(), 1u);

  // A single value fills one part of the baseline: an alignment sets "at" and a length sets
  // "shift". The other part stays unset and is not printed, unlike in the default, which shows
  // both.
  EXPECT_EQ(own(build(BoxElem::vtable(), {named("baseline", align(VAlignment::Top))}), "baseline"), "(at: top)");
  EXPECT_EQ(own(build(BoxElem::vtable(), {named("baseline", pt(2))}), "baseline"), "(shift: 0% + 2pt)");
  Dict wrong;
  wrong.insert(Str("at"), align(VAlignment::Top));
  // The first key is valid, so the failure below comes from this one alone: one unknown key is
  // enough to refuse the whole dictionary.
  wrong.insert(Str("dx"), pt(1));
  SourceResult<Content> baseline = construct_with(BoxElem::vtable(), {named("baseline", Value(wrong))});
  ASSERT_TRUE(baseline.is_err());
  EXPECT_EQ(message_of(baseline.error()), "unexpected key \"dx\", valid keys are \"at\" and \"shift\"");

  // Four equal sides read back as one relative length, never simplified.
  EXPECT_EQ(own(build(BoxElem::vtable(), {named("inset", pt(3))}), "inset"), "0% + 3pt");
  // Setting x and y to the same length covers all four sides, so the result prints as one value
  // and not as a dictionary.
  Dict x;
  x.insert(Str("x"), pt(2));
  x.insert(Str("y"), pt(2));
  EXPECT_EQ(own(build(BoxElem::vtable(), {named("inset", Value(x))}), "inset"), "0% + 2pt");

  Dict left;
  left.insert(Str("left"), pt(1));
  Dict top;
  top.insert(Str("top"), pt(2));
  // Sides fold one by one: the outer rule gives left, the inner one gives top, and the read value
  // holds both. A plain replacement would lose the left side.
  Styles outer = set_with(BoxElem::vtable(), {named("inset", Value(left))}).value();
  Styles inner = set_with(BoxElem::vtable(), {named("inset", Value(top))}).value();
  StyleChain base(outer);
  EXPECT_EQ(from_styles(BoxElem::vtable(), "inset", base.chain(inner)), "(left: 0% + 1pt, top: 0% + 2pt)");
}

// A positional factor sets x and y together, and a named axis wins over it: factor 50% with x 200%
// gives 200% and 50%. The factor may also follow the body, since it is found by its type.
TEST(LayoutCatalogue, TransformsFindTheirPositionalSettings) {
  Content scaled = build(ScaleElem::vtable(), {pos(ratio(0.5)), pos(body())});
  EXPECT_EQ(own(scaled, "x"), "50%");
  EXPECT_EQ(own(scaled, "y"), "50%");
  Content mixed = build(ScaleElem::vtable(), {pos(body()), pos(ratio(0.5)), named("x", ratio(2))});
  EXPECT_EQ(own(mixed, "x"), "200%");
  EXPECT_EQ(own(mixed, "y"), "50%");

  Styles mirror = set_with(ScaleElem::vtable(), {pos(ratio(-1))}).value();
  // The factor itself is not stored; the two entries are those of x and y, both -100%.
  EXPECT_EQ(mirror.size(), 2u);
  Styles only_x = set_with(ScaleElem::vtable(), {named("x", Value::auto_())}).value();
  // Naming one axis stores that axis alone, so y still falls back to its default of 100% below.
  EXPECT_EQ(only_x.size(), 1u);
  EXPECT_EQ(from_styles(ScaleElem::vtable(), "x", StyleChain(only_x)), "auto");
  EXPECT_EQ(from_styles(ScaleElem::vtable(), "y", StyleChain(only_x)), "100%");

  Content before = build(RotateElem::vtable(), {pos(Value(Angle::deg(30))), pos(body())});
  Content after = build(RotateElem::vtable(), {pos(body()), pos(Value(Angle::deg(30)))});
  // Whole elements are compared here, so the order of angle and body must leave no trace in the
  // result.
  EXPECT_EQ(before, after);

  Styles outer = set_with(RotateElem::vtable(), {named("origin", align(HAlignment::Left))}).value();
  Styles inner = set_with(RotateElem::vtable(), {named("origin", align(VAlignment::Bottom))}).value();
  StyleChain base(outer);
  // The origin folds by axis: left from the outer rule and bottom from the inner one combine.
  // Without the outer rule, the horizontal part comes from the default, center. The alignment of
  // place behaves differently and is replaced as a whole.
  EXPECT_EQ(from_styles(RotateElem::vtable(), "origin", base.chain(inner)), "left + bottom");
  EXPECT_EQ(from_styles(RotateElem::vtable(), "origin", StyleChain(inner)), "center + bottom");
}

// Page settings are read from set rules, because a page call does not return a page element that
// could be asked for its fields.
TEST(LayoutCatalogue, PageSettingsComeFromTheSetRule) {
  Styles paper = set_with(PageElem::vtable(), {named("paper", s("a5")), named("height", pt(100))}).value();
  // The width of A5 is 148 mm, and 148 times 72 / 25.4 is 419.53pt. The height given by name
  // replaces the one that the paper would supply.
  EXPECT_EQ(from_styles(PageElem::vtable(), "width", StyleChain(paper)), "419.53pt");
  EXPECT_EQ(from_styles(PageElem::vtable(), "height", StyleChain(paper)), "100pt");
  // The paper name is used up in filling width and height and is not kept, so reading it back
  // gives nothing. It is read by its constant because a lookup by name would find no id.
  EXPECT_EQ(PageElem::vtable().fields[PageElem::kPaperField].get_from_styles(StyleChain(paper)), std::nullopt);
  EXPECT_EQ(from_styles(PageElem::vtable(), "body"), "<no field>");

  // The innermost margin's two-sided flag stands even where it is unset.
  Dict outer_margin;
  // The outer rule is written with "inside", which needs facing pages, while the inner rule names
  // just the top. In the result the 10pt are printed under "left", since the inner margin does not
  // ask for inside and outside.
  outer_margin.insert(Str("inside"), pt(10));
  Dict inner_margin;
  inner_margin.insert(Str("top"), pt(20));
  Styles outer = set_with(PageElem::vtable(), {named("margin", Value(outer_margin))}).value();
  Styles inner = set_with(PageElem::vtable(), {named("margin", Value(inner_margin))}).value();
  StyleChain base(outer);
  EXPECT_EQ(from_styles(PageElem::vtable(), "margin", base.chain(inner)), "(top: 0% + 20pt, left: 0% + 10pt)");
  Styles uniform = set_with(PageElem::vtable(), {named("margin", pt(10))}).value();
  EXPECT_EQ(from_styles(PageElem::vtable(), "margin", StyleChain(uniform)), "0% + 10pt");

  // A call puts its body between a weak break and a boundary break, under its settings.
  Content call = build(PageElem::vtable(), {named("flipped", Value(true)), pos(body())});
  // The outer layer of the result is the styled wrapper that carries flipped, so code that looks
  // for a page element at the top will not find one.
  EXPECT_EQ(call.vtable().name, "styled");

  Content to_even = build(PagebreakElem::vtable(), {named("to", s("even"))});
  EXPECT_EQ(own(to_even, "to"), "\"even\"");
  Content plain = build(PagebreakElem::vtable(), {});
  // Left unset and not stored as none, so the default is applied only when the field is read with
  // the styles.
  EXPECT_EQ(own(plain, "to"), "<unset>");
  EXPECT_EQ(with_styles(plain, "to"), "none");
}

// An amount prints in its shortest form: a pure length as 0pt, a pure ratio as 50%, and both parts
// only where both are present, as in "10% + 1em".
TEST(LayoutCatalogue, SpacingAndStacksKeepTheirValues) {
  struct Case {
    Value amount;
    std::string_view value;
  };
  const Case cases[] = {
      {pt(0), "0pt"},
      {ratio(0.5), "50%"},
      {Value(Rel<Length>(Ratio(0.1), Length(Em(1)))), "10% + 1em"},
      {Value(Fr(1.0)), "1fr"},
  };
  for (const Case& c : cases) EXPECT_EQ(own(build(HElem::vtable(), {pos(c.amount)}), "amount"), c.value);

  // Calls store `attach` as false; it is hashed but no field compares it.
  Content v = build(VElem::vtable(), {pos(pt(1))});
  EXPECT_EQ(unpack<VElem>(v).attach, std::optional<bool>(false));
  // Packed directly, past the argument handling, because a call would store false. The amount is
  // the same 1pt, so the flag is the difference that the two hashes must show.
  Content attached = pack(VElem{Spacing(Rel<Length>(Length(Abs::pt(1)))), std::nullopt, true});
  EXPECT_NE(v.vtable().hash(v), attached.vtable().hash(attached));

  // Content, a length and a fraction share one list and must keep the order of the call, since
  // spacing has meaning only between its neighbours.
  Content stack = build(StackElem::vtable(), {pos(body()), pos(pt(2)), pos(Value(Fr(1.0)))});
  EXPECT_EQ(own(stack, "children"), "([], 2pt, 1fr)");
}

// The shorthand gutter fills both directions unless one is named: gutter 2pt with row-gutter 3pt
// leaves 2pt for the columns. A single length becomes a list with one track, hence the trailing
// comma in the printed value.
TEST(LayoutCatalogue, GridGutterFillsBothGutters) {
  Content grid = build(GridElem::vtable(), {named("gutter", pt(2)), named("row-gutter", pt(3)), pos(body())});
  EXPECT_EQ(own(grid, "column-gutter"), "(0% + 2pt,)");
  EXPECT_EQ(own(grid, "row-gutter"), "(0% + 3pt,)");
  // Plain content given as a child is wrapped in a cell, so code that walks the children meets a
  // cell and not the bare body.
  EXPECT_EQ(own(grid, "children"), "(cell(body: []),)");
  Styles rule = set_with(GridElem::vtable(), {named("gutter", pt(2))}).value();
  EXPECT_EQ(rule.size(), 2u);
  EXPECT_EQ(from_styles(GridElem::vtable(), "columns"), "()");

  // The position of a line must fit its direction: a horizontal line refuses the horizontal
  // alignment center, while the vertical line below accepts right.
  SourceResult<Content> line = construct_with(GridHLine::vtable(), {named("position", align(HAlignment::Center))});
  ASSERT_TRUE(line.is_err());
  Content vline = build(GridVLine::vtable(), {named("position", align(HAlignment::Right))});
  EXPECT_EQ(own(vline, "position"), "right");

  // A cell's stroke folds side by side onto the set rules'.
  Dict left;
  left.insert(Str("left"), pt(1));
  Dict top;
  top.insert(Str("top"), pt(2));
  // The rule sets the left side and the cell sets the top one, so the value read with styles must
  // contain both. Reading the cell alone would show just its own top side.
  Styles outer = set_with(GridCell::vtable(), {named("stroke", Value(left))}).value();
  Content cell = build(GridCell::vtable(), {pos(body()), named("stroke", Value(top))});
  EXPECT_EQ(with_styles(cell, "stroke", StyleChain(outer)), "(left: 1pt, top: 2pt)");
  EXPECT_EQ(unpack<GridCell>(cell).is_repeated, std::optional<bool>(false));
  // Every cell rule also stores the internal `is_repeated` as no.
  EXPECT_EQ(outer.size(), 2u);
  // Index 1 is the entry stored after the stroke. The debug texts are compared, which covers the
  // field and its value together.
  EXPECT_EQ(outer.entries()[1].style().debug(), GridCell::set_is_repeated(false).debug());
}

}  // namespace catalogue_layout_test
}  // namespace runel
