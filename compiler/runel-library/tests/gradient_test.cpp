// Gradients: construction and its checks, the derived gradients, sampling and the text forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "native_call.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/gen/visualize/color.gen.h"
#include "runel/library/gen/visualize/gradient.gen.h"
#include "runel/library/layout/dir.h"
#include "runel/library/visualize/gradient.h"
#include "stub_routines.h"

namespace runel {
namespace gradient_test {

using test_support::call;
using test_support::item_span;
using test_support::kCall;
using test_support::named;
using test_support::pos;
using PC = ProcessColor;

// Stops are handed over as rgb colours, but a gradient stores them converted to its own space.
// Comparisons with stored or sampled colours therefore go through oklab() first.
const Color kRed = PC::rgb(1, 0, 0);
const Color kGreen = PC::rgb(0, 1, 0);
const Color kBlue = PC::rgb(0, 0, 1);
const Color kWhite = PC::rgb(1, 1, 1);

// A two-entry array of colour and ratio is the script form of a stop with an offset. A bare colour
// value is the form without one.
Value stop(const Color& c, double offset) { return Value(Array{Value(c), Value(Ratio(offset))}); }
Color oklab(const Color& c) { return c.to_space(ColorSpace::Oklab).value(); }

// Calls the native constructor as a script would and unwraps the gradient. A failed call is
// recorded with its first message, and a bare linear gradient is returned so that the function
// still has a value to give; a fatal gtest assertion cannot be used in a function that returns
// something.
Gradient make(const NativeFuncData& f, std::vector<test_support::Item> items) {
  SourceResult<Value> result = call(f, std::move(items));
  EXPECT_TRUE(result.is_ok()) << (result.is_err() ? result.error()[0].message.str() : "");
  return result.is_ok() ? result.value().as<Gradient>() : Gradient(Gradient::Kind::Linear);
}

// A flattened diagnostic whose parts can be compared with ==. A detached span here means that the
// error sat at neither the call nor one of the first eight items.
struct Failure {
  std::string message;
  std::vector<std::string> hints;
  Span span;
};

// Expects exactly one diagnostic and copies it into plain fields. If the call succeeded, an empty
// Failure is returned before error() is touched, so the caller's own comparisons then fail as
// well.
Failure failure(const SourceResult<Value>& result) {
  EXPECT_TRUE(result.is_err());
  if (!result.is_err()) return {};
  EXPECT_EQ(result.error().size(), 1u);
  const CompilerDiagnostic& d = result.error()[0];
  Failure f{d.message.str(), {}, Span::detached()};
  for (const Hint& h : d.hints) f.hints.push_back(h.text.str());
  // The diagnostic's span type differs from Span, so it is matched against known candidates
  // instead of converted back: the call first, then items 0 to 7. A test with more than eight
  // items would need a higher bound to recognise errors at the later ones.
  f.span = d.span == DiagSpan::from(kCall) ? kCall : Span::detached();
  for (size_t i = 0; i < 8; i++) {
    if (d.span == DiagSpan::from(item_span(i))) f.span = item_span(i);
  }
  return f;
}

std::vector<double> offsets(const Gradient& g) {
  std::vector<double> out;
  for (const ColorStop& s : g.stops()) out.push_back(s.second.get());
  return out;
}

// Compares per component with a tolerance of 1e-5, for colours whose float arithmetic may take a
// different route to the same result. Where both sides are computed alike, the tests use exact
// equality.
void expect_color_near(const Color& got, const Color& want) {
  std::array<float, 4> a = got.to_vec4();
  std::array<float, 4> b = want.to_vec4();
  for (size_t i = 0; i < 4; i++) EXPECT_NEAR(a[i], b[i], 1e-5f) << "component " << i;
}

// Each row breaks one rule and also states where the error must sit. A fault of the whole call,
// such as too few stops, points at the call; a fault of one stop points at that item. In the mixed
// row that is item 1, the stop lacking an offset.
TEST(GradientConstruct, StopErrors) {
  struct Case {
    const char* name;
    std::vector<test_support::Item> items;
    std::string message;
    std::vector<std::string> hints;
    Span span;
  };
  // Some rows also fix the order of the checks. An offset of 1.01 on the last stop is reported as
  // out of range, not as a last stop that differs from 100%, and −0.01 on the first likewise. With
  // two bad stops, the first alone is reported.
  std::vector<Case> cases = {
      {"one stop", {pos(Value(kRed))}, "a gradient must have at least two stops",
       {"try filling the shape with a single color instead"}, kCall},
      {"mixed offsets", {pos(stop(kRed, 0)), pos(Value(kBlue))}, "either all stops must have an offset or none of them can",
       {"try adding an offset to all stops"}, item_span(1)},
      {"not monotonic", {pos(stop(kRed, 0)), pos(stop(kBlue, 0.5)), pos(stop(kGreen, 0.4))},
       "offsets must be in monotonic order", {}, item_span(2)},
      {"first not 0", {pos(stop(kRed, 0.1)), pos(stop(kBlue, 1))}, "first stop must have an offset of 0",
       {"try setting this stop to `0%`"}, item_span(0)},
      {"last not 1", {pos(stop(kRed, 0)), pos(stop(kBlue, 0.9))}, "last stop must have an offset of 100%",
       {"try setting this stop to `100%`"}, item_span(1)},
      {"above 1", {pos(stop(kRed, 0)), pos(stop(kBlue, 1.01))}, "offset must be between 0 and 1", {}, item_span(1)},
      {"below 0", {pos(stop(kRed, -0.01)), pos(stop(kBlue, 1))}, "offset must be between 0 and 1", {}, item_span(0)},
      {"infinite", {pos(stop(kRed, 0)), pos(stop(kBlue, std::numeric_limits<double>::infinity()))},
       "offset must be between 0 and 1", {}, item_span(1)},
      {"three entries", {pos(Value(Array{Value(kRed), Value(Ratio(0)), Value(Ratio(1))})), pos(Value(kBlue))},
       "a color stop must contain exactly two entries", {}, item_span(0)},
      {"two bad stops", {pos(Value(int64_t{1})), pos(Value::str("x"))}, "expected color or array, found integer", {},
       item_span(0)},
      {"bad relative", {pos(Value(kRed)), pos(Value(kBlue)), named("relative", Value::str("box"))},
       "expected \"self\", \"parent\", or auto", {}, item_span(2)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The items are moved out of the case, which is why the loop takes the cases by non-const
    // reference. The name and the expected values stay intact for the comparisons below.
    Failure f = failure(call(kGradientLinear, std::move(c.items)));
    EXPECT_EQ(f.message, c.message);
    EXPECT_EQ(f.hints, c.hints);
    EXPECT_EQ(f.span, c.span);
  }
}

TEST(GradientConstruct, Offsets) {
  // Without offsets the stops are spread evenly: stop i of n sits at i / (n − 1), which for three
  // stops gives 0, 1/2 and 1.
  EXPECT_EQ(offsets(make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue)), pos(Value(kGreen))})),
            (std::vector<double>{0, 0.5, 1}));
  // Monotonic does not mean strictly rising. Two stops may share an offset, which makes a hard
  // edge between their colours at that point.
  EXPECT_EQ(offsets(make(kGradientLinear, {pos(stop(kRed, 0)), pos(stop(kBlue, 0.5)), pos(stop(kGreen, 0.5)),
                                           pos(stop(kWhite, 1))})),
            (std::vector<double>{0, 0.5, 0.5, 1}));
  // NaN offsets are stored as 0.
  Gradient nan = make(kGradientLinear, {pos(stop(kRed, std::numeric_limits<double>::quiet_NaN())), pos(stop(kBlue, 1))});
  // The replaced offset also satisfies the rule that the first stop sits at 0, so construction
  // succeeds.
  EXPECT_EQ(offsets(nan), (std::vector<double>{0, 1}));
  // Colours are stored in the interpolation space.
  Gradient g = make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue))});
  EXPECT_EQ(g.stops()[0].first, oklab(kRed));
  // Oklab is the space used when no space argument is given.
  EXPECT_EQ(g.space(), ColorSpace(ColorSpace::Oklab));
}

