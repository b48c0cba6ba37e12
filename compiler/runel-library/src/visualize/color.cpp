// Process colours: conversions between the eight spaces, read-outs, parsing, equality and hashing.
//
// Everything is 32-bit float arithmetic, as the published formulas are defined, except the
// component list, which the language reads in 64 bits.
#include "runel/library/visualize/color.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/angle.h"
#include "runel/library/layout/ratio.h"
#include "runel/library/visualize/cmyk_transform.h"
#include "visualize/unit_math.h"

namespace runel {

// m_repr holds either a process space or a spot colorant; the constructor used decides which.
ColorSpace::ColorSpace(ProcessColorSpace space) : m_repr(space) {}
ColorSpace::ColorSpace(SpotColorant colorant) : m_repr(std::move(colorant)) {}
ColorSpace::ColorSpace(const ColorSpace& other) = default;
ColorSpace::ColorSpace(ColorSpace&& other) noexcept = default;
ColorSpace& ColorSpace::operator=(const ColorSpace& other) = default;
ColorSpace& ColorSpace::operator=(ColorSpace&& other) noexcept = default;
ColorSpace::~ColorSpace() = default;
bool operator==(const ColorSpace& a, const ColorSpace& b) = default;

namespace {

using Kind = ProcessColor::Kind;
using Vec3 = std::array<float, 3>;

using unit_math::clamp01;

// Values at or below the threshold, negative ones included, take the straight segment, so std::pow
// never sees a negative base and gives no NaN for out-of-gamut input. srgb_encode works the same
// way.
float srgb_decode(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float srgb_encode(float c) { return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// Oklab's matrices: linear sRGB to cone responses, and cube-rooted cones to Lab.
constexpr float kRgbToLms[3][3] = {{0.4122214708f, 0.5363325363f, 0.0514459929f},
                                   {0.2119034982f, 0.6806995451f, 0.1073969566f},
                                   {0.0883024619f, 0.2817188376f, 0.6299787005f}};
constexpr float kLmsToLab[3][3] = {{0.2104542553f, 0.7936177850f, -0.0040720468f},
                                   {1.9779984951f, -2.4285922050f, 0.4505937099f},
                                   {0.0259040371f, 0.7827717662f, -0.8086757660f}};
// Undoes kLmsToLab, but yields cones that are still cube-rooted, so they must be cubed next. The
// first column is all ones: with a = b = 0 all three cones equal L.
constexpr float kLabToLms[3][3] = {{1.0f, 0.3963377774f, 0.2158037573f},
                                   {1.0f, -0.1055613458f, -0.0638541728f},
                                   {1.0f, -0.0894841775f, -1.2914855480f}};
// Undoes kRgbToLms. The forward and backward matrices have to change together, or a round trip
// through Oklab would shift the colour.
constexpr float kLmsToRgb[3][3] = {{4.0767416621f, -3.3077115913f, 0.2309699292f},
                                   {-1.2684380046f, 2.6097574011f, -0.3413193965f},
                                   {-0.0041960863f, -0.7034186147f, 1.7076147010f}};
// The Y row of the inverse of Oklab's XYZ-to-cone matrix: luminance from cone responses.
constexpr float kLmsToY[3] = {-0.0405801784f, 1.1122568696f, -0.0716766787f};
// The Y row of the sRGB-to-XYZ (D65) matrix.
constexpr float kRgbToY[3] = {0.2126729f, 0.7151522f, 0.0721750f};

Vec3 mul(const float m[3][3], Vec3 v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Vec3 linear_to_oklab(Vec3 rgb) {
  Vec3 lms = mul(kRgbToLms, rgb);
  // std::cbrt keeps the sign of a negative cone response, where std::pow with a fractional
  // exponent would give NaN.
  for (float& x : lms) x = std::cbrt(x);
  return mul(kLmsToLab, lms);
}

// Stops at linear cone responses, so that to_linear_rgb and to_luma can each apply their own
// matrix to the same result.
Vec3 oklab_to_lms(Vec3 lab) {
  Vec3 lms = mul(kLabToLms, lab);
  for (float& x : lms) x = x * x * x;
  return lms;
}

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// Oklch (L, C, h) to Oklab (L, a, b).
Vec3 lch_to_lab(float l, float c, float h) {
  // A negative chroma counts as zero; otherwise it would point to the opposite hue.
  float chroma = std::max(c, 0.0f);
  float rad = h * kDegToRad;
  return {l, chroma * std::cos(rad), chroma * std::sin(rad)};
}

// The hexcone: hue, chroma and the offset m that lifts the smallest channel.
Vec3 hexcone(float hue, float chroma, float m) {
  // Brings any finite hue into one turn, so callers may pass the negative hues that hue_of
  // returns: -30 becomes 330.
  float h = hue - 360.0f * std::floor(hue / 360.0f);
  float sector = h / 60.0f;
  // The middle channel rises and falls linearly across each pair of sectors. Hue 90 gives sector
  // 1.5 and x = chroma / 2, so case 1 yields half red and full green before m is added.
  float x = chroma * (1.0f - std::fabs(std::fmod(sector, 2.0f) - 1.0f));
  Vec3 rgb;
  // For a tiny negative hue the float reduction above can round to exactly 360, which makes sector
  // 6; the cap keeps that in the last case, where x is then 0 and the result is red.
  switch (std::min(static_cast<int>(sector), 5)) {
    case 0: rgb = {chroma, x, 0}; break;
    case 1: rgb = {x, chroma, 0}; break;
    case 2: rgb = {0, chroma, x}; break;
    case 3: rgb = {0, x, chroma}; break;
    case 4: rgb = {x, 0, chroma}; break;
    default: rgb = {chroma, 0, x}; break;
  }
  for (float& c : rgb) c = clamp01(c + m);
  return rgb;
}

struct HueParts {
  float hue, max, min;
};

// Shared by to_hsl and to_hsv. The hue is in degrees and may be negative, down to -60, when red is
// largest and blue exceeds green: (1, 0, 0.5) gives 60 * (0 - 0.5) = -30. Later users of the hue
// reduce it themselves.
HueParts hue_of(float r, float g, float b) {
  // to_rgb leaves colours from linear RGB unclamped, so channels can be negative here. The
  // returned max and min come from the raised values, and callers rely on neither being below
  // zero.
  r = std::max(r, 0.0f);
  g = std::max(g, 0.0f);
  b = std::max(b, 0.0f);
  float max = std::max({r, g, b});
  float min = std::min({r, g, b});
  // A grey has no hue; returning 0 also avoids dividing by a zero delta.
  if (max == min) return {0, max, min};
  float delta = max - min;
  float hue;
  if (max == r) {
    hue = 60.0f * (0.0f + (g - b) / delta);
  } else if (max == g) {
    hue = 60.0f * (2.0f + (b - r) / delta);
  } else {
    hue = 60.0f * (4.0f + (r - g) / delta);
  }
  return {hue, max, min};
}

// Black takes the share common to all three inks, and the rest is rescaled to what black leaves
// over. For (0.5, 0.25, 0), k is 0.5 and the inks are 0, 0.5 and 1.
std::array<float, 4> cmyk_from_rgb(float r, float g, float b) {
  float k = 1.0f - std::max({r, g, b});
  // Pure black would divide by 1 - k = 0.
  if (k == 1.0f) return {0, 0, 0, 1};
  return {(1.0f - r - k) / (1.0f - k), (1.0f - g - k) / (1.0f - k), (1.0f - b - k) / (1.0f - k), k};
}

// Multiplied by 255, rounded half away from zero and clamped to a byte.
uint8_t to_byte(float x) {
  float v = std::round(x * 255.0f);
  // The negated test sends NaN to 0 as well; converting NaN to an integer would be undefined
  // behaviour.
  if (!(v > 0.0f)) return 0;
  return static_cast<uint8_t>(std::min(v, 255.0f));
}

// Rounded half away from zero by adding just under a half, then truncated; NaN gives 0.
uint8_t quantize(float x) {
  float v = x * 255.0f;
  v = std::trunc(v + std::copysign(0.49999997f, v));
  if (!(v > 0.0f)) return 0;
  return static_cast<uint8_t>(std::min(v, 255.0f));
}

// Used for equality only; read-outs go through the wrap functions below, which round differently
// in the last bits.
float reduce_hue(float h) { return h - 360.0f * std::floor(h / 360.0f); }

// Works in two steps: first into the half-open range above -180 up to 180, then negatives are
// lifted by a full turn. For 270 the ceil term is 1, giving -90, and the last line returns 270.
float wrap_hue(float h) {
  float h1 = h - 360.0f * std::ceil((h + 180.0f) / 360.0f - 1.0f);
  float h2 = std::fmod(h1, 360.0f);
  return h2 < 0.0f ? h2 + 360.0f : h2;
}

// The same steps as wrap_hue, but widened to double first, so the wrap adds no 32-bit rounding to
// the angle that components reports.
double wrap_hue64(float h) {
  double x = h;
  double h1 = x - 360.0 * std::ceil((x + 180.0) / 360.0 - 1.0);
  double h2 = std::fmod(h1, 360.0);
  return h2 < 0.0 ? h2 + 360.0 : h2;
}

// Returns -1 for anything but a hex digit; from_str tests for that before it uses a digit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only NaN is replaced; an infinity passes through unchanged.
double finite_or_zero(float x) { return std::isnan(x) ? 0.0 : static_cast<double>(x); }

SharedString percent(float x) { return repr::format_float(finite_or_zero(x) * 100.0, 2, false, "%"); }
SharedString number(float x) { return repr::format_float(static_cast<double>(x), 3, false, ""); }
// Repeats wrap_hue's arithmetic before formatting, so a stored hue of -30 prints as 330 degrees.
SharedString degrees(float h) {
  float x1 = h - 360.0f * std::ceil((h + 180.0f) / 360.0f - 1.0f);
  float x2 = std::fmod(x1, 360.0f);
  if (x2 < 0.0f) x2 += 360.0f;
  return repr::format_float(finite_or_zero(x2), 2, false, "deg");
}

}  // namespace

ProcessColorSpace ProcessColor::space() const {
  // Indexed by the numeric value of m_kind, so the entries must stay in the order of Kind's
  // enumerators; a new kind needs its entry at the matching place.
  constexpr ProcessColorSpace spaces[] = {ProcessColorSpace::D65Gray, ProcessColorSpace::Oklab, ProcessColorSpace::Oklch,
                                          ProcessColorSpace::Srgb,    ProcessColorSpace::LinearRgb, ProcessColorSpace::Cmyk,
                                          ProcessColorSpace::Hsl,     ProcessColorSpace::Hsv};
  return spaces[static_cast<size_t>(m_kind)];
}

// The index into m_c. CMYK has none because its fourth component is an ink, not an alpha.
std::optional<size_t> ProcessColor::alpha_index() const {
  switch (m_kind) {
    case Kind::Luma: return 1;
    case Kind::Cmyk: return std::nullopt;
    default: return 3;
  }
}

ProcessColor ProcessColor::to_space(ProcessColorSpace space) const {
  switch (space) {
    case ProcessColorSpace::Oklab: return to_oklab();
    case ProcessColorSpace::Oklch: return to_oklch();
    case ProcessColorSpace::Srgb: return to_rgb();
    case ProcessColorSpace::D65Gray: return to_luma();
    case ProcessColorSpace::LinearRgb: return to_linear_rgb();
    case ProcessColorSpace::Hsl: return to_hsl();
    case ProcessColorSpace::Hsv: return to_hsv();
    case ProcessColorSpace::Cmyk: return to_cmyk();
  }
  return *this;
}

// Together with to_rgb this forms the hub of the conversions. Each kind is converted directly by
// at least one of the two, so their calls to each other end after one step; a new kind must keep
// that true. Out-of-gamut results are not clamped here.
ProcessColor ProcessColor::to_linear_rgb() const {
  const auto& c = m_c;
  switch (m_kind) {
    case Kind::LinearRgb: return *this;
    case Kind::Luma: {
      // The stored luma is a gamma-encoded grey level, hence the decoding before it is copied to
      // all three channels.
      float l = srgb_decode(c[0]);
      return linear_rgb(l, l, l, c[1]);
    }
    case Kind::Oklab:
    case Kind::Oklch: {
      Vec3 lab = m_kind == Kind::Oklab ? Vec3{c[0], c[1], c[2]} : lch_to_lab(c[0], c[1], c[2]);
      Vec3 rgb = mul(kLmsToRgb, oklab_to_lms(lab));
      return linear_rgb(rgb[0], rgb[1], rgb[2], c[3]);
    }
    case Kind::Rgb: return linear_rgb(srgb_decode(c[0]), srgb_decode(c[1]), srgb_decode(c[2]), c[3]);
    case Kind::Cmyk:
    case Kind::Hsl:
    case Kind::Hsv: return to_rgb().to_linear_rgb();
  }
  return *this;
}

ProcessColor ProcessColor::to_rgb() const {
  const auto& c = m_c;
  switch (m_kind) {
    case Kind::Rgb: return *this;
    case Kind::Luma: {
      float l = clamp01(c[0]);
      return rgb(l, l, l, clamp01(c[1]));
    }
    case Kind::Oklab:
    case Kind::Oklch: {
      // Clamping waits until after encoding, so colours outside the sRGB gamut are cut off channel
      // by channel.
      ProcessColor lin = to_linear_rgb();
      const auto& l = lin.m_c;
      return rgb(clamp01(srgb_encode(l[0])), clamp01(srgb_encode(l[1])), clamp01(srgb_encode(l[2])), clamp01(l[3]));
    }
    // No clamping on this path: linear values outside 0 to 1 stay outside after encoding, and
    // callers must cope with them.
    case Kind::LinearRgb: return rgb(srgb_encode(c[0]), srgb_encode(c[1]), srgb_encode(c[2]), c[3]);
    case Kind::Cmyk: {
      // The inks are rounded to bytes first, so at most 256 levels per ink survive. The call ends
      // the program if no converter has been installed.
      std::array<uint8_t, 3> out = cmyk_to_srgb_bytes({to_byte(c[0]), to_byte(c[1]), to_byte(c[2]), to_byte(c[3])});
      return rgb(clamp01(out[0] / 255.0f), clamp01(out[1] / 255.0f), clamp01(out[2] / 255.0f), 1.0f);
    }
    case Kind::Hsl: {
      // Chroma is largest at half lightness and falls to zero at black and white. For saturation 1
      // and lightness 0.25 it is 0.5 and the offset is 0, so the channels span 0 to 0.5.
      float chroma = (1.0f - std::fabs(2.0f * c[2] - 1.0f)) * c[1];
      Vec3 v = hexcone(c[0], chroma, c[2] - chroma / 2.0f);
      return rgb(v[0], v[1], v[2], c[3]);
    }
    case Kind::Hsv: {
      float chroma = c[2] * c[1];
      Vec3 v = hexcone(c[0], chroma, c[2] - chroma);
      return rgb(v[0], v[1], v[2], c[3]);
    }
  }
  return *this;
}

ProcessColor ProcessColor::to_oklab() const {
  const auto& c = m_c;
  switch (m_kind) {
    case Kind::Oklab: return *this;
    case Kind::Oklch: {
      Vec3 lab = lch_to_lab(c[0], c[1], c[2]);
      // Only lightness and alpha are clamped; a and b are signed and keep their full values.
      return oklab(clamp01(lab[0]), lab[1], lab[2], clamp01(c[3]));
    }
    default: {
      ProcessColor lin = to_linear_rgb();
      Vec3 lab = linear_to_oklab({lin.m_c[0], lin.m_c[1], lin.m_c[2]});
      return oklab(clamp01(lab[0]), lab[1], lab[2], clamp01(lin.m_c[3]));
    }
  }
}

ProcessColor ProcessColor::to_oklch() const {
  if (m_kind == Kind::Oklch) return *this;
  ProcessColor lab = to_oklab();
  const auto& c = lab.m_c;
  float chroma = std::hypot(c[1], c[2]);
  // Negating both arguments and adding pi gives 0 to 360 instead of -180 to 180. With a = 0 and b
  // = 0.1, atan2 returns -pi / 2, so the hue is 90. The factor converts radians to degrees.
  float hue = (std::atan2(-c[2], -c[1]) + 3.14159265358979323846f) * 57.29578f;
  return oklch(clamp01(c[0]), chroma, hue, clamp01(c[3]));
}

ProcessColor ProcessColor::to_luma() const {
  const auto& c = m_c;
  float y;
  switch (m_kind) {
    case Kind::Luma: return *this;
    case Kind::Oklab:
    case Kind::Oklch: {
      Vec3 lab = m_kind == Kind::Oklab ? Vec3{c[0], c[1], c[2]} : lch_to_lab(c[0], c[1], c[2]);
      Vec3 lms = oklab_to_lms(lab);
      // Luminance comes straight from the cones, without a detour through RGB.
      y = kLmsToY[0] * lms[0] + kLmsToY[1] * lms[1] + kLmsToY[2] * lms[2];
      break;
    }
    default: {
      ProcessColor lin = to_linear_rgb();
      y = kRgbToY[0] * lin.m_c[0] + kRgbToY[1] * lin.m_c[1] + kRgbToY[2] * lin.m_c[2];
      break;
    }
  }
  // The weighted sum is linear light, so it is encoded again; an sRGB grey of 0.5 comes back as a
  // luma of about 0.5.
  return luma(clamp01(srgb_encode(y)), 1.0f);
}

ProcessColor ProcessColor::to_hsl() const {
  const auto& c = m_c;
  switch (m_kind) {
    case Kind::Hsl: return *this;
    // Converted without going through RGB, so the hue survives even for a grey, where hue_of would
    // return 0.
    case Kind::Hsv: {
      float l = c[2] * (1.0f - c[1] / 2.0f);
      // At lightness 0 or 1 the divisor would be zero, and saturation has no effect there. For
      // saturation 1 and value 1, l is 0.5 and s is 0.5 / 0.5 = 1.
      float s = (l == 0.0f || l == 1.0f) ? 0.0f : (c[2] - l) / std::min(l, 1.0f - l);
      return hsl(c[0], clamp01(s), clamp01(l), clamp01(c[3]));
    }
    default: {
      ProcessColor rgb = to_rgb();
      HueParts p = hue_of(rgb.m_c[0], rgb.m_c[1], rgb.m_c[2]);
      float l = (p.max + p.min) / 2.0f;
      float s = 0.0f;
      if (p.max != p.min) {
        // The divisor is the widest spread this lightness allows, and it changes form at l = 0.5.
        // For (1, 0.5, 0.5) the sum is 1.5, so s = 0.5 / (2 - 1.5) = 1.
        s = p.max + p.min <= 1.0f ? (p.max - p.min) / (p.max + p.min) : (p.max - p.min) / (2.0f - p.max - p.min);
      }
      return hsl(p.hue, s, l, clamp01(rgb.m_c[3]));
    }
  }
}

ProcessColor ProcessColor::to_hsv() const {
  const auto& c = m_c;
  switch (m_kind) {
    case Kind::Hsv: return *this;
    case Kind::Hsl: {
      float v = c[2] + c[1] * std::min(c[2], 1.0f - c[2]);
      // The guard avoids dividing by zero for black. For saturation 1 and lightness 0.5, v is 1
      // and s is 2 * (1 - 0.5) = 1.
      float s = v == 0.0f ? 0.0f : 2.0f * (1.0f - c[2] / v);
      return hsv(c[0], clamp01(s), clamp01(v), clamp01(c[3]));
    }
    default: {
      ProcessColor rgb = to_rgb();
      HueParts p = hue_of(rgb.m_c[0], rgb.m_c[1], rgb.m_c[2]);
      // Equal extremes also cover a max of zero, since hue_of returns no negative min; the
      // division is therefore never by zero.
      float s = p.max == p.min ? 0.0f : (p.max - p.min) / p.max;
      return hsv(p.hue, s, p.max, clamp01(rgb.m_c[3]));
    }
  }
}

ProcessColor ProcessColor::to_cmyk() const {
  const auto& c = m_c;
  switch (m_kind) {
    case Kind::Cmyk: return *this;
    case Kind::Luma: {
      float k = 1.0f - c[0];
      // A grey is built from all four inks in fixed proportions: white uses none, and black gives
      // 0.75, 0.68, 0.67 and 0.90. The same black held as RGB becomes black ink alone.
      return cmyk(0.75f * k, 0.68f * k, 0.67f * k, 0.90f * k);
    }
    case Kind::Rgb: {
      auto v = cmyk_from_rgb(c[0], c[1], c[2]);
      return cmyk(v[0], v[1], v[2], v[3]);
    }
    case Kind::LinearRgb: {
      auto v = cmyk_from_rgb(srgb_encode(c[0]), srgb_encode(c[1]), srgb_encode(c[2]));
      return cmyk(v[0], v[1], v[2], v[3]);
    }
    default: {
      ProcessColor rgb = to_rgb();
      auto v = cmyk_from_rgb(clamp01(rgb.m_c[0]), clamp01(rgb.m_c[1]), clamp01(rgb.m_c[2]));
      return cmyk(v[0], v[1], v[2], v[3]);
    }
  }
}

// Always four floats: a luma repeats its grey three times before the alpha, and hues are wrapped
// but stay in degrees. Hashing reads this layout too, so a change here changes hashes.
std::array<float, 4> ProcessColor::to_vec4() const {
  const auto& c = m_c;
  switch (m_kind) {
    case Kind::Luma: return {c[0], c[0], c[0], c[1]};
    case Kind::Oklch: return {c[0], c[1], wrap_hue(c[2]), c[3]};
    case Kind::Hsl:
    case Kind::Hsv: return {wrap_hue(c[0]), c[1], c[2], c[3]};
    default: return c;
  }
}

std::array<uint8_t, 4> ProcessColor::to_vec4_u8() const {
  auto v = to_vec4();
  return {to_byte(v[0]), to_byte(v[1]), to_byte(v[2]), to_byte(v[3])};
}

SharedString ProcessColor::to_hex() const {
  ProcessColor rgb = to_rgb();
  uint8_t bytes[4];
  for (size_t i = 0; i < 4; ++i) {
    // An exact half goes to the even neighbour, unlike in to_byte: 2.5 becomes 2 rather than 3.
    // This relies on the default rounding mode.
    float v = std::nearbyint(std::min(rgb.m_c[i] * 255.0f, 255.0f));  // ties to even
    bytes[i] = v > 0.0f ? static_cast<uint8_t>(v) : 0;
  }
  // Tested after rounding, so an alpha of 0.999, which rounds to 255, is also left out.
  if (bytes[3] == 255) return SharedString(fmt::format("#{:02x}{:02x}{:02x}", bytes[0], bytes[1], bytes[2]));
  return SharedString(fmt::format("#{:02x}{:02x}{:02x}{:02x}", bytes[0], bytes[1], bytes[2], bytes[3]));
}

Array ProcessColor::components(bool alpha) const {
  auto ratio = [](float x) { return Value(Ratio(finite_or_zero(x))); };
  auto number = [](float x) { return Value(finite_or_zero(x)); };
  auto angle = [](float h) { return Value(Angle::deg(wrap_hue64(h))); };
  const auto& c = m_c;
  std::vector<Value> items;
  switch (m_kind) {
    case Kind::Luma: items = {ratio(c[0]), ratio(c[1])}; break;
    case Kind::Oklab: items = {ratio(c[0]), number(c[1]), number(c[2]), ratio(c[3])}; break;
    case Kind::Oklch: items = {ratio(c[0]), number(c[1]), angle(c[2]), ratio(c[3])}; break;
    case Kind::Rgb:
    case Kind::LinearRgb:
    case Kind::Cmyk: items = {ratio(c[0]), ratio(c[1]), ratio(c[2]), ratio(c[3])}; break;
    case Kind::Hsl:
    case Kind::Hsv: items = {angle(c[0]), ratio(c[1]), ratio(c[2]), ratio(c[3])}; break;
  }
  // Alpha is the last item in every kind but CMYK, where dropping the last item would lose the
  // black ink.
  if (!alpha && m_kind != Kind::Cmyk) items.pop_back();
  Array out;
  for (Value& item : items) out.push(std::move(item));
  return out;
}

SharedString ProcessColor::repr() const {
  const auto& c = m_c;
  // Written as a negated equality so that a NaN alpha is shown too.
  auto alpha_shown = [&](float a) { return !(a == 1.0f); };
  auto call = [](std::string_view name, std::initializer_list<SharedString> args) {
    std::string out(name);
    out += '(';
    bool first = true;
    for (const SharedString& arg : args) {
      if (!first) out += ", ";
      out += arg.view();
      first = false;
    }
    out += ')';
    return SharedString(out);
  };
  auto call4 = [&](std::string_view name, SharedString a, SharedString b, SharedString d, float alpha) {
    if (alpha_shown(alpha)) return call(name, {a, b, d, percent(alpha)});
    return call(name, {a, b, d});
  };
  switch (m_kind) {
    case Kind::Luma: return alpha_shown(c[1]) ? call("luma", {percent(c[0]), percent(c[1])}) : call("luma", {percent(c[0])});
    case Kind::Oklab: return call4("oklab", percent(c[0]), number(c[1]), number(c[2]), c[3]);
    case Kind::Oklch: return call4("oklch", percent(c[0]), number(c[1]), degrees(c[2]), c[3]);
    // Printed from rounded bytes, so channel values finer than 1 / 255 are lost in this form.
    case Kind::Rgb: return call("rgb", {repr::repr_str(to_hex())});
    case Kind::LinearRgb: return call4("color.linear-rgb", percent(c[0]), percent(c[1]), percent(c[2]), c[3]);
    case Kind::Cmyk: return call("cmyk", {percent(c[0]), percent(c[1]), percent(c[2]), percent(c[3])});
    case Kind::Hsl: return call4("color.hsl", degrees(c[0]), percent(c[1]), percent(c[2]), c[3]);
    case Kind::Hsv: return call4("color.hsv", degrees(c[0]), percent(c[1]), percent(c[2]), c[3]);
  }
  return "";
}

MessageResult<ProcessColor> ProcessColor::from_str(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  // Letters are checked before length, so a text wrong in both ways reports the letters. An empty
  // text passes this loop and fails on its length.
  for (char ch : text) {
    if (hex_digit(ch) < 0) return Err(SharedString("color string contains non-hexadecimal letters"));
  }
  // Opaque unless the text has a fourth component to overwrite the 255.
  std::array<int, 4> bytes = {0, 0, 0, 255};
  switch (text.size()) {
    case 3:
    case 4:
      // Multiplying by 17 doubles the digit: a is 10 * 17 = 170, the same as aa.
      for (size_t i = 0; i < text.size(); ++i) bytes[i] = hex_digit(text[i]) * 17;
      break;
    case 6:
    case 8:
      for (size_t i = 0; i < text.size() / 2; ++i) bytes[i] = hex_digit(text[2 * i]) * 16 + hex_digit(text[2 * i + 1]);
      break;
    default: return Err(SharedString("color string has wrong length"));
  }
  return rgb(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f);
}

// Colours of different kinds are never equal, even if they look the same; convert one first to
// compare them.
bool operator==(const ProcessColor& a, const ProcessColor& b) {
  if (a.m_kind != b.m_kind) return false;
  const auto& x = a.m_c;
  const auto& y = b.m_c;
  switch (a.m_kind) {
    case Kind::Luma: return quantize(x[0]) == quantize(y[0]);
    case Kind::Oklab:
    case Kind::LinearRgb:
    case Kind::Cmyk: return x[0] == y[0] && x[1] == y[1] && x[2] == y[2] && x[3] == y[3];
    case Kind::Oklch:
      // Hues a full turn apart count as equal, such as -30 and 330.
      return x[0] == y[0] && x[1] == y[1] && reduce_hue(x[2]) == reduce_hue(y[2]) && x[3] == y[3];
    case Kind::Rgb:
      for (size_t i = 0; i < 4; ++i) {
        // Compared as bytes, so values that differ by less than a step can match: 0.5 and 0.501
        // both quantize to 128.
        if (quantize(x[i]) != quantize(y[i])) return false;
      }
      return true;
    case Kind::Hsl:
    case Kind::Hsv:
      return reduce_hue(x[0]) == reduce_hue(y[0]) && x[1] == y[1] && x[2] == y[2] && x[3] == y[3];
  }
  return false;
}

namespace {

template <class H>
void hash_process(const ProcessColor& color, H& h) {
  // The kind goes in first, so the same four numbers in two colour spaces feed the hasher
  // different data.
  h.write_usize(static_cast<uint64_t>(color.kind()));
  for (float v : color.to_vec4()) h.write_u32(std::bit_cast<uint32_t>(v));
}

}  // namespace

void ProcessColor::hash(StableHasher& h) const { hash_process(*this, h); }
void ProcessColor::hash(DynHasher& h) const { hash_process(*this, h); }

}  // namespace runel
