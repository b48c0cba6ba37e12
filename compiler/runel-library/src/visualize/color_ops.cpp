// Colours as a whole: spot colorants and tints, conversion between spaces (the one that can fail),
// the adjustments and mixing.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "runel/library/foundations/repr.h"
#include "runel/library/visualize/color.h"
#include "visualize/unit_math.h"

namespace runel {

namespace {

using Kind = ProcessColor::Kind;

using unit_math::clamp01;
// NaN is caught first because `std::clamp` would return it unchanged. It counts as tint 0.
double clamp_tint(double t) { return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0); }

// Towards 1 by the fraction `f` of the distance left; a negative `f` moves towards 0.
float raise(float x, float f) {
  // Raising 0.4 by 0.5 covers half of the remaining 0.6 and gives 0.7; raising it by -0.5 gives
  // 0.2. The distance is held at 0 or more, since a component above 1 would otherwise move down
  // when raised.
  float w = f >= 0.0f ? 1.0f - x : x;
  return clamp01(x + std::max(w, 0.0f) * f);
}

float lower(float x, float f) {
  // The mirror of `raise`: 0.4 lowered by 0.5 gives 0.2, and lowered by -0.5 gives 0.7.
  float w = f > 0.0f ? x : 1.0f - x;
  return clamp01(x - std::max(w, 0.0f) * f);
}

// The indices of the lightness-like components.
std::span<const size_t> lightness_indices(Kind kind) {
  // The arrays are static because the returned span only points at them.
  static constexpr size_t first[] = {0};
  static constexpr size_t rgb[] = {0, 1, 2};
  static constexpr size_t third[] = {2};
  switch (kind) {
    case Kind::Rgb:
    case Kind::LinearRgb: return rgb;
    case Kind::Hsl:
    case Kind::Hsv: return third;
    // Luma, Oklab and Oklch have their lightness first. CMYK would land here too, but `lighten`
    // and `darken` handle it before they ask for indices.
    default: return first;
  }
}

// The hue index of a hue space's to-vec4 value.
size_t hue_index(ProcessColorSpace space) { return space == ProcessColorSpace::Oklch ? 2 : 0; }

// Changes a copy of the raw components and does not clamp, so callers clamp where the component
// has a range. A hue is passed in unclamped.
ProcessColor with(const ProcessColor& color, size_t index, float value) {
  auto c = color.raw();
  c[index] = value;
  return {color.kind(), c};
}

// Brings the hue into (-180°, 180°].
float signed_hue(float h) { return h - 360.0f * std::ceil((h + 180.0f) / 360.0f - 1.0f); }

// Expects the colour to be in the space of the negation already; `ProcessColor::negate` converts
// before and after. Alpha is kept in every kind that has one.
ProcessColor negate_in_own_space(const ProcessColor& color) {
  const auto& c = color.raw();
  switch (color.kind()) {
    case Kind::Luma: return ProcessColor::luma(1.0f - c[0], c[1]);
    case Kind::Oklab: return ProcessColor::oklab(1.0f - c[0], -c[1], -c[2], c[3]);
    // Wrapping before the half turn keeps the new hue above 0 and at most 360: 270 becomes -90 and
    // then 90. The Oklab case reaches the opposite hue by flipping both signs.
    case Kind::Oklch: return ProcessColor::oklch(1.0f - c[0], c[1], signed_hue(c[2]) + 180.0f, c[3]);
    case Kind::Rgb:
    case Kind::LinearRgb: return {color.kind(), {1.0f - c[0], 1.0f - c[1], 1.0f - c[2], c[3]}};
    // Only the first three components are inverted; the key in slot 3 stays.
    case Kind::Cmyk: return ProcessColor::cmyk(1.0f - c[0], 1.0f - c[1], 1.0f - c[2], c[3]);
    case Kind::Hsl:
    // Only the hue turns, so a gray with saturation 0 looks the same afterwards.
    case Kind::Hsv: return {color.kind(), {signed_hue(c[0]) + 180.0f, c[1], c[2], c[3]}};
  }
  return color;
}

// Luma has no saturation and fails. HSL and HSV are changed in place, at slot 1, and the other
// kinds go through HSV and back to their own space. `up` picks the direction and the message.
HintedResult<ProcessColor> change_saturation(const ProcessColor& color, double factor, bool up) {
  if (color.kind() == Kind::Luma) {
    return Err(HintedString(up ? "cannot saturate grayscale color" : "cannot desaturate grayscale color")
                   .and_hint_str("try converting your color to RGB first"));
  }
  float f = static_cast<float>(factor);
  auto adjust = [&](const ProcessColor& c) {
    return with(c, 1, up ? raise(c.raw()[1], f) : lower(c.raw()[1], f));
  };
  if (color.kind() == Kind::Hsl || color.kind() == Kind::Hsv) return adjust(color);
  return adjust(color.to_hsv()).to_space(color.space());
}

HintedString spot_hint_error(std::string_view message) {
  return HintedString(SharedString(message)).and_hint_str("try using the fallback color instead");
}

// Moves alpha by a fraction of the distance left, towards 1 for a positive scale and towards 0 for
// a negative one. From 0.5, a scale of 0.5 gives 0.75 and -0.5 gives 0.25; NaN changes nothing.
HintedResult<Color> change_alpha(const Color& color, double scale) {
  if (color.spot() != nullptr) return Err(HintedString("spot colors do not have an alpha component"));
  const ProcessColor& p = *color.process();
  // The slot depends on the kind: luma keeps alpha at 1 and RGB at 3, so a fixed index would hit
  // the wrong component.
  std::optional<size_t> index = p.alpha_index();
  if (!index) return Err(HintedString("CMYK does not have an alpha component"));
  float s = std::isnan(scale) ? 0.0f : static_cast<float>(scale);
  float a = p.raw()[*index];
  float w = s > 0.0f ? 1.0f - a : a;
  return Color(with(p, *index, clamp01(a + w * s)));
}

}  // namespace