TEST(GradientConstruct, SpaceOfStops) {
  SpotColorant ink{SpotColorantName::custom(SharedString("ink")), PC::rgb(1, 0, 0)};
  // Builds a stop without an offset, tied to the span of item i so that an error can be traced
  // back to it.
  auto spanned = [](Color c, size_t i) { return Spanned<GradientStop>(GradientStop{std::move(c), std::nullopt}, item_span(i)); };
  Color light = ink.tint(0.2).value();
  Color dark = ink.tint(0.9).value();
  // With no space requested, the space is derived from the stops. Two tints of the same colorant
  // keep that colorant's space, so the result can still be expressed as amounts of one ink.
  auto spots = Gradient::process_stops({spanned(light, 0), spanned(dark, 1)}, std::nullopt);
  ASSERT_TRUE(spots.is_ok());
  EXPECT_EQ(spots.value().second, ColorSpace(ink));
  // One process colour among the tints is enough to give up the colorant's space and fall back to
  // Oklab.
  auto mixed = Gradient::process_stops({spanned(light, 0), spanned(dark, 1), spanned(kRed, 2)}, std::nullopt);
  ASSERT_TRUE(mixed.is_ok());
  EXPECT_EQ(mixed.value().second, ColorSpace(ColorSpace::Oklab));
  // A process colour cannot go into a colorant's space; the failure sits at that stop.
  auto refused = Gradient::process_stops({spanned(light, 0), spanned(kRed, 1)}, ColorSpace(ink));
  ASSERT_TRUE(refused.is_err());
  EXPECT_EQ(refused.error().size(), 1u);
  EXPECT_EQ(refused.error()[0].span, DiagSpan::from(item_span(1)));
  // The cached answer is the same as the first.
  auto again = Gradient::process_stops({spanned(light, 0), spanned(dark, 1)}, std::nullopt);
  EXPECT_EQ(again.value().first, spots.value().first);
}

