// The language functions of the colour type and the casts they read their arguments with.
#include "runel/library/visualize/color_natives.h"

#include <cstdint>
#include <string>
#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/gen/visualize/color.gen.h"
#include "visualize/color_map.h"

namespace runel {

namespace {

// Ends in the spot colorant, which the process-only list below leaves out. `process_space` uses
// either list as a whole message or as the front of a longer one, so neither ends in punctuation.
constexpr std::string_view kSpaceExpected =
    "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, `color.hsv`, or spot colorant";
constexpr std::string_view kProcessSpaceExpected =
    "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, or `color.hsv`";

HintedString plain(std::string_view message) { return HintedString(SharedString(message)); }

// Accepts 0% and 100% themselves. NaN fails, since both comparisons are false for it. The error is
// a bare message, which the casts wrap in a HintedString.
MessageResult<double> ratio_fraction(Ratio ratio) {
  double r = ratio.get();
  if (r >= 0 && r <= 1) return r;
  return Err(SharedString("ratio must be between 0% and 100%"));
}

// The constructor records in the order of the process spaces.
const NativeFuncData* space_record(ProcessColorSpace space) {
  // An entry's position is the numeric value of its enumerator, so a new order in
  // ProcessColorSpace needs the same order here. A shifted entry would make `space_of_func` take
  // one constructor for another space.
  static const NativeFuncData* const records[] = {&kColorOklab,     &kColorOklch, &kColorRgb, &kColorLuma,
                                                  &kColorLinearRgb, &kColorHsl,   &kColorHsv, &kColorCmyk};
  return records[static_cast<size_t>(space)];
}

// Recognises a constructor by the address of its native record, not by its name. A function
// without native data, or a native one that is no colour constructor, gives nullopt.
std::optional<ProcessColorSpace> space_of_func(const Func& func) {
  const NativeFuncData* data = func.native_data();
  if (!data) return std::nullopt;
  // Cmyk has to stay the last enumerator: the loop stops there, and a space placed after it would
  // not be found.
  for (uint8_t i = 0; i <= static_cast<uint8_t>(ProcessColorSpace::Cmyk); i++) {
    auto space = static_cast<ProcessColorSpace>(i);
    if (space_record(space) == data) return space;
  }
  return std::nullopt;
}

// Two failures read differently: a function that is no constructor gets the bare list, while a
// value of another type gets the list followed by the type that was found.
HintedResult<ProcessColorSpace> process_space(const Value& v, std::string_view expected) {
  if (const Func* func = v.try_as<Func>()) {
    if (std::optional<ProcessColorSpace> space = space_of_func(*func)) return *space;
    return Err(plain(expected));
  }
  return Err(HintedString(SharedString(std::string(expected) + ", found " + std::string(v.ty().long_name()))));
}

// A colorant travels inside a dynamic value, so both the kind of the value and the type it holds
// have to match; otherwise the result is null. The pointer is borrowed from `v`, so callers copy
// the colorant while `v` is alive.
const SpotColorant* colorant_of(const Value& v) {
  const DynValue* dyn = v.try_as<DynValue>();
  return dyn ? dyn->downcast<SpotColorant>() : nullptr;
}

}  // namespace

std::string SpotColorant::debug() const { return std::string(repr().view()); }
Type SpotColorant::native_type() { return Type(types::spot); }

CastInfo Reflect<ProcessColor>::input() { return CastInfo::type(types::color); }

HintedResult<ProcessColor> FromValue<ProcessColor>::from_value(Value v) {
  if (const Color* color = v.try_as<Color>()) {
    // A spot colour has the right type but is not replaced by its fallback here, so it gets a
    // message of its own instead of a type error.
    if (const ProcessColor* process = color->process()) return *process;
    return Err(plain("spot color found where process color is required"));
  }
  return Err(Reflect<ProcessColor>::input().error(v));
}

CastInfo Reflect<SpotColorant>::input() { return CastInfo::type(types::spot); }
bool Reflect<SpotColorant>::castable(const Value& v) { return colorant_of(v) != nullptr; }

HintedResult<SpotColorant> FromValue<SpotColorant>::from_value(Value v) {
  if (const SpotColorant* colorant = colorant_of(v)) return *colorant;
  return Err(Reflect<SpotColorant>::input().error(v));
}

Value IntoValue<SpotColorant>::into_value(SpotColorant colorant) {
  return Value(DynValue::make(std::move(colorant)));
}

CastInfo Reflect<SpotColorantName>::input() {
  return CastInfo::value(Value::str("all"), "Use all available color plates instead of only a specific colorant.") +
         CastInfo::type(types::str);
}

HintedResult<SpotColorantName> FromValue<SpotColorantName>::from_value(Value v) {
  // Checked first so that a value of another type is reported against the input of this cast,
  // which lists `all` beside strings.
  if (!Reflect<Str>::castable(v)) return Err(Reflect<SpotColorantName>::input().error(v));
  Str name = RUNEL_TRY(FromValue<Str>::from_value(std::move(v)));
  // Only the exact text `all` is special; `All` or `none` become custom names. The unnamed state
  // does not come from a string but from a missing argument in `color_value::spot`.
  if (name.view() == "all") return SpotColorantName::all();
  return SpotColorantName::custom(std::move(name));
}

CastInfo Reflect<Component>::input() { return CastInfo::type(types::int_) + CastInfo::type(types::ratio); }

HintedResult<Component> FromValue<Component>::from_value(Value v) {
  if (const int64_t* i = v.try_as<int64_t>()) {
    // Integers use a scale of 255 with both ends allowed: 51 becomes 51 / 255 = 0.2 and 255
    // becomes 1.
    if (*i < 0 || *i > 255) return Err(plain("number must be between 0 and 255"));
    return Component{static_cast<double>(*i) / 255.0};
  }
  if (const Ratio* r = v.try_as<Ratio>()) {
    // A ratio is already a fraction, so 20% gives the same component as the integer 51. A float
    // matches neither branch and ends in the type error.
    MessageResult<double> fraction = ratio_fraction(*r);
    if (fraction.is_err()) return Err(HintedString(fraction.release_error()));
    return Component{fraction.release_value()};
  }
  return Err(Reflect<Component>::input().error(v));
}

CastInfo Reflect<RatioComponent>::input() { return CastInfo::type(types::ratio); }

// Unlike `Component`, this refuses integers: 100% gives 1, but 255 is an error.
HintedResult<RatioComponent> FromValue<RatioComponent>::from_value(Value v) {
  if (const Ratio* r = v.try_as<Ratio>()) {
    MessageResult<double> fraction = ratio_fraction(*r);
    if (fraction.is_err()) return Err(HintedString(fraction.release_error()));
    return RatioComponent{fraction.release_value()};
  }
  return Err(Reflect<RatioComponent>::input().error(v));
}

CastInfo Reflect<ChromaComponent>::input() { return CastInfo::type(types::float_) + CastInfo::type(types::ratio); }

// Numbers are taken as they are, without a range check, so the A and B axes of Oklab can be
// negative.
HintedResult<ChromaComponent> FromValue<ChromaComponent>::from_value(Value v) {
  if (const int64_t* i = v.try_as<int64_t>()) return ChromaComponent{static_cast<double>(*i)};
  if (const double* f = v.try_as<double>()) return ChromaComponent{*f};
  // A ratio is measured against 0.4 as its 100%: 50% gives 0.2 and -25% gives -0.1.
  if (const Ratio* r = v.try_as<Ratio>()) return ChromaComponent{r->get() * 0.4};
  return Err(Reflect<ChromaComponent>::input().error(v));
}

CastInfo Reflect<ColorSpace>::input() { return CastInfo::type(types::function) + CastInfo::type(types::spot); }

HintedResult<ColorSpace> FromValue<ColorSpace>::from_value(Value v) {
  // The colorant has to be tried first, since `process_space` turns every value that is not a
  // function into an error.
  if (const SpotColorant* colorant = colorant_of(v)) return ColorSpace(*colorant);
  ProcessColorSpace space = RUNEL_TRY(process_space(v, kSpaceExpected));
  return ColorSpace(space);
}

Value IntoValue<ColorSpace>::into_value(ColorSpace space) {
  if (const ProcessColorSpace* process = space.process()) return IntoValue<ProcessColorSpace>::into_value(*process);
  return IntoValue<SpotColorant>::into_value(*space.spot());
}

CastInfo Reflect<ProcessColorSpace>::input() { return CastInfo::type(types::function); }

HintedResult<ProcessColorSpace> FromValue<ProcessColorSpace>::from_value(Value v) {
  return process_space(v, kProcessSpaceExpected);
}

// A process space appears in the language as its constructor function. `space_of_func` searches
// for the same record, which is how such a value is read back as a space.
Value IntoValue<ProcessColorSpace>::into_value(ProcessColorSpace space) {
  return Value(Func::native(*space_record(space)));
}

CastInfo Reflect<AutoColorSpace>::input() { return CastInfo::type(types::auto_) + Reflect<ColorSpace>::input(); }

HintedResult<AutoColorSpace> FromValue<AutoColorSpace>::from_value(Value v) {
  // `auto` becomes an empty optional and has to be caught before the ColorSpace cast, which would
  // reject it. `Color::negate` and `Color::mix` choose the space when they find it empty.
  if (v.kind() == ValueKind::Auto) return AutoColorSpace{};
  ColorSpace space = RUNEL_TRY(FromValue<ColorSpace>::from_value(std::move(v)));
  return AutoColorSpace{std::move(space)};
}

Value IntoValue<AutoColorSpace>::into_value(AutoColorSpace space) {
  if (!space.space) return Value::auto_();
  return IntoValue<ColorSpace>::into_value(std::move(*space.space));
}

CastInfo Reflect<WeightedColor>::input() { return CastInfo::type(types::color) + CastInfo::type(types::array); }

// A bare colour weighs 1; a pair of a colour and 30% weighs 0.3, and one with the integer 2 weighs
// 2. Weights need not add up to 1, because `Color::mix_weighted` divides by their sum and checks
// only that this sum is positive.
HintedResult<WeightedColor> FromValue<WeightedColor>::from_value(Value v) {
  if (v.kind() == ValueKind::Color) return WeightedColor{std::move(v).take<Color>(), 1.0};
  if (const Array* array = v.try_as<Array>()) {
    // Tested before the elements are read, so that `at(0)` and `at(1)` exist below. An empty array
    // and one with three items get the same message.
    if (array->size() != 2) return Err(plain("expected a color or color-weight pair"));
    Color color = RUNEL_TRY(FromValue<Color>::from_value(*array->at(0)));
    const Value& weight = *array->at(1);
    if (const Ratio* r = weight.try_as<Ratio>()) return WeightedColor{std::move(color), r->get()};
    // The kind is checked by hand so that a wrong weight is reported as needing a float or a
    // ratio. The cast to double below is reached by integers and floats only.
    if (weight.kind() != ValueKind::Int && weight.kind() != ValueKind::Float) {
      return Err((CastInfo::type(types::float_) + CastInfo::type(types::ratio)).error(weight));
    }
    double w = RUNEL_TRY(FromValue<double>::from_value(weight));
    return WeightedColor{std::move(color), w};
  }
  return Err(Reflect<WeightedColor>::input().error(v));
}

namespace color_value {

namespace {

// Splits the number into three bytes, red highest, and scales each to the range 0 to 1: 0x0074d9
// gives 0, 116 / 255 and 217 / 255, about 0, 0.455 and 0.851. It must stay constexpr for the table
// of constants.
constexpr ProcessColor hex_rgb(uint32_t rgb) {
  return ProcessColor::rgb(static_cast<float>((rgb >> 16) & 0xff) / 255.0f,
                           static_cast<float>((rgb >> 8) & 0xff) / 255.0f, static_cast<float>(rgb & 0xff) / 255.0f);
}

constexpr ProcessColor luma8(uint32_t l) { return ProcessColor::luma(static_cast<float>(l) / 255.0f); }

// A colour among the positional arguments, in its process form.
SourceResult<std::optional<ProcessColor>> find_color(Args& args) {
  // An empty result tells the constructor to read components instead. A spot colour is accepted
  // too, because `to_process` replaces it with its fallback, lightened according to the tint.
  std::optional<Color> found = RUNEL_TRY(args.find_positional<Color>());
  if (!found) return std::optional<ProcessColor>();
  return std::optional<ProcessColor>(found->to_process());
}

template <class T>
SourceResult<T> take_required(Args& args, std::string_view what) {
  return args.expect_positional<T>(what);
}

// Reads an optional alpha, which is 1 when left out. T sets the notation: `RatioComponent` admits
// only ratios, `Component` also integers from 0 to 255.
template <class T>
SourceResult<double> take_or_one(Args& args) {
  std::optional<T> found = RUNEL_TRY(args.take_positional<T>());
  return found ? found->value : 1.0;
}

float f32(double v) { return static_cast<float>(v); }

}  // namespace

// Shows the pattern of the constructors: a colour among the arguments is converted and returned,
// otherwise the components are read in order. The search has to come first, or the colour would
// meet the component cast and be rejected.
SourceResult<Color> luma(Args& args) {
  if (std::optional<ProcessColor> color = RUNEL_TRY(find_color(args))) return Color(color->to_luma());
  Component lightness = RUNEL_TRY(take_required<Component>(args, "gray component"));
  double alpha = RUNEL_TRY(take_or_one<RatioComponent>(args));
  return Color(ProcessColor::luma(f32(lightness.value), f32(alpha)));
}

SourceResult<Color> oklab(Args& args) {
  if (std::optional<ProcessColor> color = RUNEL_TRY(find_color(args))) return Color(color->to_oklab());
  RatioComponent lightness = RUNEL_TRY(take_required<RatioComponent>(args, "lightness component"));
  ChromaComponent a = RUNEL_TRY(take_required<ChromaComponent>(args, "A component"));
  ChromaComponent b = RUNEL_TRY(take_required<ChromaComponent>(args, "B component"));
  double alpha = RUNEL_TRY(take_or_one<RatioComponent>(args));
  return Color(ProcessColor::oklab(f32(lightness.value), f32(a.value), f32(b.value), f32(alpha)));
}

SourceResult<Color> oklch(Args& args) {
  if (std::optional<ProcessColor> color = RUNEL_TRY(find_color(args))) return Color(color->to_oklch());
  RatioComponent lightness = RUNEL_TRY(take_required<RatioComponent>(args, "lightness component"));
  ChromaComponent chroma = RUNEL_TRY(take_required<ChromaComponent>(args, "chroma component"));
  Angle hue = RUNEL_TRY(take_required<Angle>(args, "hue component"));
  double alpha = RUNEL_TRY(take_or_one<RatioComponent>(args));
  // The hue goes on in degrees, the unit in which `Color::rotate` and the negation work. It is not
  // wrapped here, so 400 degrees are passed on as 400.
  return Color(ProcessColor::oklch(f32(lightness.value), f32(chroma.value), f32(hue.to_deg()), f32(alpha)));
}

SourceResult<Color> linear_rgb(Args& args) {
  if (std::optional<ProcessColor> color = RUNEL_TRY(find_color(args))) return Color(color->to_linear_rgb());
  Component red = RUNEL_TRY(take_required<Component>(args, "red component"));
  Component green = RUNEL_TRY(take_required<Component>(args, "green component"));
  Component blue = RUNEL_TRY(take_required<Component>(args, "blue component"));
  // Alpha shares the notation of the channels, so 51 means 0.2 here, whereas `oklab`, `oklch` and
  // `luma` take only a ratio.
  double alpha = RUNEL_TRY(take_or_one<Component>(args));
  return Color(ProcessColor::linear_rgb(f32(red.value), f32(green.value), f32(blue.value), f32(alpha)));
}

SourceResult<Color> rgb(Args& args) {
  // A string is always read as hexadecimal, whatever else is given.
  if (std::optional<Spanned<Str>> hex = RUNEL_TRY(args.find_positional<Spanned<Str>>())) {
    MessageResult<ProcessColor> parsed = ProcessColor::from_str(hex->v.view());
    // The string was read together with its span so that a parse error points at the argument
    // itself.
    if (parsed.is_err()) return Err(HintedString(parsed.release_error()).into_diagnostics(hex->span));
    return Color(parsed.release_value());
  }
  if (std::optional<ProcessColor> color = RUNEL_TRY(find_color(args))) return Color(color->to_rgb());
  Component red = RUNEL_TRY(take_required<Component>(args, "red component"));
  Component green = RUNEL_TRY(take_required<Component>(args, "green component"));
  Component blue = RUNEL_TRY(take_required<Component>(args, "blue component"));
  double alpha = RUNEL_TRY(take_or_one<Component>(args));
  return Color(ProcessColor::rgb(f32(red.value), f32(green.value), f32(blue.value), f32(alpha)));
}

// All four components are required ratios and no alpha is read, in line with `Color::opacify` and
// `Color::transparentize`, which refuse CMYK colours.
SourceResult<Color> cmyk(Args& args) {
  if (std::optional<ProcessColor> color = RUNEL_TRY(find_color(args))) return Color(color->to_cmyk());
  RatioComponent c = RUNEL_TRY(take_required<RatioComponent>(args, "cyan component"));
  RatioComponent m = RUNEL_TRY(take_required<RatioComponent>(args, "magenta component"));
  RatioComponent y = RUNEL_TRY(take_required<RatioComponent>(args, "yellow component"));
  RatioComponent k = RUNEL_TRY(take_required<RatioComponent>(args, "key/black component"));
  return Color(ProcessColor::cmyk(f32(c.value), f32(m.value), f32(y.value), f32(k.value)));
}

namespace {

// HSL and HSV share their reading: a hue angle, two components and an optional alpha.
SourceResult<std::array<float, 4>> hue_components(Args& args, std::string_view third) {
  // `third` changes only the name passed on for the last component, not how it is read. The
  // callers index the returned array by position: hue in degrees, saturation, third component,
  // alpha.
  Angle hue = RUNEL_TRY(take_required<Angle>(args, "hue component"));
  Component saturation = RUNEL_TRY(take_required<Component>(args, "saturation component"));
  Component last = RUNEL_TRY(take_required<Component>(args, third));
  double alpha = RUNEL_TRY(take_or_one<Component>(args));
  return std::array<float, 4>{f32(hue.to_deg()), f32(saturation.value), f32(last.value), f32(alpha)};
}

}  // namespace

SourceResult<Color> hsl(Args& args) {
  if (std::optional<ProcessColor> color = RUNEL_TRY(find_color(args))) return Color(color->to_hsl());
  std::array<float, 4> c = RUNEL_TRY(hue_components(args, "lightness component"));
  return Color(ProcessColor::hsl(c[0], c[1], c[2], c[3]));
}

SourceResult<Color> hsv(Args& args) {
  if (std::optional<ProcessColor> color = RUNEL_TRY(find_color(args))) return Color(color->to_hsv());
  std::array<float, 4> c = RUNEL_TRY(hue_components(args, "value component"));
  return Color(ProcessColor::hsv(c[0], c[1], c[2], c[3]));
}

// A spot colour yields an array with its tint alone, and `alpha` has no effect on it.
Array components(Color self_, bool alpha) {
  if (const SpotColor* spot = self_.spot()) {
    Array out;
    out.push(Value(Ratio(spot->tint())));
    return out;
  }
  return self_.process()->components(alpha);
}

// Gives the constructor function for a process colour and the colorant for a spot colour, both of
// which the ColorSpace cast accepts as input.
Value space(Color self_) { return IntoValue<ColorSpace>::into_value(self_.space()); }

Str to_hex(Color self_) { return self_.to_process().to_hex(); }

// These four hand on the plain fraction, so 20% arrives as 0.2, and do not limit its range. A
// negative factor reverses the direction. Lightening and darkening work for all colours, while the
// saturation pair fails for luma and spot colours.
HintedResult<Color> lighten(Color self_, Ratio factor) { return self_.lighten(factor.get()); }
HintedResult<Color> darken(Color self_, Ratio factor) { return self_.darken(factor.get()); }
HintedResult<Color> saturate(Color self_, Ratio factor) { return self_.saturate(factor.get()); }
HintedResult<Color> desaturate(Color self_, Ratio factor) { return self_.desaturate(factor.get()); }

HintedResult<Color> negate(Color self_, AutoColorSpace space) { return self_.negate(space.space); }

// `Color::rotate` expects radians and converts them itself; given degrees, it would turn a quarter
// turn of 90 into about 5157 degrees.
HintedResult<Color> rotate(Color self_, Angle angle, ProcessColorSpace space) {
  return self_.rotate(angle.to_rad(), space);
}

HintedResult<Color> mix(std::vector<WeightedColor> colors, AutoColorSpace space) {
  return Color::mix(colors, space.space);
}

HintedResult<Color> transparentize(Color self_, Ratio scale) { return self_.transparentize(scale.get()); }
HintedResult<Color> opacify(Color self_, Ratio scale) { return self_.opacify(scale.get()); }

// A missing name becomes the unnamed state, which differs from a custom name with the text `none`.
// The fallback is a ProcessColor, whose cast refuses spot colours, so colorants cannot be nested.
SpotColorant spot(std::optional<SpotColorantName> name, ProcessColor fallback) {
  return SpotColorant{name ? std::move(*name) : SpotColorantName::none(), fallback};
}

// `SpotColorant::tint` enforces the range from 0% to 100%.
MessageResult<Color> tint(SpotColorant self_, Ratio value) { return self_.tint(value.get()); }

}  // namespace color_value

void extend_type_scope_color(Scope& scope) {
  using color_value::hex_rgb;
  using color_value::luma8;
  struct Named {
    std::string_view name;
    ProcessColor color;
  };
  // Black, gray, silver and white are luma colours, not RGB, so `saturate` and `desaturate` refuse
  // them until they are converted.
  static constexpr Named constants[] = {
      {"black", luma8(0)},          {"gray", luma8(170)},         {"white", luma8(255)},
      {"silver", luma8(221)},       {"navy", hex_rgb(0x001f3f)},  {"blue", hex_rgb(0x0074d9)},
      {"aqua", hex_rgb(0x7fdbff)},  {"teal", hex_rgb(0x39cccc)},  {"eastern", hex_rgb(0x239dad)},
      {"purple", hex_rgb(0xb10dc9)}, {"fuchsia", hex_rgb(0xf012be)}, {"maroon", hex_rgb(0x85144b)},
      {"red", hex_rgb(0xff4136)},   {"orange", hex_rgb(0xff851b)}, {"yellow", hex_rgb(0xffdc00)},
      {"olive", hex_rgb(0x3d9970)}, {"green", hex_rgb(0x2ecc40)}, {"lime", hex_rgb(0x01ff70)},
  };
  for (const Named& named : constants) scope.define_value(named.name, Value(Color(named.color)));
  scope.define_value("map", Value(color_map()));
  // The first eight records are the ones that `space_record` holds, which is why a constructor
  // such as `color.hsl` can also be passed as a colour space.
  for (const NativeFuncData* func :
       {&kColorLuma, &kColorOklab, &kColorOklch, &kColorLinearRgb, &kColorRgb, &kColorCmyk, &kColorHsl, &kColorHsv,
        &kColorComponents, &kColorSpace, &kColorToHex, &kColorLighten, &kColorDarken, &kColorSaturate,
        &kColorDesaturate, &kColorNegate, &kColorRotate, &kColorMix, &kColorTransparentize, &kColorOpacify}) {
    scope.define_func_with_data(*func);
  }
  scope.define_type("spot", types::spot);
}

}  // namespace runel