// ---- Spot colorants -------------------------------------------------------------------------

SharedString SpotColorantName::repr() const {
  // Names are written as quoted strings and a missing name as bare `none`, so a custom name with
  // that text stays distinct.
  switch (m_kind) {
    case Kind::All: return repr::repr_str("all");
    case Kind::Custom: return repr::repr_str(m_text);
    case Kind::None: return "none";
  }
  return "none";
}

// The limits themselves are allowed: 0 and 1 pass.
MessageResult<Color> SpotColorant::tint(double value) const {
  if (value < 0.0) return Err(SharedString("spot color tint must be positive"));
  if (value > 1.0) return Err(SharedString("spot color tint must not exceed 100%"));
  return Color(SpotColor(*this, value));
}

SharedString SpotColorant::repr() const {
  return SharedString(fmt::format("color.spot({}, {})", name.repr().view(), fallback.repr().view()));
}

namespace {

// Written once for both hashers, so that they receive the same sequence of writes.
template <class H>
void hash_colorant(const SpotColorant& colorant, H& h) {
  // An optional name: a presence word, then the name's kind, then the text of a custom name.
  const SpotColorantName& name = colorant.name;
  h.write_usize(name.kind() == SpotColorantName::Kind::None ? 0 : 1);
  if (name.kind() != SpotColorantName::Kind::None) {
    h.write_usize(static_cast<size_t>(name.kind()));
    if (name.kind() == SpotColorantName::Kind::Custom) h.write_str(name.text());
  }
  colorant.fallback.hash(h);
}

template <class H>
void hash_color(const Color& color, size_t index, H& h) {
  // The index, 0 for process and 1 for spot, goes first so that the two forms start differently.
  h.write_usize(index);
  if (const ProcessColor* p = color.process()) return p->hash(h);
  hash_colorant(color.spot()->colorant(), h);
  h.write_u64(std::bit_cast<uint64_t>(color.spot()->tint()));
}

}  // namespace

void SpotColorant::hash(StableHasher& h) const { hash_colorant(*this, h); }
void SpotColorant::hash(DynHasher& h) const { hash_colorant(*this, h); }