TEST(GradientConstruct, SpaceArgumentAndMethod) {
  // A colour constructor names its process space; the method gives it back as that function.
  Gradient rgb = make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue)), named("space", Value(Func::native(kColorRgb)))});
  EXPECT_EQ(rgb.space(), ColorSpace(ColorSpace::Srgb));
  auto method = call(kGradientSpace, {pos(Value(rgb))});
  ASSERT_TRUE(method.is_ok());
  EXPECT_EQ(method->repr(), "rgb");
  Gradient plain = make(kGradientConic, {pos(Value(kRed)), pos(Value(kBlue))});
  EXPECT_EQ(call(kGradientSpace, {pos(Value(plain))})->repr(), "oklab");
  // The bad argument comes after the two stops, hence item 2. The message is matched on its ending
  // alone, which leaves the list of accepted values before it free to change.
  Failure f = failure(call(kGradientRadial, {pos(Value(kRed)), pos(Value(kBlue)), named("space", Value(int64_t{1}))}));
  EXPECT_EQ(f.span, item_span(2));
  EXPECT_NE(f.message.find(", found integer"), std::string::npos) << f.message;
}

// The comparison covers order as well as content, so adding, removing or moving a function in the
// gradient scope has to be mirrored in this list.
TEST(GradientType, ScopeListsTheFunctionsInOrder) {
  std::vector<std::string> names;
  for (const Scope::Entry& entry : Type(types::gradient).scope().entries()) names.push_back(entry.first.str());
  const std::vector<std::string> expected = {"linear", "radial",       "conic",        "sharp",  "repeat",  "kind",
                                             "stops",  "space",        "relative",     "angle",  "center",  "radius",
                                             "focal-center", "focal-radius", "sample", "samples"};
  EXPECT_EQ(names, expected);
}

