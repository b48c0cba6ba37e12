// The colour constructors, methods, casts and the colour type's scope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/visualize/color.gen.h"
#include "runel/library/visualize/color_natives.h"

#include "native_call.h"

namespace runel {
namespace color_natives_test {

using test_support::call;
using test_support::item_span;
using test_support::kCall;
using test_support::named;
using test_support::pos;

// Takes a fraction, not a percentage: 0.5 stands for 50% and 1.01 for 101%.
Value ratio(double r) { return Value(Ratio(r)); }
Value deg(double d) { return Value(Angle::deg(d)); }
// Colour spaces are passed to the natives as their constructor functions, so this also builds the
// values for the `space` argument.
Value func_value(const NativeFuncData& data) { return Value(Func::native(data)); }

// Each row calls a constructor with raw arguments and compares the result with a colour built
// directly through `ProcessColor`.
TEST(ColorNatives, Constructors) {
  struct Case {
    const char* name;
    const NativeFuncData* func;
    std::vector<test_support::Item> items;
    Color expected;
  };
  const Color red = ProcessColor::rgb(1, 0, 0);
  // Integers are scaled by 255, so an alpha of 51 becomes 0.2, and the hex alpha 80 is 128/255. A
  // hex string or an existing colour replaces the whole component list; the string does so even
  // when it follows an integer. In oklab a chroma ratio is relative to 0.4, so 100% gives 0.4,
  // while a plain number such as 0.2 is taken as it is. Rows that leave out alpha, or give it in
  // full, expect the same opaque colour.
  const std::vector<Case> cases = {
      {"rgb integers", &kColorRgb, {pos(Value(255)), pos(Value(0)), pos(Value(0))}, red},
      {"rgb ratios", &kColorRgb, {pos(ratio(1)), pos(ratio(0)), pos(ratio(0))}, red},
      {"rgb alpha", &kColorRgb, {pos(Value(255)), pos(Value(0)), pos(Value(0)), pos(Value(51))},
       ProcessColor::rgb(1, 0, 0, 0.2f)},
      {"rgb short hex", &kColorRgb, {pos(Value::str("#f00"))}, red},
      {"rgb long hex", &kColorRgb, {pos(Value::str("ff0000"))}, red},
      {"rgb hex alpha", &kColorRgb, {pos(Value::str("#ff000080"))}, ProcessColor::rgb(1, 0, 0, 128.0f / 255.0f)},
      {"rgb hex beside components", &kColorRgb, {pos(Value(0)), pos(Value::str("#f00"))}, red},
      {"rgb of luma", &kColorRgb, {pos(Value(Color(ProcessColor::luma(1))))}, ProcessColor::luma(1).to_rgb()},
      {"luma", &kColorLuma, {pos(ratio(0.5)), pos(ratio(1))}, ProcessColor::luma(0.5f)},
      {"luma integer", &kColorLuma, {pos(Value(51))}, ProcessColor::luma(0.2f)},
      {"luma of rgb", &kColorLuma, {pos(Value(red))}, ProcessColor::rgb(1, 0, 0).to_luma()},
      {"oklab ratio chroma", &kColorOklab, {pos(ratio(0.5)), pos(ratio(1)), pos(Value(0))},
       ProcessColor::oklab(0.5f, 0.4f, 0)},
      {"oklab number chroma", &kColorOklab, {pos(ratio(0.5)), pos(Value(0.2)), pos(Value(-0.1))},
       ProcessColor::oklab(0.5f, 0.2f, -0.1f)},
      {"oklch", &kColorOklch, {pos(ratio(0.5)), pos(Value(0.1)), pos(deg(90)), pos(ratio(0.5))},
       ProcessColor::oklch(0.5f, 0.1f, 90, 0.5f)},
      {"linear rgb", &kColorLinearRgb, {pos(Value(255)), pos(ratio(0)), pos(Value(0))},
       ProcessColor::linear_rgb(1, 0, 0)},
      {"hsl", &kColorHsl, {pos(deg(30)), pos(ratio(1)), pos(ratio(0.5))}, ProcessColor::hsl(30, 1, 0.5f)},
      {"hsl of rgb", &kColorHsl, {pos(Value(red))}, ProcessColor::rgb(1, 0, 0).to_hsl()},
      {"hsv", &kColorHsv, {pos(deg(120)), pos(ratio(1)), pos(ratio(1)), pos(Value(255))},
       ProcessColor::hsv(120, 1, 1)},
      {"cmyk", &kColorCmyk, {pos(ratio(0.1)), pos(ratio(0.2)), pos(ratio(0.3)), pos(ratio(0.4))},
       ProcessColor::cmyk(0.1f, 0.2f, 0.3f, 0.4f)},
      {"cmyk of rgb", &kColorCmyk, {pos(Value(red))}, ProcessColor::rgb(1, 0, 0).to_cmyk()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = call(*c.func, c.items);
    // Has to be fatal, since `value()` is read next. On failure the first diagnostic is printed,
    // and the remaining rows do not run.
    ASSERT_TRUE(result.is_ok()) << result.error()[0].message.view();
    EXPECT_EQ(result.value(), Value(c.expected));
  }
}

// A spot colour has no RGB channels of its own, so the expected value goes through `to_process()`
// first. With a tint of 0.5 the result depends on the tint as well as on the red fallback.
TEST(ColorNatives, SpotColourIsConvertedThroughItsProcessForm) {
  SpotColor spot(SpotColorant{SpotColorantName::custom(SharedString("ink")), ProcessColor::rgb(1, 0, 0)}, 0.5);
  Color color(spot);
  EXPECT_EQ(call(kColorRgb, {pos(Value(color))}).value(), Value(Color(color.to_process().to_rgb())));
}

// Checks both the text and the place of each error. A bad value is reported at its own item, and a
// missing argument at the whole call, as there is no item to point at.
TEST(ColorNatives, Errors) {
  struct Case {
    const char* name;
    const NativeFuncData* func;
    std::vector<test_support::Item> items;
    std::string message;
    Span span;
  };
  const Value red = Value(Color(ProcessColor::rgb(1, 0, 0)));
  // The two lists differ in their last choice: negating also accepts a spot colorant as the space,
  // whereas rotating takes process spaces only.
  const std::string space_expected =
      "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, `color.hsv`, or spot colorant";
  const std::string process_expected =
      "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, or `color.hsv`";
  // A function that is no colour constructor. Being static, the data outlives the values made from
  // it.
  static const NativeFuncData other = test_support::bare_native("abs");
  // Item spans count positional and named arguments together, so `space` after one positional
  // argument is item 1 and after two is item 2. A value of the wrong type adds ", found integer"
  // to the expected list, but an unrelated function has an acceptable type and gets the list
  // alone. Rotating in `rgb` passes the cast and fails only in the operation, hence the call's
  // span. Alpha for luma must be a ratio, although `rgb` takes an integer there.
  const std::vector<Case> cases = {
      {"rgb 256", &kColorRgb, {pos(Value(256)), pos(Value(0)), pos(Value(0))}, "number must be between 0 and 255",
       item_span(0)},
      {"rgb -1", &kColorRgb, {pos(Value(0)), pos(Value(-1)), pos(Value(0))}, "number must be between 0 and 255",
       item_span(1)},
      {"rgb 101%", &kColorRgb, {pos(ratio(1.01)), pos(Value(0)), pos(Value(0))}, "ratio must be between 0% and 100%",
       item_span(0)},
      {"rgb two components", &kColorRgb, {pos(Value(1)), pos(Value(2))}, "missing argument: blue component", kCall},
      {"rgb nothing", &kColorRgb, {}, "missing argument: red component", kCall},
      {"rgb float", &kColorRgb, {pos(Value(0.5)), pos(Value(0)), pos(Value(0))}, "expected integer or ratio, found float",
       item_span(0)},
      {"rgb hex length", &kColorRgb, {pos(Value::str("#ff"))}, "color string has wrong length", item_span(0)},
      {"rgb hex letters", &kColorRgb, {pos(Value(0)), pos(Value::str("#ffg"))},
       "color string contains non-hexadecimal letters", item_span(1)},
      {"luma integer alpha", &kColorLuma, {pos(Value(128)), pos(Value(255))}, "expected ratio, found integer",
       item_span(1)},
      {"luma nothing", &kColorLuma, {}, "missing argument: gray component", kCall},
      {"cmyk three", &kColorCmyk, {pos(ratio(0)), pos(ratio(0)), pos(ratio(0))},
       "missing argument: key/black component", kCall},
      {"cmyk integers", &kColorCmyk, {pos(Value(1)), pos(Value(2)), pos(Value(3)), pos(Value(4))},
       "expected ratio, found integer", item_span(0)},
      {"oklab missing b", &kColorOklab, {pos(ratio(0.5)), pos(Value(0.1))}, "missing argument: B component", kCall},
      {"oklch missing hue", &kColorOklch, {pos(ratio(0.5)), pos(Value(0.1))}, "missing argument: hue component",
       kCall},
      {"hsl missing lightness", &kColorHsl, {pos(deg(0)), pos(ratio(1))}, "missing argument: lightness component",
       kCall},
      {"hsv missing value", &kColorHsv, {pos(deg(0)), pos(ratio(1))}, "missing argument: value component", kCall},
      {"negate integer space", &kColorNegate, {pos(red), named("space", Value(1))}, space_expected + ", found integer",
       item_span(1)},
      {"negate other function", &kColorNegate, {pos(red), named("space", func_value(other))}, space_expected,
       item_span(1)},
      {"rotate rgb", &kColorRotate, {pos(red), pos(deg(90)), named("space", func_value(kColorRgb))},
       "this color space does not support hue rotation", kCall},
      {"rotate integer space", &kColorRotate, {pos(red), pos(deg(90)), named("space", Value(1))},
       process_expected + ", found integer", item_span(2)},
      {"mix three-item pair", &kColorMix, {pos(Value(Array{red, Value(1), Value(2)}))},
       "expected a color or color-weight pair", item_span(0)},
      {"lighten surplus", &kColorLighten, {pos(red), pos(ratio(0.5)), pos(Value(1))}, "unexpected argument",
       item_span(2)},
      {"lighten no factor", &kColorLighten, {pos(red)}, "missing argument: factor", kCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::expect_one_error(call(*c.func, c.items), c.message, c.span);
  }
}

// With alpha left out, RGB shrinks from 4 components to 3, while CMYK still has its 4 ink values.
TEST(ColorNatives, Components) {
  const Value rgb = Value(Color(ProcessColor::rgb(1, 0, 0)));
  const Value cmyk = Value(Color(ProcessColor::cmyk(0.1f, 0.2f, 0.3f, 0.4f)));
  EXPECT_EQ(call(kColorComponents, {pos(rgb)}).value().as<Array>().size(), 4u);
  EXPECT_EQ(call(kColorComponents, {pos(rgb), named("alpha", Value(false))}).value().as<Array>().size(), 3u);
  EXPECT_EQ(call(kColorComponents, {pos(cmyk), named("alpha", Value(false))}).value().as<Array>().size(), 4u);
  // A spot colour yields just its tint, here 25%, with none of the fallback's channels.
  SpotColor spot(SpotColorant{SpotColorantName::all(), ProcessColor::rgb(1, 0, 0)}, 0.25);
  EXPECT_EQ(call(kColorComponents, {pos(Value(Color(spot)))}).value(), Value(Array{ratio(0.25)}));
}

// Expected values come from calling the same operation on `Color` directly, so this checks how
// arguments and defaults reach the operation, not the colour arithmetic itself.
TEST(ColorNatives, Methods) {
  // The four components all differ and alpha is below 1, so that a swapped or lost channel can
  // show in the results.
  const Color c = ProcessColor::rgb(0.2f, 0.4f, 0.6f, 0.8f);
  const Value self = Value(c);
  // The space comes back as the constructor function itself, which can be handed on as a `space`
  // argument.
  EXPECT_EQ(call(kColorSpace, {pos(self)}).value(), func_value(kColorRgb));
  EXPECT_EQ(call(kColorSpace, {pos(Value(Color(ProcessColor::luma(0.5f))))}).value(), func_value(kColorLuma));
  EXPECT_EQ(call(kColorToHex, {pos(self)}).value(), Value(c.to_process().to_hex()));
  EXPECT_EQ(call(kColorLighten, {pos(self), pos(ratio(0.5))}).value(), Value(c.lighten(0.5)));
  EXPECT_EQ(call(kColorDarken, {pos(self), pos(ratio(0.5))}).value(), Value(c.darken(0.5)));
  EXPECT_EQ(call(kColorSaturate, {pos(self), pos(ratio(0.5))}).value(), Value(c.saturate(0.5).value()));
  EXPECT_EQ(call(kColorDesaturate, {pos(self), pos(ratio(0.5))}).value(), Value(c.desaturate(0.5).value()));
  // Without a `space` argument the operation receives no space at all and makes its own choice;
  // the next check names one explicitly.
  EXPECT_EQ(call(kColorNegate, {pos(self)}).value(), Value(c.negate(std::nullopt).value()));
  EXPECT_EQ(call(kColorNegate, {pos(self), named("space", func_value(kColorRgb))}).value(),
            Value(c.negate(ColorSpace(ProcessColorSpace::Srgb)).value()));
  // The default space for rotation is Oklch. The native takes an angle and the colour method takes
  // radians, so 90 degrees arrives as about 1.571.
  EXPECT_EQ(call(kColorRotate, {pos(self), pos(deg(90))}).value(),
            Value(c.rotate(Angle::deg(90).to_rad(), ProcessColorSpace::Oklch).value()));
  EXPECT_EQ(call(kColorRotate, {pos(self), pos(deg(90)), named("space", func_value(kColorHsl))}).value(),
            Value(c.rotate(Angle::deg(90).to_rad(), ProcessColorSpace::Hsl).value()));
  EXPECT_EQ(call(kColorOpacify, {pos(self), pos(ratio(0.5))}).value(), Value(c.opacify(0.5).value()));
  EXPECT_EQ(call(kColorTransparentize, {pos(self), pos(ratio(0.5))}).value(), Value(c.transparentize(0.5).value()));
}

TEST(ColorNatives, Mix) {
  const Color a = ProcessColor::rgb(1, 0, 0);
  const Color b = ProcessColor::rgb(0, 0, 1);
  // A bare colour counts with weight 1 and a pair carries its own, so the call below mixes red and
  // blue at 1 to 3.
  std::vector<WeightedColor> weighted = {{a, 1}, {b, 3}};
  EXPECT_EQ(call(kColorMix, {pos(Value(a)), pos(Value(Array{Value(b), Value(3)})), named("space", func_value(kColorRgb))})
                .value(),
            Value(Color::mix(weighted, ColorSpace(ProcessColorSpace::Srgb)).value()));
  // Two bare colours weigh the same, and the missing `space` must arrive as no space rather than
  // as a fixed one.
  std::vector<WeightedColor> even = {{a, 1}, {b, 1}};
  EXPECT_EQ(call(kColorMix, {pos(Value(a)), pos(Value(b))}).value(), Value(Color::mix(even, std::nullopt).value()));
}

TEST(ColorNatives, SpotColorants) {
  const ProcessColor fallback = ProcessColor::cmyk(0, 1, 0, 0);
  struct Case {
    const char* name;
    Value given;
    SpotColorantName expected;
  };
  // The string "all" and the none value select special names; another string, such as "magenta",
  // becomes a custom name even where it matches a process ink.
  const std::vector<Case> cases = {
      {"custom", Value::str("magenta"), SpotColorantName::custom(SharedString("magenta"))},
      {"all plates", Value::str("all"), SpotColorantName::all()},
      {"no name", Value::none(), SpotColorantName::none()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = call(kSpotColorantConstruct, {pos(c.given), pos(Value(Color(fallback)))});
    ASSERT_TRUE(made.is_ok()) << made.error()[0].message.view();
    EXPECT_EQ(made.value().ty(), Type(types::spot));
    // Reading the colorant back out of the value must give the same name and the same fallback,
    // since equality is checked on both together.
    EXPECT_EQ(FromValue<SpotColorant>::from_value(made.value()).value(), (SpotColorant{c.expected, fallback}));
  }
  const SpotColorant colorant{SpotColorantName::custom(SharedString("ink")), fallback};
  const Value colorant_value = IntoValue<SpotColorant>::into_value(colorant);
  const Color tinted = colorant.tint(0.5).value();
  EXPECT_EQ(call(kSpotColorantTint, {pos(colorant_value), pos(ratio(0.5))}).value(), Value(tinted));
  // For a tinted colour the space is the colorant, not a function, and the following checks use
  // that value as a `space` argument and cast it back to a `ColorSpace`.
  EXPECT_EQ(call(kColorSpace, {pos(Value(tinted))}).value(), colorant_value);
  EXPECT_EQ(call(kColorNegate, {pos(Value(tinted)), named("space", colorant_value)}).value(),
            Value(tinted.negate(ColorSpace(colorant)).value()));
  EXPECT_EQ(FromValue<ColorSpace>::from_value(colorant_value).value(), ColorSpace(colorant));

  // The fallback has to be a process colour, so a tint of another colorant is refused at the
  // second item.
  auto spot_fallback = call(kSpotColorantConstruct, {pos(Value::str("ink")), pos(Value(tinted))});
  ASSERT_TRUE(spot_fallback.is_err());
  EXPECT_EQ(spot_fallback.error()[0].message, "spot color found where process color is required");
  EXPECT_EQ(spot_fallback.error()[0].span, DiagSpan::from(item_span(1)));
  // The same colorant value that negating accepted is refused here. It is not a function, so the
  // message ends with what was found.
  auto rotate_spot = call(kColorRotate, {pos(Value(tinted)), pos(deg(10)), named("space", colorant_value)});
  ASSERT_TRUE(rotate_spot.is_err());
  EXPECT_EQ(rotate_spot.error()[0].message,
            "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, or `color.hsv`, "
            "found spot colorant");
}

TEST(ColorNatives, SpaceCastsRoundTrip) {
  // Walks the enumerators by number up to and including `Cmyk`. A space numbered after it would
  // not be covered, so the bound must follow the last enumerator.
  for (uint8_t i = 0; i <= static_cast<uint8_t>(ProcessColorSpace::Cmyk); i++) {
    auto space = static_cast<ProcessColorSpace>(i);
    Value value = IntoValue<ColorSpace>::into_value(ColorSpace(space));
    EXPECT_EQ(FromValue<ColorSpace>::from_value(value).value(), ColorSpace(space));
    // A process space must be readable from the same value in both forms, as a general colour
    // space and as a process space.
    EXPECT_EQ(FromValue<ProcessColorSpace>::from_value(value).value(), space);
  }
}

// The order of the scope is part of what is checked: named colours first, then `map`, the
// constructors, the methods and finally `spot`. Adding or moving an entry means changing this list
// too.
TEST(ColorNatives, ScopeOrder) {
  Scope scope = type_scope_color();
  std::vector<std::string> names;
  for (const auto& entry : scope) names.emplace_back(entry.first.view());
  const std::vector<std::string> expected = {
      "black", "gray", "white", "silver", "navy", "blue", "aqua", "teal", "eastern", "purple", "fuchsia",
      "maroon", "red", "orange", "yellow", "olive", "green", "lime", "map", "luma", "oklab", "oklch", "linear-rgb",
      "rgb", "cmyk", "hsl", "hsv", "components", "space", "to-hex", "lighten", "darken", "saturate",
      "desaturate", "negate", "rotate", "mix", "transparentize", "opacify", "spot"};
  EXPECT_EQ(names, expected);
  // Gray is a luma colour at 170/255, about 0.667, so an RGB colour of the same shade is not what
  // is expected here.
  EXPECT_EQ(scope.get("gray")->value(), Value(Color(ProcessColor::luma(170.0f / 255.0f))));
  EXPECT_EQ(scope.get("eastern")->value(),
            Value(Color(ProcessColor::rgb(0x23 / 255.0f, 0x9d / 255.0f, 0xad / 255.0f))));
  EXPECT_EQ(scope.get("rgb")->value(), func_value(kColorRgb));
}

}  // namespace color_natives_test
}  // namespace runel