SharedString SpotColor::repr() const {
  SharedString out = colorant().repr();
  out.push_str(".tint(");
  // A tint of 0.5 is scaled to 50 for the percentage. NaN is shown as 0, matching `to_process`,
  // which also treats it as tint 0.
  out.push_str(repr::format_float((std::isnan(m_tint) ? 0.0 : m_tint) * 100.0, 2, false, "%"));
  out.push_str(")");
  return out;
}

bool ColorSpace::is_hue_space() const {
  // A colorant space is never a hue space. `mix_weighted` relies on this when it dereferences
  // `process()` to find the hue.
  const ProcessColorSpace* p = process();
  return p != nullptr && (*p == ProcessColorSpace::Oklch || *p == ProcessColorSpace::Hsl || *p == ProcessColorSpace::Hsv);
}

// ---- Process adjustments --------------------------------------------------------------------

ProcessColor ProcessColor::lighten(double factor) const {
  float f = static_cast<float>(factor);
  auto c = m_c;
  if (m_kind == Kind::Cmyk) {
    // CMYK counts ink, so lighter means less of all four: 0.5 lightened by 0.2 gives 0.4, and
    // `darken` turns 0.5 into 0.6.
    for (float& x : c) x = clamp01(x - f * x);
  } else {
    for (size_t i : lightness_indices(m_kind)) c[i] = raise(c[i], f);
  }
  return {m_kind, c};
}

ProcessColor ProcessColor::darken(double factor) const {
  float f = static_cast<float>(factor);
  auto c = m_c;
  if (m_kind == Kind::Cmyk) {
    for (float& x : c) x = clamp01(x + f * (1.0f - x));
  } else {
    for (size_t i : lightness_indices(m_kind)) c[i] = lower(c[i], f);
  }
  return {m_kind, c};
}

HintedResult<ProcessColor> ProcessColor::saturate(double factor) const { return change_saturation(*this, factor, true); }
HintedResult<ProcessColor> ProcessColor::desaturate(double factor) const { return change_saturation(*this, factor, false); }

ProcessColor ProcessColor::negate(ProcessColorSpace space) const {
  // Converts back at the end, so the caller gets the original space whichever space the negation
  // ran in.
  return negate_in_own_space(to_space(space)).to_space(this->space());
}

// ---- Colours --------------------------------------------------------------------------------

ColorSpace Color::space() const {
  if (const SpotColor* s = spot()) return ColorSpace(s->colorant());
  return ColorSpace(process()->space());
}

ProcessColor Color::to_process() const {
  if (const ProcessColor* p = process()) return *p;
  const SpotColor& s = *spot();
  // A tint of 0.3 lightens the fallback by 0.7, and a full tint leaves it as it is.
  double factor = std::isnan(s.tint()) ? 1.0 : 1.0 - s.tint();
  if (std::isnan(factor)) factor = 0.0;
  return s.colorant().fallback.lighten(factor);
}

HintedResult<Color> Color::to_space(const ColorSpace& space) const {
  // A process target can be reached from any colour, with a spot colour going through its
  // fallback. A colorant target accepts only a spot colour of an equal colorant, returned
  // unchanged, since process values cannot be turned into a tint.
  if (const ProcessColorSpace* target = space.process()) return Color(to_process().to_space(*target));
  const SpotColorant& target = *space.spot();
  if (const SpotColor* s = spot()) {
    if (s->colorant() == target) return *this;
    return Err(HintedString("cannot convert spot color to different spot colorant")
                   .and_hint(SharedString(fmt::format("colorant of the color is `{}`", s->colorant().name.repr().view())))
                   .and_hint(SharedString(fmt::format("colorant of the color space is `{}`", target.name.repr().view()))));
  }
  return Err(HintedString("cannot convert process color to spot colorant space")
                 .and_hint(SharedString(
                     fmt::format("process color cannot be expressed in spot colorant `{}`", target.name.repr().view())))
                 .and_hint_str("try converting the spot color to the process space instead"));
}