// Directions are stored as angles in quarter turns from left to right: ttb is π/2, rtl is π and
// btt is 3π/2. With neither argument the angle is 0, and a NaN angle is stored as 0 too.
TEST(GradientConstruct, LinearAngle) {
  struct Case {
    const char* name;
    std::vector<test_support::Item> extra;
    double rad;
  };
  std::vector<Case> cases = {
      {"default", {}, 0},
      {"ttb", {named("dir", into_value(Dir(Dir::TTB)))}, std::numbers::pi / 2},
      {"rtl", {named("dir", into_value(Dir(Dir::RTL)))}, std::numbers::pi},
      {"btt", {named("dir", into_value(Dir(Dir::BTT)))}, 3 * std::numbers::pi / 2},
      {"angle", {named("angle", Value(Angle::deg(45)))}, Angle::deg(45).to_rad()},
      {"nan angle", {named("angle", Value(Angle::rad(std::numeric_limits<double>::quiet_NaN())))}, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stops go first, so the extra arguments start at item 2.
    std::vector<test_support::Item> items{pos(Value(kRed)), pos(Value(kBlue))};
    for (auto& e : c.extra) items.push_back(std::move(e));
    EXPECT_DOUBLE_EQ(make(kGradientLinear, std::move(items)).angle()->to_rad(), c.rad);
  }
}

TEST(GradientConstruct, AngleAndDirLeaveDir) {
  // The arguments are assembled by hand, not through call(), because the test has to look at what
  // is left in them after the constructor has run. The angle and the direction are both present;
  // the angle is used and the direction stays behind.
  SharedVec<Arg> items;
  items.push(Arg{std::nullopt, Spanned<Value>(Value(kRed), item_span(0)), item_span(0)});
  items.push(Arg{std::nullopt, Spanned<Value>(Value(kBlue), item_span(1)), item_span(1)});
  items.push(Arg{Str("angle"), Spanned<Value>(Value(Angle::deg(45)), item_span(2)), item_span(2)});
  items.push(Arg{Str("dir"), Spanned<Value>(into_value(Dir(Dir::TTB)), item_span(3)), item_span(3)});
  Args args(kCall, items);
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
  Context context;
  // The gradient itself is valid; the generic call's finish rejects the left-over direction.
  ASSERT_TRUE(kGradientLinear.function(engine, context, args).is_ok());
  // finish() reports whatever nobody consumed. It is called on an rvalue, so args is not to be
  // used after this line.
  SourceResult<void> rest = std::move(args).finish();
  ASSERT_TRUE(rest.is_err());
  EXPECT_EQ(rest.error()[0].message.view(), "unexpected argument: dir");
}

TEST(GradientConstruct, Radial) {
  auto ratios = [](double x, double y) { return Value(Array{Value(Ratio(x)), Value(Ratio(y))}); };
  struct Case {
    const char* name;
    std::vector<test_support::Item> extra;
    std::string message;  // empty: accepted
    Span span;
  };
  // The defaults are a centre of (50%, 50%), a radius of 50% and a focal radius of 0. A focal
  // centre at x = 0.9 lies 0.4 from the centre and is inside; at x = 1.0 the distance is 0.5,
  // equal to the radius, and touching the edge is already refused. Equal radii pass the first
  // check, as 0.5 is not larger than 0.5, but leave no room for the second.
  std::vector<Case> cases = {
      {"focal radius too big", {named("focal-radius", Value(Ratio(0.6)))},
       "the focal radius must be smaller than the end radius", item_span(2)},
      {"negative radius", {named("radius", Value(Ratio(-0.1)))}, "the focal radius must be smaller than the end radius",
       Span::detached()},
      {"focal inside", {named("focal-center", ratios(0.9, 0.5))}, "", kCall},
      {"focal auto", {named("focal-center", Value::auto_())}, "", kCall},
      {"focal on the edge", {named("focal-center", ratios(1.0, 0.5))}, "the focal circle must be inside of the end circle",
       kCall},
      {"equal radii", {named("focal-radius", Value(Ratio(0.5)))}, "the focal circle must be inside of the end circle",
       kCall},
  };
  // A negative radius is reported through the focal radius, because the default 0 is larger than
  // −0.1. That default was not written by the caller, so the error has a detached span. The circle
  // check depends on several arguments together and points at the call instead.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<test_support::Item> items{pos(Value(kRed)), pos(Value(kBlue))};
    for (auto& e : c.extra) items.push_back(std::move(e));
    SourceResult<Value> result = call(kGradientRadial, std::move(items));
    if (c.message.empty()) {
      EXPECT_TRUE(result.is_ok());
      continue;
    }
    Failure f = failure(result);
    EXPECT_EQ(f.message, c.message);
    EXPECT_EQ(f.span, c.span);
  }
  Gradient g = make(kGradientRadial, {pos(Value(kRed)), pos(Value(kBlue))});
  // A focal centre that was not given takes the value of the centre.
  EXPECT_EQ(*g.focal_center(), *g.center());
  // Accessors for a property that the gradient's kind lacks return an empty optional: a radial
  // gradient has no angle, a linear one no radius.
  EXPECT_FALSE(g.angle());
  EXPECT_FALSE(make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue))}).radius());
}

