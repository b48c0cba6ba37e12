/*
 * Checks strokes from script value to final drawing settings: casting, printing, the native
 * constructor, folding an inner stroke over an outer one, resolving lengths at a text size, and
 * filling what is still automatic from a fallback. Throughout, an automatic setting means "not
 * set" and differs from a custom one, even when the custom value equals the default or is an
 * explicit none. Dash patterns add a marker for the line width, which survives casting and
 * resolving and becomes a length only when the final thickness is known. The later tests cover the
 * parts strokes are built from: dash patterns, caps, joins, fill rules, and the dictionary calls
 * that take keys and report those left over. Many tests are tables of named cases run in one loop,
 * with the case name as the trace.
 */
#include "runel/library/visualize/stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/visualize/stroke.gen.h"
#include "runel/library/layout/em.h"
#include "runel/library/visualize/color.h"

#include "native_call.h"

namespace runel {
namespace stroke_test {

using test_support::call;
using test_support::item_span;
using test_support::kCall;
using test_support::message_of;
using test_support::named;
using test_support::pos;

Color red() { return Color(ColorSpace::Srgb, {1.0f, 0.0f, 0.0f, 1.0f}); }
Length pt(double v) { return Length(Abs::pt(v)); }
Value str(const char* text) { return Value::str(text); }

// The entries go in one by one in the order given. Tests rely on that order, since messages about
// unexpected keys list them as they were inserted: "width" before "color".
Dict dict(std::vector<std::pair<const char*, Value>> entries) {
  Dict d;
  for (auto& [key, value] : entries) d.insert(Str(key), std::move(value));
  return d;
}

Array arr(std::vector<Value> items) {
  Array a;
  for (Value& item : items) a.push(std::move(item));
  return a;
}

// A stroke with a custom thickness and the other settings automatic, used as the starting point
// for many expected values.
Stroke thick(double points) {
  Stroke s;
  s.thickness = Smart<Length>::custom(pt(points));
  return s;
}

// The dash setting has three states: automatic, custom with no pattern (the script's none), and
// custom with a pattern. This builds the third, from one of the names listed in the
// NamedPatternsHaveTheirExactLengths test.
Smart<std::optional<DashPattern<>>> dash_named(const char* name) {
  return Smart<std::optional<DashPattern<>>>::custom(named_dash_pattern(name));
}

// The common tail of the messages about unknown stroke keys. The keys stand in the order in which
// the settings are printed, not sorted by name.
const char* const kKeysError =
    ", valid keys are \"paint\", \"thickness\", \"cap\", \"join\", \"dash\", and \"miter-limit\"";

// ---- Cast --------------------------------------------------------------------------------------

TEST(StrokeCast, EachAcceptedKindSetsItsSettings) {
  // Also carries a round cap, so it serves both as the stroke that passes through unchanged and as
  // the result of the dictionary with two keys.
  Stroke dashed = thick(2);
  dashed.cap = Smart<LineCap>::custom(LineCap::Round);
  Stroke painted;
  painted.paint = Smart<Paint>::custom(Paint(red()));
  Stroke nan_limit;
  // A miter limit of NaN is expected to turn into 0.0, so the stroke still compares equal to
  // itself.
  nan_limit.miter_limit = Smart<Scalar>::custom(0.0);
  Stroke int_limit;
  int_limit.miter_limit = Smart<Scalar>::custom(3.0);
  Stroke no_dash;
  // An explicit none is a custom setting without a pattern; leaving it automatic would make this
  // case equal to an empty stroke.
  no_dash.dash = Smart<std::optional<DashPattern<>>>::custom(std::nullopt);
  Stroke dotted;
  dotted.dash = dash_named("dotted");
  struct Case {
    const char* name;
    Value value;
    Stroke expected;
  };
  // A bare length or colour sets just the one setting it stands for. In a dictionary, a missing
  // key and an auto value both leave the setting automatic, so "auto paint" equals a plain
  // thickness of 2pt and an empty dictionary equals a default stroke.
  Case cases[] = {
      {"length", Value(pt(2)), thick(2)},
      {"colour", Value(red()), painted},
      {"stroke value", Stroke(dashed).into_value(), dashed},
      {"auto paint", Value(dict({{"paint", Value::auto_()}, {"thickness", Value(pt(2))}})), thick(2)},
      {"dictionary", Value(dict({{"cap", str("round")}, {"thickness", Value(pt(2))}})), dashed},
      {"empty dictionary", Value(Dict()), Stroke()},
      {"NaN miter limit", Value(dict({{"miter-limit", Value(std::nan(""))}})), nan_limit},
      {"integer miter limit", Value(dict({{"miter-limit", Value(3)}})), int_limit},
      {"dash none", Value(dict({{"dash", Value::none()}})), no_dash},
      {"dash by name", Value(dict({{"dash", str("dotted")}})), dotted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HintedResult<Stroke> result = from_value<Stroke>(c.value);
    // The success check has to come first, because the next line reads the value out of the
    // result.
    ASSERT_TRUE(result.is_ok()) << message_of(result);
    EXPECT_EQ(*result, c.expected) << result->debug();
  }
}

TEST(StrokeCast, FailuresNameWhatWasExpected) {
  struct Case {
    const char* name;
    Value value;
    std::string message;
  };
  // The wording depends on how a cast fails. A value of the wrong type ends with "found ...",
  // while a string that is merely not one of the accepted names gets the list of names without it.
  // A wrong entry in a dash array reports what an entry may be, not what a dash may be, because an
  // array has already been accepted as the form of the dash.
  Case cases[] = {
      {"string", str("thin"), "expected length, color, gradient, tiling, dictionary, or stroke, found string"},
      {"extra key", Value(dict({{"thickness", Value(pt(1))}, {"width", Value(pt(1))}})),
       std::string("unexpected key \"width\"") + kKeysError},
      {"two extra keys", Value(dict({{"width", Value(1)}, {"color", Value(red())}})),
       std::string("unexpected keys \"width\" and \"color\"") + kKeysError},
      // The failing key ends the cast: "width" after it is never reported.
      {"bad cap first", Value(dict({{"width", Value(1)}, {"cap", str("flat")}})),
       "expected \"butt\", \"round\", \"square\", or auto"},
      {"bad paint", Value(dict({{"paint", Value(pt(1))}})), "expected color, gradient, tiling, or auto, found length"},
      {"bad thickness", Value(dict({{"thickness", Value(1)}})), "expected length or auto, found integer"},
      {"bad join", Value(dict({{"join", str("square")}})), "expected \"miter\", \"round\", \"bevel\", or auto"},
      {"bad dash name", Value(dict({{"dash", str("Dotted")}})),
       "expected \"solid\", \"dotted\", \"densely-dotted\", \"loosely-dotted\", \"dashed\", \"densely-dashed\", "
       "\"loosely-dashed\", \"dash-dotted\", \"densely-dash-dotted\", \"loosely-dash-dotted\", array, dictionary, "
       "none, or auto"},
      {"bad dash entry", Value(dict({{"dash", Value(arr({str("dash")}))}})), "expected \"dot\" or length"},
      {"bad miter limit", Value(dict({{"miter-limit", str("4")}})), "expected float or auto, found string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(message_of(from_value<Stroke>(c.value)), c.message);
  }
}

TEST(StrokeCast, DescriptionsListTheTypesInOrder) {
  // The error built from the description for an integer must match the wording of a failed cast,
  // so both have to name the types in the same order.
  EXPECT_EQ(Reflect<Stroke>::input().error(Value(1)).message(),
            "expected length, color, gradient, tiling, dictionary, or stroke, found integer");
  // The dictionary of side strokes is listed again after none; the union keeps one of each.
  EXPECT_EQ(Stroke::input_or_none().error(Value(1)).message(),
            "expected length, color, gradient, tiling, dictionary, stroke, or none, found integer");
  // Casting back a stroke that was turned into a value must be possible, so the stroke type itself
  // counts among the accepted kinds.
  EXPECT_TRUE(Reflect<Stroke>::castable(Stroke().into_value()));
  EXPECT_FALSE(Reflect<Stroke>::castable(Value(1)));
}

// ---- Representation ----------------------------------------------------------------------------

TEST(StrokeRepr, ShortFormWhileOnlyPaintAndThicknessAreSet) {
  // Taken from the value itself, so these cases check how the parts are joined and do not depend
  // on how a colour is written.
  SharedString red_repr = Value(red()).repr();
  Stroke painted;
  painted.paint = Smart<Paint>::custom(Paint(red()));
  Stroke both = thick(2);
  both.paint = painted.paint;
  struct Case {
    const char* name;
    Stroke stroke;
    std::string repr;
  };
  // With neither setting given, both defaults are printed; with just one, the other is left out
  // instead of being filled in. So an empty stroke reads "1pt + black", but a thickness of 2pt
  // reads "2pt" and not "2pt + black".
  Case cases[] = {
      {"nothing set", Stroke(), "1pt + black"},
      {"thickness", thick(2), "2pt"},
      {"paint", painted, red_repr.str()},
      {"both", both, "2pt + " + red_repr.str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.stroke.repr().str(), c.repr);
  }
}

TEST(StrokeRepr, LongFormListsTheCustomSettingsInOrder) {
  // Takes the stroke by value and returns the changed copy, so a case can be written as one
  // expression inside the table.
  auto with = [](Stroke s, auto setter) {
    setter(s);
    return s;
  };
  Stroke all = with(thick(2), [](Stroke& s) {
    s.paint = Smart<Paint>::custom(Paint(red()));
    s.cap = Smart<LineCap>::custom(LineCap::Square);
    s.join = Smart<LineJoin>::custom(LineJoin::Bevel);
    s.dash = dash_named("dash-dotted");
    s.miter_limit = Smart<Scalar>::custom(2.5);
  });
  struct Case {
    const char* name;
    Stroke stroke;
    std::string repr;
  };
  // One custom cap, join, dash or miter limit is enough to switch to the long form, and settings
  // that are automatic are left out of it. Being custom is what counts, not differing from the
  // default: a miter limit of 4.0 is printed although 4.0 is also the default. A solid dash prints
  // as a pattern with an empty array, which keeps it distinct from none.
  Case cases[] = {
      {"cap", with(thick(2), [](Stroke& s) { s.cap = Smart<LineCap>::custom(LineCap::Round); }),
       "(thickness: 2pt, cap: \"round\")"},
      {"dotted", with(thick(2), [](Stroke& s) { s.dash = dash_named("dotted"); }),
       "(thickness: 2pt, dash: (array: (\"dot\", 2pt), phase: 0pt))"},
      {"dash none",
       with(thick(2), [](Stroke& s) { s.dash = Smart<std::optional<DashPattern<>>>::custom(std::nullopt); }),
       "(thickness: 2pt, dash: none)"},
      {"miter limit", with(thick(2), [](Stroke& s) { s.miter_limit = Smart<Scalar>::custom(4.0); }),
       "(thickness: 2pt, miter-limit: 4.0)"},
      {"solid alone", with(Stroke(), [](Stroke& s) { s.dash = dash_named("solid"); }),
       "(dash: (array: (), phase: 0pt))"},
      {"join alone", with(Stroke(), [](Stroke& s) { s.join = Smart<LineJoin>::custom(LineJoin::Miter); }),
       "(join: \"miter\")"},
      {"everything", all,
       "(paint: " + Value(red()).repr().str() +
           ", thickness: 2pt, cap: \"square\", join: \"bevel\", dash: (array: (3pt, 2pt, \"dot\", 2pt), "
           "phase: 0pt), miter-limit: 2.5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected text fixes the order paint, thickness, cap, join, dash, miter limit, whatever
    // the order in which the settings were assigned.
    EXPECT_EQ(c.stroke.repr().str(), c.repr);
    // The dynamic value prints the same.
    EXPECT_EQ(Stroke(c.stroke).into_value().repr().str(), c.repr);
  }
}

// ---- Constructor -------------------------------------------------------------------------------

TEST(StrokeConstruct, PositionalStrokeIsReturnedAndNamedSettingsAreLeftOver) {
  Stroke given = thick(2);
  given.paint = Smart<Paint>::custom(Paint(red()));
  // A positional stroke ends the construction early, so cap is never read and remains among the
  // arguments. The call then fails on the leftover argument rather than merging it into the given
  // stroke.
  auto result = call(kStrokeConstruct, {pos(Stroke(given).into_value()), named("cap", str("round"))});
  ASSERT_TRUE(result.is_err());
  ASSERT_EQ(result.error().size(), 1u);
  EXPECT_EQ(result.error()[0].message, "unexpected argument: cap");
  // Items are numbered from zero, so the span is that of cap, the second item, and not that of the
  // call.
  EXPECT_EQ(result.error()[0].span, DiagSpan::from(item_span(1)));

  // The positional argument goes through the same cast as elsewhere, so a plain length is enough
  // to make a stroke.
  auto alone = call(kStrokeConstruct, {pos(Value(pt(3)))});
  ASSERT_TRUE(alone.is_ok());
  // The constructor returns a dynamic value; the stroke has to be taken out of it before the two
  // can be compared.
  EXPECT_EQ(*alone->as<DynValue>().downcast<Stroke>(), thick(3));
}

TEST(StrokeConstruct, NamedSettingsInOrder) {
  Stroke expected = thick(2);
  expected.cap = Smart<LineCap>::custom(LineCap::Round);
  // The NaN passed below is expected as 0.0, the same conversion as in a dictionary cast.
  expected.miter_limit = Smart<Scalar>::custom(0.0);
  // The arguments come in a different order than the parameters, which must not matter as they are
  // found by name. The auto paint has to leave the setting automatic, since expected has no paint.
  auto result = call(kStrokeConstruct, {named("miter-limit", Value(std::nan(""))), named("cap", str("round")),
                                        named("paint", Value::auto_()), named("thickness", Value(pt(2)))});
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result->ty(), Type(types::stroke));
  EXPECT_EQ(*result->as<DynValue>().downcast<Stroke>(), expected);

  // No argument is required; the result has all its settings automatic and prints the defaults.
  auto empty = call(kStrokeConstruct, {});
  ASSERT_TRUE(empty.is_ok());
  EXPECT_EQ(empty->repr().str(), "1pt + black");
}

TEST(StrokeConstruct, FailuresLandAtTheFailingArgument) {
  // The message is paired with the span it must carry, so an error that is worded correctly but
  // reported at the wrong argument still fails.
  struct Case {
    const char* name;
    std::vector<test_support::Item> items;
    std::string message;
    Span span;
  };
  std::vector<Case> cases;
  // Item 0 is the only argument here, and its own span is expected, not the span of the whole
  // call.
  cases.push_back({"positional", {pos(str("thin"))},
                   "expected length, color, gradient, tiling, dictionary, or stroke, found string", item_span(0)});
  // The wrong key sits inside the dictionary, but the error points at the argument as a whole.
  cases.push_back({"positional dictionary", {pos(Value(dict({{"width", Value(1)}})))},
                   std::string("unexpected key \"width\"") + kKeysError, item_span(0)});
  // The valid thickness comes first so that the failing item has index 1; an implementation that
  // blamed the first argument would be noticed.
  cases.push_back({"named cap", {named("thickness", Value(pt(1))), named("cap", str("flat"))},
                   "expected \"butt\", \"round\", \"square\", or auto", item_span(1)});
  cases.push_back({"unknown name", {named("width", Value(pt(1)))}, "unexpected argument: width", item_span(0)});
  // The cases are taken by non-const reference because the call below moves the items out of them;
  // afterwards a case's items must not be used again.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = call(kStrokeConstruct, std::move(c.items));
    ASSERT_TRUE(result.is_err());
    // A failing argument must yield exactly one diagnostic, with nothing added about the arguments
    // around it.
    ASSERT_EQ(result.error().size(), 1u);
    EXPECT_EQ(result.error()[0].message, c.message);
    EXPECT_EQ(result.error()[0].span, DiagSpan::from(c.span));
  }
}

TEST(StrokeConstruct, ParametersAreDescribedInOrder) {
  const auto& params = kStrokeConstruct.params.get();
  std::vector<std::string> names;
  for (const NativeParamInfo& param : params) names.push_back(std::string(param.name));
  // Only the six named settings are described. The positional stroke that the constructor also
  // accepts does not appear among its parameters.
  EXPECT_EQ(names, (std::vector<std::string>{"paint", "thickness", "cap", "join", "dash", "miter-limit"}));
  // Index 2 is cap. The description puts auto before the names, whereas the message of a failed
  // cast, as in the "named cap" case above, puts it last, so the two texts cannot share one
  // constant.
  EXPECT_EQ(params[2].input.error(Value(1)).message(), "expected auto, \"butt\", \"round\", or \"square\", found integer");
}

// ---- Folding -----------------------------------------------------------------------------------

TEST(StrokeFold, InnerCustomSettingsWinEachOnItsOwn) {
  // Outer leaves join automatic and inner leaves paint, cap and miter limit automatic. Thickness
  // and dash are set in both, so the fold meets settings held by one side and settings held by
  // both.
  Stroke outer;
  outer.paint = Smart<Paint>::custom(Paint(red()));
  outer.thickness = Smart<Length>::custom(pt(5));
  outer.cap = Smart<LineCap>::custom(LineCap::Round);
  outer.dash = dash_named("dashed");
  outer.miter_limit = Smart<Scalar>::custom(2.0);

  Stroke inner = thick(1);
  inner.dash = Smart<std::optional<DashPattern<>>>::custom(std::nullopt);
  inner.join = Smart<LineJoin>::custom(LineJoin::Bevel);

  // Folding works on a copy, because inner is still needed for the comparisons below.
  Stroke folded = Stroke(inner).fold(outer);
  EXPECT_EQ(folded.paint, outer.paint);
  // Set on both sides, 1pt inside and 5pt outside: the inner one wins outright and the two are not
  // added.
  EXPECT_EQ(folded.thickness, inner.thickness);
  EXPECT_EQ(folded.cap, outer.cap);
  EXPECT_EQ(folded.join, inner.join);
  // An explicit none is a setting: it does not inherit the outer dash.
  EXPECT_EQ(folded.dash, inner.dash);
  EXPECT_EQ(folded.miter_limit, outer.miter_limit);

  // A stroke with all settings automatic is neutral on either side of a fold.
  EXPECT_EQ(Stroke().fold(outer), outer);
  EXPECT_EQ(Stroke(outer).fold(Stroke()), outer);
}

TEST(StrokeFold, SidesKeepUnsetNoneAndStrokesApart) {
  using Side = SideStroke<Stroke>;
  // This stroke and a thickness of 1pt have no setting in common, so folding them has to give
  // red_thin, which holds both.
  Stroke red_stroke;
  red_stroke.paint = Smart<Paint>::custom(Paint(red()));
  Stroke red_thin = thick(1);
  red_thin.paint = red_stroke.paint;
  // Nothing at all is held here: the side was never mentioned and takes whatever the outer value
  // says.
  const Side unset;
  // The outer optional is filled and the inner one is empty, which stands for a side explicitly
  // switched off. Writing std::nullopt instead would give the unset state.
  const Side none = std::optional<Stroke>();
  struct Case {
    const char* name;
    Side inner;
    Side outer;
    Side expected;
  };
  // An inner none beats an outer stroke, and an inner stroke beats an outer none without taking
  // anything from it. Settings are merged one by one only when both sides hold a stroke.
  Case cases[] = {
      {"unset inner", unset, Side(red_stroke), Side(red_stroke)},
      {"unset outer", Side(thick(1)), unset, Side(thick(1))},
      {"both unset", unset, unset, unset},
      {"none inner", none, Side(red_stroke), none},
      {"none outer", Side(thick(1)), none, Side(thick(1))},
      {"two strokes", Side(thick(1)), Side(red_stroke), Side(red_thin)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fold_side(c.inner, c.outer), c.expected);
  }
}

TEST(StrokeFold, SharedStrokesLeaveOtherHoldersAlone) {
  Arc<Stroke> outer = Arc<Stroke>::make(Stroke(thick(4)));
  // A second holder of the same record, there to show that the fold does not write through to it.
  Arc<Stroke> kept = outer;
  Stroke inner_stroke;
  inner_stroke.cap = Smart<LineCap>::custom(LineCap::Round);
  // The cap comes from the inner record and the thickness from the outer one, so the result equals
  // neither input and needs a record of its own.
  Arc<Stroke> folded = Stroke::fold_shared(Arc<Stroke>::make(inner_stroke), outer);
  EXPECT_EQ(folded->cap, inner_stroke.cap);
  EXPECT_EQ(folded->thickness, thick(4).thickness);
  EXPECT_EQ(*kept, thick(4));
  // The result must belong to this holder alone; sharing its record with outer would let later
  // changes reach kept.
  EXPECT_TRUE(folded.is_unique());

  using Resolved = BasicStroke<Abs>;
  // The thickness is given in points, so an empty style chain is enough to resolve it.
  Resolved outer_abs = thick(4).resolve(StyleChain());
  // The inner stroke has nothing set, so the fold has to give the outer settings unchanged. This
  // also shows that sides holding resolved strokes fold by the same rule.
  SideStroke<Arc<Resolved>> side = fold_side(SideStroke<Arc<Resolved>>(Arc<Resolved>::make(Resolved())),
                                             SideStroke<Arc<Resolved>>(Arc<Resolved>::make(outer_abs)));
  // Two checks are needed: the first for a side that was set, the second for one that is not none.
  // Only then may the stroke be read.
  ASSERT_TRUE(side && *side);
  // The three dereferences go through the set or unset level, the stroke or none level, and the
  // shared pointer.
  EXPECT_EQ(***side, outer_abs);
  // An inner none must survive the shared form too: the side stays set but holds no stroke.
  SideStroke<Arc<Stroke>> none_side =
      fold_side(SideStroke<Arc<Stroke>>(std::optional<Arc<Stroke>>()), SideStroke<Arc<Stroke>>(kept));
  ASSERT_TRUE(none_side);
  EXPECT_FALSE(*none_side);
}

TEST(StrokeShared, CastsIntoAndOutOfSharedRecords) {
  auto shared = Stroke::from_value_shared(Value(pt(2)));
  ASSERT_TRUE(shared.is_ok());
  EXPECT_EQ(**shared, thick(2));
  auto failed = Stroke::from_value_shared(str("x"));
  ASSERT_TRUE(failed.is_err());
  EXPECT_EQ(failed.error().message(), "expected length, color, gradient, tiling, dictionary, or stroke, found string");

  // The shared record is moved out of the result here, so shared must not be read after this line.
  Value value = Stroke::into_value_shared(shared.release_value());
  EXPECT_EQ(value.ty(), Type(types::stroke));
  EXPECT_EQ(value.repr().str(), "2pt");

  Arc<Stroke> em = Arc<Stroke>::make(Stroke(Smart<Paint>(), Smart<Length>::custom(Length(Em(2.0)))));
  Arc<BasicStroke<Abs>> resolved = resolve_cell_stroke(em, test_support::text_size_chain(Abs::pt(10)));
  // 2em at a text size of 10pt is 20pt.
  EXPECT_EQ(resolved->thickness, Smart<Abs>::custom(Abs::pt(20)));
}

// ---- Resolution and filling in -----------------------------------------------------------------

TEST(StrokeResolve, LengthsResolveAtTheTextSizeAndMarkersStay) {
  // The thickness mixes both kinds of length: at 10pt text, 1pt + 0.5em = 1pt + 5pt = 6pt.
  Stroke stroke(Smart<Paint>::custom(Paint(red())), Smart<Length>::custom(Length(Abs::pt(1), Em(0.5))));
  // The pattern has a marker, an absolute length and a font-relative one, plus a relative phase,
  // so each kind of entry passes through the resolution once.
  auto pattern = from_value<DashPattern<>>(Value(dict({{"array", Value(arr({str("dot"), Value(pt(2)),
                                                                              Value(Length(Em(1.0)))}))},
                                                       {"phase", Value(Length(Em(0.5)))}})));
  ASSERT_TRUE(pattern.is_ok());
  stroke.dash = Smart<std::optional<DashPattern<>>>::custom(pattern.release_value());
  stroke.cap = Smart<LineCap>::custom(LineCap::Square);

  BasicStroke<Abs> resolved = stroke.resolve(test_support::text_size_chain(Abs::pt(10)));
  EXPECT_EQ(resolved.paint, stroke.paint);
  EXPECT_EQ(resolved.thickness, Smart<Abs>::custom(Abs::pt(6)));
  EXPECT_EQ(resolved.cap, stroke.cap);
  // Resolving converts lengths only; it does not replace an automatic setting by its default. That
  // is left to unwrap_or.
  EXPECT_TRUE(resolved.join.is_auto());
  ASSERT_TRUE(resolved.dash.is_custom() && resolved.dash.custom_value());
  const auto& dash = *resolved.dash.custom_value();
  ASSERT_EQ(dash.array.size(), 3u);
  // The marker stays a marker at this stage, because the thickness may still be automatic and its
  // final value unknown.
  EXPECT_TRUE(dash.array[0].is_line_width());
  EXPECT_EQ(dash.array[1].get(), Abs::pt(2));
  // 1em at 10pt text; the phase of 0.5em below becomes 5pt in the same way.
  EXPECT_EQ(dash.array[2].get(), Abs::pt(10));
  EXPECT_EQ(dash.phase, Abs::pt(5));

  Stroke none;
  none.dash = Smart<std::optional<DashPattern<>>>::custom(std::nullopt);
  // None and automatic must remain different after resolving: the first removes the dash when the
  // stroke is filled in, the second takes the fallback's.
  EXPECT_EQ(none.resolve(StyleChain()).dash, (Smart<std::optional<DashPattern<Abs, DashLength<Abs>>>>::custom(std::nullopt)));
  EXPECT_TRUE(Stroke().resolve(StyleChain()).dash.is_auto());
}

TEST(StrokeUnwrap, AllAutomaticGivesTheDefaults) {
  FixedStroke fixed = BasicStroke<Abs>().unwrap_or_default();
  EXPECT_EQ(fixed, FixedStroke::default_());
  // One point is 127 raw units. Comparing the raw integer pins the default thickness exactly.
  EXPECT_EQ(fixed.thickness.to_raw(), 127);
  EXPECT_EQ(fixed.cap, LineCap::Butt);
  EXPECT_EQ(fixed.join, LineJoin::Miter);
  EXPECT_FALSE(fixed.dash.has_value());
  EXPECT_EQ(fixed.miter_limit, 4.0);
  EXPECT_EQ(fixed.paint, Paint(Color(ColorSpace::D65Gray, {0.0f, 1.0f, 0.0f, 0.0f})));
}

TEST(StrokeUnwrap, MarkersTakeTheFinalThickness) {
  // These lengths appear in no named pattern, so a dash that equals this one can only have come
  // from the fallback.
  DashPattern<Abs, Abs> fallback_dash{{Abs::pt(7), Abs::pt(8)}, Abs::pt(1)};
  FixedStroke dashed_fallback = FixedStroke::default_();
  dashed_fallback.dash = fallback_dash;
  // Differs from the default thickness of 1pt, so a marker that becomes 5pt shows which source was
  // used.
  dashed_fallback.thickness = Abs::pt(5);

  // An absent thickness or a null name leaves that setting automatic. The lengths are all in
  // points, so the empty style chain suffices.
  auto resolved = [](std::optional<double> thickness, const char* dash) {
    Stroke s;
    if (thickness) s.thickness = Smart<Length>::custom(pt(*thickness));
    if (dash) s.dash = dash_named(dash);
    return s.resolve(StyleChain());
  };
  struct Case {
    const char* name;
    BasicStroke<Abs> stroke;
    FixedStroke fallback;
    std::optional<DashPattern<Abs, Abs>> dash;
  };
  // The thickness has to be settled before the dash, since the markers copy it. For "dash-dotted"
  // with an automatic thickness over the 5pt fallback, the entries 3pt, 2pt, marker, 2pt become
  // 3pt, 2pt, 5pt, 2pt. An automatic dash takes over the fallback's pattern, but "solid" is a
  // custom, empty pattern and replaces it.
  Case cases[] = {
      {"auto thickness", resolved(std::nullopt, "dotted"), FixedStroke::default_(),
       DashPattern<Abs, Abs>{{Abs::pt(1), Abs::pt(2)}, Abs()}},
      {"custom thickness", resolved(3, "dotted"), FixedStroke::default_(),
       DashPattern<Abs, Abs>{{Abs::pt(3), Abs::pt(2)}, Abs()}},
      // The marker takes the fallback's thickness when the stroke leaves its own automatic.
      {"fallback thickness", resolved(std::nullopt, "dash-dotted"), dashed_fallback,
       DashPattern<Abs, Abs>{{Abs::pt(3), Abs::pt(2), Abs::pt(5), Abs::pt(2)}, Abs()}},
      {"auto dash keeps the fallback's", resolved(3, nullptr), dashed_fallback, fallback_dash},
      {"solid", resolved(3, "solid"), dashed_fallback, DashPattern<Abs, Abs>{{}, Abs()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case is const, so a copy is unwrapped.
    FixedStroke fixed = BasicStroke<Abs>(c.stroke).unwrap_or(c.fallback);
    EXPECT_EQ(fixed.dash, c.dash) << fixed.debug();
  }

  Stroke none;
  none.dash = Smart<std::optional<DashPattern<>>>::custom(std::nullopt);
  // An explicit none must win over a fallback that does have a dash.
  EXPECT_FALSE(none.resolve(StyleChain()).unwrap_or(dashed_fallback).dash.has_value());
}

TEST(StrokeUnwrap, CustomSettingsOverrideTheFallback) {
  // The values chosen here differ from the defaults of 1pt, butt, miter and 4.0, so a setting
  // taken from the fallback by mistake would show.
  Stroke stroke = thick(2);
  stroke.paint = Smart<Paint>::custom(Paint(red()));
  stroke.cap = Smart<LineCap>::custom(LineCap::Round);
  stroke.join = Smart<LineJoin>::custom(LineJoin::Round);
  stroke.miter_limit = Smart<Scalar>::custom(1.5);
  FixedStroke fixed = stroke.resolve(StyleChain()).unwrap_or_default();
  EXPECT_EQ(fixed.paint, Paint(red()));
  EXPECT_EQ(fixed.thickness, Abs::pt(2));
  EXPECT_EQ(fixed.cap, LineCap::Round);
  EXPECT_EQ(fixed.join, LineJoin::Round);
  EXPECT_EQ(fixed.miter_limit, 1.5);
}

// ---- Equality, hashing, debug ------------------------------------------------------------------

TEST(Stroke, EverySettingTakesPartInEqualityAndHash) {
  // Index 0 stays all automatic and each other stroke sets exactly one setting. Several use the
  // default value itself, such as 1pt, butt, miter and 4.0: they must still differ from index 0,
  // because custom and automatic are different states.
  std::vector<Stroke> strokes(7);
  strokes[1].paint = Smart<Paint>::custom(Paint(red()));
  strokes[2].thickness = Smart<Length>::custom(pt(1));
  strokes[3].cap = Smart<LineCap>::custom(LineCap::Butt);
  strokes[4].join = Smart<LineJoin>::custom(LineJoin::Miter);
  strokes[5].dash = Smart<std::optional<DashPattern<>>>::custom(std::nullopt);
  strokes[6].miter_limit = Smart<Scalar>::custom(4.0);
  for (size_t i = 0; i < strokes.size(); i++) {
    for (size_t j = 0; j < strokes.size(); j++) {
      SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
      // All 49 ordered pairs are compared, so this checks symmetry as well as equality of a stroke
      // with itself.
      EXPECT_EQ(strokes[i] == strokes[j], i == j);
      // The hash has to agree with equality; leaving a setting out of it would make that stroke's
      // hash the same as that of index 0.
      EXPECT_EQ(hash128(strokes[i]) == hash128(strokes[j]), i == j);
    }
  }
  // A solid pattern is not the same setting as no dash.
  Stroke solid;
  // Both draw a continuous line, but one holds an empty pattern and the other holds none, and they
  // print differently.
  solid.dash = dash_named("solid");
  EXPECT_NE(solid, strokes[5]);
  EXPECT_NE(hash128(solid), hash128(strokes[5]));
  // The values are built separately from equal strokes, so they have to compare by content.
  EXPECT_TRUE(Stroke(strokes[2]).into_value() == Stroke(strokes[2]).into_value());
}

TEST(Stroke, DebugFormsNameEverySetting) {
  Stroke stroke = thick(2);
  stroke.dash = dash_named("dotted");
  // Unlike repr, the debug form has no short version and writes automatic settings as Auto. The
  // marker appears as LineWidth, next to a wrapped length.
  EXPECT_EQ(stroke.debug(),
            "Stroke { paint: Auto, thickness: 2.0pt, cap: Auto, join: Auto, dash: DashPattern { array: [LineWidth, "
            "Length(2.0pt)], phase: 0.0pt }, miter_limit: Auto }");
  FixedStroke fixed = FixedStroke::default_();
  fixed.paint = Paint(red());
  // A fixed stroke has no automatic state left, so its settings appear bare and an absent dash
  // reads None.
  EXPECT_EQ(fixed.debug(), "FixedStroke { paint: " + Paint(red()).debug() +
                               ", thickness: 1.0pt, cap: Butt, join: Miter, dash: None, miter_limit: 4.0 }");
}

// ---- Dash patterns, caps, joins, fill rules ----------------------------------------------------

TEST(DashPattern, NamedPatternsHaveTheirExactLengths) {
  // The expected lengths are all positive, so -1 is free to stand for the marker.
  constexpr double kDot = -1;
  struct Case {
    const char* name;
    std::vector<double> raw;  // raw units, kDot for the marker
  };
  // At 127 raw units to the point, 381 is 3pt, 254 is 2pt, 508 is 4pt and 762 is 6pt. In the
  // dotted and dashed families, dense and loose variants change the gaps while the 3pt dashes and
  // the markers stay the same.
  Case cases[] = {
      {"solid", {}},
      {"dotted", {kDot, 254}},
      {"densely-dotted", {kDot, 127}},
      {"loosely-dotted", {kDot, 508}},
      {"dashed", {381, 381}},
      {"densely-dashed", {381, 254}},
      {"loosely-dashed", {381, 762}},
      {"dash-dotted", {381, 254, kDot, 254}},
      {"densely-dash-dotted", {381, 127, kDot, 127}},
      {"loosely-dash-dotted", {381, 508, kDot, 508}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pattern = from_value<DashPattern<>>(str(c.name));
    ASSERT_TRUE(pattern.is_ok());
    // Has to stop the test on a mismatch, since the loop below indexes the pattern by the expected
    // size.
    ASSERT_EQ(pattern->array.size(), c.raw.size());
    for (size_t i = 0; i < c.raw.size(); i++) {
      const DashLength<Length>& entry = pattern->array[i];
      if (c.raw[i] == kDot) {
        EXPECT_TRUE(entry.is_line_width());
        // A marker carries no length, so the checks below do not apply to it.
        continue;
      }
      ASSERT_FALSE(entry.is_line_width());
      EXPECT_EQ(entry.get().abs.to_raw(), c.raw[i]);
      // The named patterns are purely absolute and do not grow with the text size.
      EXPECT_TRUE(entry.get().em.is_zero());
    }
    EXPECT_TRUE(pattern->phase.is_zero());
    EXPECT_TRUE(Reflect<DashPattern<>>::castable(str(c.name)));
  }
}

TEST(DashPattern, CastFailuresAndKeys) {
  // Strings that are not a known name give exactly this text; values of another type add what was
  // found.
  const std::string names =
      "expected \"solid\", \"dotted\", \"densely-dotted\", \"loosely-dotted\", \"dashed\", \"densely-dashed\", "
      "\"loosely-dashed\", \"dash-dotted\", \"densely-dash-dotted\", \"loosely-dash-dotted\", array, or dictionary";
  struct Case {
    const char* name;
    Value value;
    std::string message;
  };
  // Names are matched exactly, without folding case or trimming spaces. In a dictionary the array
  // is required and the phase is optional, so a lone phase fails on the missing array. Keys other
  // than these two are reported only after both have been read.
  Case cases[] = {
      {"capital letter", str("Dotted"), names},
      {"leading space", str(" dotted"), names},
      {"other type", Value(pt(1)), names + ", found length"},
      {"bad entry", Value(arr({Value(pt(1)), str("dash")})), "expected \"dot\" or length"},
      {"entry of another type", Value(arr({Value(1)})), "expected \"dot\" or length, found integer"},
      {"only phase", Value(dict({{"phase", Value(pt(1))}})), "dictionary does not contain key \"array\""},
      {"array not an array", Value(dict({{"array", Value(pt(1))}})), "expected array, found length"},
      {"bad phase", Value(dict({{"array", Value(Array())}, {"phase", Value(1)}})),
       "expected length, found integer"},
      {"extra key", Value(dict({{"array", Value(Array())}, {"offset", Value(pt(1))}})),
       "unexpected key \"offset\", valid keys are \"array\" and \"phase\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = from_value<DashPattern<>>(c.value);
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().message(), c.message);
  }
  // Arrays and dictionaries are castable whatever they hold.
  EXPECT_TRUE(Reflect<DashPattern<>>::castable(Value(arr({Value(1)}))));
  // Whether a value is castable is decided by its type alone for dictionaries and arrays, so this
  // is true although the cast itself would fail.
  EXPECT_TRUE(Reflect<DashPattern<>>::castable(Value(dict({{"x", Value(1)}}))));
  // For strings the content counts, so an unknown name is not castable.
  EXPECT_FALSE(Reflect<DashPattern<>>::castable(str("Dotted")));
}

TEST(DashPattern, ArraysAndDictionariesRoundTrip) {
  // An array gives only the entries, and the phase falls back to zero.
  auto from_array = from_value<DashPattern<>>(Value(arr({Value(pt(3)), str("dot")})));
  ASSERT_TRUE(from_array.is_ok());
  EXPECT_EQ(from_array->repr().str(), "(array: (3pt, \"dot\"), phase: 0pt)");

  auto from_dict = from_value<DashPattern<>>(Value(dict({{"array", Value(arr({Value(pt(1))}))},
                                                         {"phase", Value(pt(2))}})));
  ASSERT_TRUE(from_dict.is_ok());
  EXPECT_EQ(from_dict->repr().str(), "(array: (1pt), phase: 2pt)");

  Value value = into_value(*named_dash_pattern("dash-dotted"));
  // A pattern always turns into the dictionary form, also when it came from a name; the name is
  // not kept.
  ASSERT_EQ(value.kind(), ValueKind::Dict);
  const Dict& d = value.as<Dict>();
  ASSERT_EQ(d.size(), 2u);
  // The order of the keys is part of the result, as it decides how the dictionary prints.
  EXPECT_EQ(d.entries()[0].first.view(), "array");
  EXPECT_EQ(d.entries()[0].second.repr().str(), "(3pt, 2pt, \"dot\", 2pt)");
  EXPECT_EQ(d.entries()[1].first.view(), "phase");
  EXPECT_EQ(d.entries()[1].second.repr().str(), "0pt");
  auto back = from_value<DashPattern<>>(value);
  ASSERT_TRUE(back.is_ok());
  // The marker must return as a marker and not as a length, or the pattern would no longer compare
  // equal.
  EXPECT_EQ(*back, *named_dash_pattern("dash-dotted"));
}

TEST(LineOptions, StringsMapToTheirVariants) {
  // "round" is a name of both a cap and a join, so the requested type decides which variant it
  // becomes.
  EXPECT_EQ(*from_value<LineCap>(str("round")), LineCap::Round);
  EXPECT_EQ(*from_value<LineJoin>(str("round")), LineJoin::Round);
  EXPECT_EQ(*from_value<LineCap>(str("square")), LineCap::Square);
  EXPECT_EQ(*from_value<LineJoin>(str("bevel")), LineJoin::Bevel);
  EXPECT_EQ(*from_value<FillRule>(str("even-odd")), FillRule::EvenOdd);
  // "square" is valid for a cap but not for a join, and "bevel" the other way round; the lists of
  // names must not be mixed.
  EXPECT_EQ(from_value<LineJoin>(str("square")).error().message(), "expected \"miter\", \"round\", or \"bevel\"");
  EXPECT_EQ(from_value<LineCap>(str("bevel")).error().message(), "expected \"butt\", \"round\", or \"square\"");
  EXPECT_EQ(from_value<FillRule>(Value(1)).error().message(),
            "expected \"non-zero\" or \"even-odd\", found integer");
  EXPECT_EQ(into_value(LineCap::Butt).repr().str(), "\"butt\"");
  EXPECT_EQ(into_value(FillRule::NonZero).repr().str(), "\"non-zero\"");
  // The debug name is that of the variant, NonZero, while the script value above is the string
  // "non-zero".
  EXPECT_EQ(debug_name(FillRule::NonZero), "NonZero");
  EXPECT_EQ(debug_name(LineJoin::Bevel), "Bevel");
}

// ---- Dictionary keys ---------------------------------------------------------------------------

TEST(DictTake, RemovesTheEntryOrFailsWithTheKey) {
  Dict d = dict({{"a", Value(1)}, {"b", Value(2)}, {"c", Value(3)}});
  // A copy made before the removal; it must still have three entries afterwards, so taking a key
  // may not change storage that both dictionaries use.
  Dict shared = d;
  auto taken = d.take("b");
  ASSERT_TRUE(taken.is_ok());
  EXPECT_EQ(taken->as<int64_t>(), 2);
  ASSERT_EQ(d.size(), 2u);
  // The remaining entries keep their order: removing "b" leaves "a" and then "c", without moving
  // the last one into the gap.
  EXPECT_EQ(d.entries()[0].first.view(), "a");
  EXPECT_EQ(d.entries()[1].first.view(), "c");
  EXPECT_EQ(shared.size(), 3u);
  auto missing = d.take("my \"key\"");
  ASSERT_TRUE(missing.is_err());
  // Quotes inside the key are escaped in this message.
  EXPECT_EQ(missing.error().view(), "dictionary does not contain key \"my \\\"key\\\"\"");
}

TEST(DictFinish, NamesTheLeftOverKeys) {
  // The cases hold only spans over this array, so it has to outlive them.
  constexpr std::string_view kExpected[] = {"x", "y"};
  struct Case {
    Dict dict;
    std::span<const std::string_view> expected;
    // Null means that no key is left over and the call must succeed.
    const char* message;
  };
  // One key gives "key", several give "keys", and from three on the list has a comma before "and".
  // With no expected keys the part about valid keys is dropped. Here a quote inside a key is
  // printed as it is, unlike in the message of take.
  Case cases[] = {
      {Dict(), kExpected, nullptr},
      {dict({{"a", Value(1)}}), kExpected, "unexpected key \"a\", valid keys are \"x\" and \"y\""},
      {dict({{"a", Value(1)}, {"b", Value(1)}}), {}, "unexpected keys \"a\" and \"b\""},
      {dict({{"a", Value(1)}, {"b\"", Value(1)}, {"c", Value(1)}}), kExpected,
       "unexpected keys \"a\", \"b\"\", and \"c\", valid keys are \"x\" and \"y\""},
  };
  for (const Case& c : cases) {
    // A trace cannot be made from the null message of the successful case, so that one gets a
    // fixed name.
    SCOPED_TRACE(c.message ? c.message : "empty");
    auto result = c.dict.finish(c.expected);
    if (!c.message) {
      EXPECT_TRUE(result.is_ok());
      // The checks below read the error, which a successful result does not have.
      continue;
    }
    ASSERT_TRUE(result.is_err());
    EXPECT_EQ(result.error().view(), c.message);
  }
}

}  // namespace stroke_test
}  // namespace runel

namespace runel {
namespace stroke_test {

TEST(LineCapCast, AutomaticCapsTakeOnlyTheExactNames) {
  EXPECT_EQ(from_value<Smart<LineCap>>(Value::str("round")).value(), Smart<LineCap>::custom(LineCap::Round));
  EXPECT_TRUE(from_value<Smart<LineCap>>(Value::auto_()).value().is_auto());
  // One wrong capital and one leading space: accepting auto as well must not make the match with
  // the names any looser.
  for (Value wrong : {Value::str("Round"), Value::str(" round")}) {
    auto cast = from_value<Smart<LineCap>>(wrong);
    ASSERT_TRUE(cast.is_err());
    EXPECT_EQ(cast.error().message().view(), "expected \"butt\", \"round\", \"square\", or auto");
  }
}

}  // namespace stroke_test
}  // namespace runel