std::array<float, 4> Color::to_vec4() const {
  if (const SpotColor* s = spot()) {
    float t = static_cast<float>(s->tint());
    // Filling all four slots lets `mix_weighted` blend tints like other components; it reads the
    // result back from slot 0.
    return {t, t, t, t};
  }
  return process()->to_vec4();
}

std::array<uint8_t, 4> Color::to_vec4_u8() const {
  if (const ProcessColor* p = process()) return p->to_vec4_u8();
  auto v = to_vec4();
  // The same bytes as a process colour's read-out.
  return ProcessColor(Kind::Oklab, v).to_vec4_u8();
}

SharedString Color::repr() const {
  if (const SpotColor* s = spot()) return s->repr();
  return process()->repr();
}

Color Color::lighten(double factor) const {
  // Lighter means less tint: 0.8 lightened by 0.25 gives 0.8 - 0.2 = 0.6. The clamp catches
  // factors such as 1.5, which would go below 0.
  if (const SpotColor* s = spot()) return SpotColor(s->colorant_arc(), clamp_tint(s->tint() - factor * s->tint()));
  return process()->lighten(factor);
}

Color Color::darken(double factor) const {
  // Moves the tint towards 1: 0.8 darkened by 0.25 gives 0.6 + 0.25 = 0.85.
  if (const SpotColor* s = spot()) return SpotColor(s->colorant_arc(), clamp_tint(s->tint() * (1.0 - factor) + factor));
  return process()->darken(factor);
}

HintedResult<Color> Color::saturate(double factor) const {
  if (spot() != nullptr) return Err(spot_hint_error("cannot saturate spot color"));
  ProcessColor out = RUNEL_TRY(process()->saturate(factor));
  return Color(out);
}

HintedResult<Color> Color::desaturate(double factor) const {
  if (spot() != nullptr) return Err(spot_hint_error("cannot desaturate spot color"));
  ProcessColor out = RUNEL_TRY(process()->desaturate(factor));
  return Color(out);
}

HintedResult<Color> Color::negate(const std::optional<ColorSpace>& space) const {
  // Without a given space, a spot colour is negated within its own colorant, so a tint of 0.3
  // becomes 0.7, and a process colour is negated in Oklab.
  ColorSpace target = space ? *space : (spot() != nullptr ? this->space() : ColorSpace(ProcessColorSpace::Oklab));
  Color in_space = RUNEL_TRY(to_space(target));
  Color negated = in_space;
  if (const SpotColor* s = in_space.spot()) {
    double t = 1.0 - s->tint();
    negated = SpotColor(s->colorant_arc(), std::isnan(t) ? 0.0 : t);
  } else {
    const ProcessColor& p = *in_space.process();
    negated = p.negate(p.space());
  }
  // The result returns to the space of the original colour. For a spot colour negated in a process
  // space, this step gives the error of `to_space`.
  return negated.to_space(this->space());
}

HintedResult<Color> Color::rotate(double angle, ProcessColorSpace space) const {
  // Needed because `hue_index` answers 0 for every space but Oklch, and outside HSL and HSV slot 0
  // is not a hue.
  if (space != ProcessColorSpace::Oklch && space != ProcessColorSpace::Hsl && space != ProcessColorSpace::Hsv) {
    return Err(HintedString("this color space does not support hue rotation"));
  }
  ProcessColor in_space = to_process().to_space(space);
  // Hues are in degrees, so an angle of pi / 2 becomes 90. The sum below is not wrapped: 300
  // turned by 90 is passed on as 390.
  float degrees = static_cast<float>(angle / (std::numbers::pi / 180.0));
  size_t index = hue_index(space);
  ProcessColor rotated = with(in_space, index, in_space.raw()[index] + degrees);
  return Color(rotated).to_space(this->space());
}

HintedResult<Color> Color::opacify(double scale) const { return change_alpha(*this, scale); }
HintedResult<Color> Color::transparentize(double scale) const { return change_alpha(*this, -scale); }

void Color::hash(StableHasher& h) const { hash_color(*this, spot() != nullptr ? 1 : 0, h); }
void Color::hash(DynHasher& h) const { hash_color(*this, spot() != nullptr ? 1 : 0, h); }