TEST(GradientDerived, CountsTooLargeToHoldFail) {
  Gradient g = make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue))});
  const Span at = item_span(1);
  // The count itself fits in 64 bits, but at two stops for each step or repetition it asks for
  // 2^63 stops, more than memory could hold. Both methods must answer with an error at the count's
  // span instead of trying to allocate.
  const uint64_t huge = uint64_t{1} << 62;
  auto sharp = g.sharp(Spanned<uint64_t>(huge, at), Spanned<Ratio>(Ratio::zero(), Span::detached()));
  ASSERT_TRUE(sharp.is_err());
  EXPECT_EQ(sharp.error().size(), 1u);
  EXPECT_EQ(sharp.error()[0].message, "the gradient would have too many stops");
  EXPECT_EQ(sharp.error()[0].span, DiagSpan::from(at));
  auto repeat = g.repeat(Spanned<uint64_t>(huge, at), false);
  ASSERT_TRUE(repeat.is_err());
  EXPECT_EQ(repeat.error()[0].message, "the gradient would have too many stops");
  // An ordinary count still passes the same size check.
  EXPECT_TRUE(g.repeat(Spanned<uint64_t>(3, at), true).is_ok());
}

TEST(GradientDerived, SharpAndRepeat) {
  Gradient g = make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue))});
  Span steps_span = item_span(1);
  EXPECT_EQ(failure(call(kGradientSharp, {pos(Value(g)), pos(Value(int64_t{1}))})).message,
            "sharp gradients must have at least two stops");
  Failure smooth =
      failure(call(kGradientSharp, {pos(Value(g)), pos(Value(int64_t{2})), named("smoothness", Value(Ratio(1.5)))}));
  EXPECT_EQ(smooth.message, "smoothness must be between 0 and 1");
  EXPECT_EQ(smooth.span, item_span(2));

  // Two steps split the range into halves, and each step gets a stop at its start and its end: 0
  // and 0.5, then 0.5 and 1. Step i of n takes its colour from i / (n − 1), so here the samples
  // are at 0 and 1.
  Gradient sharp = g.sharp(Spanned<uint64_t>(2, steps_span), Spanned<Ratio>(Ratio(0), Span::detached())).value();
  EXPECT_EQ(offsets(sharp), (std::vector<double>{0, 0.5, 0.5, 1}));
  // Stops 1 and 2 share the offset 0.5 but belong to different steps. The colour jumps between
  // them, and anti-aliasing is off for the result.
  EXPECT_EQ(sharp.stops()[1].first, g.sample(Ratio(0)));
  EXPECT_EQ(sharp.stops()[2].first, g.sample(Ratio(1)));
  EXPECT_FALSE(sharp.anti_alias());
  // Full smoothness pulls each inner edge in by a quarter of the step width, 0.5 / 4 = 0.125. The
  // edges at 0.5 move to 0.375 and 0.625, leaving a blend between them, while the outer ends stay
  // at 0 and 1.
  Gradient smooth_sharp = g.sharp(Spanned<uint64_t>(2, steps_span), Spanned<Ratio>(Ratio(1), Span::detached())).value();
  EXPECT_EQ(offsets(smooth_sharp), (std::vector<double>{0, 0.375, 0.625, 1}));

  Failure zero = failure(call(kGradientRepeat, {pos(Value(g)), pos(Value(int64_t{0}))}));
  EXPECT_EQ(zero.message, "must repeat at least once");
  EXPECT_EQ(zero.span, item_span(1));
  // Copy i of n maps an offset o to (i + o) / n, so two copies give 0 and 0.5, then 0.5 and 1.
  // Both stops at 0.5 are kept, since blue ends the first copy and red starts the second.
  Gradient twice = g.repeat(Spanned<uint64_t>(2, steps_span), false).value();
  EXPECT_EQ(offsets(twice), (std::vector<double>{0, 0.5, 0.5, 1}));
  // Mirroring reverses the second copy, so both copies meet at 0.5 in the same colour. That
  // doubled stop is merged, which leaves three, and the last one has the colour of the first.
  Gradient mirrored = g.repeat(Spanned<uint64_t>(2, steps_span), true).value();
  EXPECT_EQ(offsets(mirrored), (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(mirrored.stops()[2].first, g.stops()[0].first);
  EXPECT_TRUE(mirrored.anti_alias());
}

TEST(GradientSample, Positions) {
  Gradient g = make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue))});
  Color red = oklab(kRed);
  // The start is expected to match exactly and the end within the tolerance. The sampled blue is
  // therefore kept, so that the clamping check below can compare exactly.
  Color blue = g.sample(Ratio(1));
  EXPECT_EQ(g.sample(Ratio(0)), red);
  expect_color_near(blue, oklab(kBlue));
  // Ratios outside 0 to 1 are clamped to the nearer end; they do not wrap around.
  EXPECT_EQ(g.sample(Ratio(1.5)), blue);
  EXPECT_EQ(g.sample(Ratio(-0.1)), red);
  // The midpoint of two stops has to equal an even weighted mix in the gradient's own space.
  std::array<WeightedColor, 2> half{WeightedColor{oklab(kRed), 0.5}, WeightedColor{oklab(kBlue), 0.5}};
  EXPECT_EQ(g.sample(Ratio(0.5)), Color::mix_weighted(half, ColorSpace::Oklab).value());

  Gradient c = make(kGradientConic, {pos(Value(kRed)), pos(Value(kGreen)), pos(Value(kBlue))});
  // An angle is read as a fraction of a full turn, and unlike a ratio it wraps: 90° is 0.25, −90°
  // becomes 270° and so 0.75, and 360° is back at 0. An infinite angle has no remainder and counts
  // as 0.
  EXPECT_EQ(c.sample(Angle::deg(90)), c.sample(Ratio(0.25)));
  EXPECT_EQ(c.sample(Angle::deg(-90)), c.sample(Ratio(0.75)));
  EXPECT_EQ(c.sample(Angle::deg(360)), c.sample(Ratio(0)));
  EXPECT_EQ(c.sample(Angle::rad(std::numeric_limits<double>::infinity())), c.sample(Ratio(0)));

  // Sampling exactly on a hard edge gives the earlier of the two stops, here green.
  Gradient hard = make(kGradientLinear, {pos(stop(kRed, 0)), pos(stop(kGreen, 0.5)), pos(stop(kBlue, 0.5)),
                                         pos(stop(kWhite, 1))});
  expect_color_near(hard.sample(Ratio(0.5)), oklab(kGreen));
  // At the very start it is the other way round: with two stops at 0, the later one is returned. A
  // change to the search for the neighbouring stops has to keep both results.
  Gradient two_at_zero = make(kGradientLinear, {pos(stop(kRed, 0)), pos(stop(kGreen, 0)), pos(stop(kBlue, 1))});
  EXPECT_EQ(two_at_zero.sample(Ratio(0)), oklab(kGreen));

  // The list of positions may be empty, which gives an empty array and no error.
  SourceResult<Value> none = call(kGradientSamples, {pos(Value(g))});
  EXPECT_EQ(none.value().as<Array>().size(), 0u);
  SourceResult<Value> two = call(kGradientSamples, {pos(Value(g)), pos(Value(Ratio(0))), pos(Value(Ratio(1)))});
  EXPECT_EQ(two.value().as<Array>().size(), 2u);
  EXPECT_EQ(failure(call(kGradientSample, {pos(Value(g)), pos(Value(int64_t{1}))})).message,
            "expected ratio or angle, found integer");
}