bool operator==(const Color& a, const Color& b) {
  // A spot colour never equals a process colour, even one that matches its fallback. Past this
  // line both are process colours.
  if (a.spot() != nullptr || b.spot() != nullptr) return a.spot() != nullptr && b.spot() != nullptr && *a.spot() == *b.spot();
  return *a.process() == *b.process();
}

// ---- Mixing ---------------------------------------------------------------------------------

ColorSpace Color::mix_space(std::span<const WeightedColor> colors) {
  // Points at the colorant shared by the colours seen so far. A process colour or a second
  // colorant ends the search with Oklab, and an empty list gives Oklab too.
  const SpotColorant* common = nullptr;
  for (const WeightedColor& item : colors) {
    const SpotColor* s = item.color.spot();
    if (s == nullptr || (common != nullptr && !(s->colorant() == *common))) return ProcessColorSpace::Oklab;
    common = &s->colorant();
  }
  if (common == nullptr) return ProcessColorSpace::Oklab;
  return ColorSpace(*common);
}

HintedResult<Color> Color::mix(std::span<const WeightedColor> colors, const std::optional<ColorSpace>& space) {
  return mix_weighted(colors, space ? *space : mix_space(colors));
}

// Averages the components in `space` and divides by the sum of the weights, so weights 1 and 3 act
// like 25% and 75%. Each colour is converted first, which fails for a process colour if `space` is
// a colorant.
HintedResult<Color> Color::mix_weighted(std::span<const WeightedColor> colors, const ColorSpace& space) {
  std::array<float, 4> blended{};
  // Hues lie on a circle and the branch below joins exactly two of them, so three or more are
  // refused. A single colour takes the general branch.
  if (space.is_hue_space() && colors.size() >= 3) {
    return Err(HintedString("cannot mix more than two colors in a hue-based space"));
  }
  if (space.is_hue_space() && colors.size() == 2) {
    Color c0 = RUNEL_TRY(colors[0].color.to_space(space));
    Color c1 = RUNEL_TRY(colors[1].color.to_space(space));
    auto x0 = c0.to_vec4();
    auto x1 = c1.to_vec4();
    float w0 = static_cast<float>(colors[0].weight);
    float w1 = static_cast<float>(colors[1].weight);
    if (!(w0 + w1 > 0.0f)) return Err(HintedString("sum of weights must be positive"));
    size_t hue = hue_index(*space.process());
    // Hues more than half a turn apart are joined across 0: for 350 and 10, the 10 becomes 370,
    // and equal weights give 360 instead of 180.
    if (std::fabs(x0[hue] - x1[hue]) > 180.0f) (x0[hue] < x1[hue] ? x0[hue] : x1[hue]) += 360.0f;
    for (size_t i = 0; i < 4; ++i) blended[i] = (x0[i] * w0 + x1[i] * w1) / (w0 + w1);
  } else {
    float total = 0.0f;
    for (const WeightedColor& item : colors) {
      Color converted = RUNEL_TRY(item.color.to_space(space));
      auto v = converted.to_vec4();
      float w = static_cast<float>(item.weight);
      for (size_t i = 0; i < 4; ++i) blended[i] += w * v[i];
      total += w;
    }
    // Catches an empty list, whose total is 0, and a NaN total, for which the comparison is false.
    // It has to come before the division.
    if (!(total > 0.0f)) return Err(HintedString("sum of weights must be positive"));
    for (float& b : blended) b /= total;
  }
  if (const SpotColorant* colorant = space.spot()) return Color(SpotColor(*colorant, clamp_tint(blended[0])));
  ProcessColorSpace target = *space.process();
  // Luma stores alpha in slot 1, but the blended vector carries it in slot 3, so the colour is
  // rebuilt from the two slots that count.
  if (target == ProcessColorSpace::D65Gray) return Color(ProcessColor::luma(blended[0], blended[3]));
  return Color(ProcessColor(target, blended));
}

}  // namespace runel