TEST(GradientSample, PaintingSupport) {
  struct Case {
    double deg;
    double aspect;
    double want_deg;
  };
  // The correction divides the sine by the aspect ratio and takes the angle again. For 45° and a
  // ratio of 2 that is atan(1/2), about 26.57°. A ratio of 1 leaves the direction alone, but the
  // result is still brought into the range of a full turn, so −90° comes out as 270°.
  for (const Case& c : std::vector<Case>{{45, 2, std::atan2(std::sin(std::numbers::pi / 4) / 2, std::cos(std::numbers::pi / 4)) * 180 / std::numbers::pi},
                                         {30, 1, 30},
                                         {-90, 1, 270}}) {
    EXPECT_NEAR(Gradient::correct_aspect_ratio(Angle::deg(c.deg), Ratio(c.aspect)).to_deg(), c.want_deg, 1e-9);
  }
  Gradient g = make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue))});
  // Called on an lvalue, with_relative returns a changed gradient and leaves g as it was, with no
  // relative setting.
  Gradient parent = g.with_relative(RelativeTo::Parent);
  EXPECT_EQ(parent.relative(), RelativeTo::Parent);
  EXPECT_FALSE(g.relative());
  // Called on an rvalue, with_relative changes the existing record instead of copying it, which
  // the unchanged address shows. The pointer has to be taken before the move, and g is not used
  // afterwards.
  const LinearGradient* record = g.as_linear();
  Gradient moved = std::move(g).with_relative(RelativeTo::Self_);
  EXPECT_EQ(moved.as_linear(), record);
  EXPECT_EQ(moved.relative(), RelativeTo::Self_);

  Gradient rgb = make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue))});
  // The walk runs between two pairs of offset and colour, here the whole gradient. Its stops are
  // stored in Oklab, so a straight rgb blend between the ends would deviate and needs stops in
  // between.
  auto walk = generate_intermediate_stops_for_rgb_interpolation(rgb, std::pair<double, Color>(0, rgb.stops()[0].first),
                                                                std::pair<double, Color>(1, rgb.stops()[1].first));
  ASSERT_TRUE(walk.is_ok());
  RgbInterpolationStops state = walk.release_value();
  double last = 0;
  size_t count = 0;
  // next() hands out one stop at a time and ends with an empty optional. Offsets must rise
  // strictly and stay between the two ends, which are themselves left out; starting last at 0
  // makes the first pass check the lower end.
  while (auto next = state.next()) {
    EXPECT_GT(next->first, last);
    EXPECT_LT(next->first, 1);
    last = next->first;
    count++;
  }
  // Without this the loop could run zero times and the test would still pass.
  EXPECT_GT(count, 0u);
  // Missing ends give an error, not an empty walk.
  EXPECT_TRUE(generate_intermediate_stops_for_rgb_interpolation(rgb, std::nullopt, std::nullopt).is_err());
}

TEST(GradientValue, AccessorsAndEquality) {
  Gradient g = make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue)), named("relative", Value::str("parent"))});
  // The kind is returned as the constructor function itself, so the check compares the address of
  // its native data.
  EXPECT_EQ(call(kGradientKind, {pos(Value(g))}).value().as<Func>().native_data(), &kGradientLinear);
  EXPECT_EQ(call(kGradientRelative, {pos(Value(g))}).value().as<SharedString>().view(), "parent");
  EXPECT_TRUE(call(kGradientCenter, {pos(Value(g))}).value().is_none());
  Array stops = call(kGradientStops, {pos(Value(g))}).value().as<Array>();
  ASSERT_EQ(stops.size(), 2u);
  // Each returned stop is an array of colour and offset, the same shape that the constructor
  // accepts.
  EXPECT_EQ(stops.as_slice()[1].as<Array>().as_slice()[1].as<Ratio>(), Ratio(1));
  Gradient same = make(kGradientLinear, {pos(Value(kRed)), pos(Value(kBlue)), named("relative", Value::str("parent"))});
  // Equality goes by content: two gradients built separately from the same arguments are equal,
  // and a different relative setting alone makes them unequal.
  EXPECT_TRUE(g == same);
  EXPECT_FALSE(g == g.with_relative(RelativeTo::Self_));
  // rfind with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(g.debug().rfind("LinearGradient { stops: [", 0), 0u);
  EXPECT_NE(g.debug().find("relative: Custom(Parent), anti_alias: true }"), std::string::npos);
}

TEST(GradientRepr, Texts) {
  // Builds a gradient from the first n colours plus the extra arguments and returns its source
  // text. The array holds four colours, so n must not exceed 4. They are given in Oklab, the
  // default space, so the printed components are those written here.
  auto text = [](const NativeFuncData& f, std::vector<test_support::Item> extra, size_t n = 2) {
    std::vector<test_support::Item> items;
    const Color colors[] = {PC::oklab(0.5f, 0, 0), PC::oklab(1, 0, 0), PC::oklab(0, 0, 0), PC::oklab(0.2f, 0, 0)};
    for (size_t i = 0; i < n; i++) items.push_back(pos(Value(colors[i])));
    for (auto& e : extra) items.push_back(std::move(e));
    return Value(make(f, std::move(items))).repr().str();
  };
  // Includes the parenthesis that closes the whole call, so each expected text ends with it.
  const std::string stops = "(oklab(50%, 0, 0), 0%), (oklab(100%, 0, 0), 100%))";
  auto ratios = [](double x, double y) { return Value(Array{Value(Ratio(x)), Value(Ratio(y))}); };
  struct Case {
    std::string got;
    std::string want;
  };
  // Arguments equal to their defaults are left out. For linear gradients a quarter-turn angle
  // prints as a direction, so 90deg becomes dir: ttb, while conic ones print the angle. 405deg is
  // not reduced to 45deg, yet 360deg is treated like 0 and dropped. A focal centre that matches
  // the centre is omitted, also when it merely followed a centre that was moved.
  std::vector<Case> cases = {
      {text(kGradientLinear, {}), "gradient.linear(" + stops},
      {text(kGradientLinear, {named("dir", into_value(Dir(Dir::TTB)))}), "gradient.linear(dir: ttb, " + stops},
      {text(kGradientLinear, {named("dir", into_value(Dir(Dir::RTL)))}), "gradient.linear(dir: rtl, " + stops},
      {text(kGradientLinear, {named("dir", into_value(Dir(Dir::BTT)))}), "gradient.linear(dir: btt, " + stops},
      {text(kGradientLinear, {named("angle", Value(Angle::deg(90)))}), "gradient.linear(dir: ttb, " + stops},
      {text(kGradientLinear, {named("angle", Value(Angle::deg(45)))}), "gradient.linear(angle: 45deg, " + stops},
      {text(kGradientLinear, {named("angle", Value(Angle::deg(405)))}), "gradient.linear(angle: 405deg, " + stops},
      {text(kGradientLinear, {named("angle", Value(Angle::deg(360)))}), "gradient.linear(" + stops},
      {text(kGradientLinear, {named("relative", Value::str("parent"))}), "gradient.linear(relative: \"parent\", " + stops},
      {text(kGradientConic, {named("angle", Value(Angle::deg(90)))}), "gradient.conic(angle: 90deg, " + stops},
      {text(kGradientRadial, {named("focal-center", ratios(0.5, 0.5))}), "gradient.radial(" + stops},
      {text(kGradientRadial, {named("focal-radius", Value(Ratio(0.1)))}), "gradient.radial(focal-radius: 10%, " + stops},
      {text(kGradientRadial, {named("center", ratios(0.2, 0.5))}),
       "gradient.radial(center: (20%, 50%), " + stops},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_NE(text(kGradientLinear, {}, 3).find(", 50%)"), std::string::npos);
  // Four even stops put the inner ones at 1/3 and 2/3, which shows that percentages are rounded to
  // two decimals and not cut off: 66.666…% prints as 66.67%.
  std::string four = text(kGradientLinear, {}, 4);
  EXPECT_NE(four.find("33.33%"), std::string::npos);
  EXPECT_NE(four.find("66.67%"), std::string::npos);
}

}  // namespace gradient_test
}  // namespace runel
