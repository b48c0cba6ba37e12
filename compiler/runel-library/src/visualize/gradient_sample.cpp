// Reading colours off a gradient, and the helpers that painting code uses on gradients.
#include "runel/library/visualize/gradient.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "visualize/unit_math.h"

namespace runel {

namespace {

// Finds the colour of a gradient at an offset, and splits the curve between two stops into pieces
// that plain sRGB mixing can follow. Ratios and angles are both reduced to an offset from 0 to 1,
// whose neighbouring stops are found by binary search and mixed in the gradient's own space. The
// iterator at the end halves a piece until its sRGB mix comes close to the sampled colour, and
// keeps its place in k and n between calls.
constexpr double kTau = 6.28318530717958647692;

double zero_if_nan(double v) { return std::isnan(v) ? 0.0 : v; }

using unit_math::wrap_turn;

Color mix_two(const Color& a, double wa, const Color& b, double wb, const ColorSpace& space) {
  std::array<WeightedColor, 2> colors{WeightedColor{a, wa}, WeightedColor{b, wb}};
  HintedResult<Color> mixed = Color::mix_weighted(colors, space);
  // The weights sum to 1 and both colours are in `space`, so the mix cannot fail.
  return mixed.is_ok() ? mixed.release_value() : a;
}

}  // namespace

// Needs at least one stop, with offsets in ascending order: the search is binary and the ends are
// read without a check.
Color sample_stops(const std::vector<ColorStop>& stops, const ColorSpace& space, double t) {
  t = std::clamp(zero_if_nan(t), 0.0, 1.0);
  auto first_not_below = std::lower_bound(stops.begin(), stops.end(), t,
                                          [](const ColorStop& stop, double v) { return stop.second.get() < v; });
  size_t i = static_cast<size_t>(first_not_below - stops.begin());
  if (i == 0) {
    // Of several stops at 0 the last one wins.
    size_t j = 0;
    while (j + 1 < stops.size() && stops[j + 1].second.get() == 0) j++;
    return stops[j].first;
  }
  if (i >= stops.size()) return stops.back().first;
  const auto& [c0, t0] = stops[i - 1];
  const auto& [c1, t1] = stops[i];
  // Here t0 < t <= t1, so the divisor is above 0 even when stops share an offset. Between stops at
  // 0.2 and 0.6, t = 0.3 gives u = 0.25.
  double u = (t - t0.get()) / (t1.get() - t0.get());
  return mix_two(c0, 1 - u, c1, u, space);
}

Color Gradient::sample(RatioOrAngle t) const {
  double r;
  if (const Angle* angle = std::get_if<Angle>(&t)) {
    r = zero_if_nan(wrap_turn(angle->to_rad()) / kTau);
  } else {
    r = std::get<Ratio>(t).get();
  }
  return sample_stops(stops(), space(), std::clamp(zero_if_nan(r), 0.0, 1.0));
}

Angle Gradient::correct_aspect_ratio(Angle angle, Ratio aspect_ratio) {
  // An angle of 45 degrees at a ratio of 2 becomes atan2(0.354, 0.707), about 26.6 degrees.
  double a = zero_if_nan(std::atan2(angle.sin() / std::abs(aspect_ratio.get()), angle.cos()));
  return Angle::rad(zero_if_nan(wrap_turn(a)));
}

HintedResult<RgbInterpolationStops> generate_intermediate_stops_for_rgb_interpolation(
    const Gradient& gradient, const std::optional<std::pair<double, Color>>& first,
    const std::optional<std::pair<double, Color>>& second) {
  if (!first || !second) return Err(diag::internal_error("a stop pair needs both stops"));
  return RgbInterpolationStops{.first_color = first->second,
                               .second_color = second->second,
                               .gradient = gradient,
                               .t0 = first->first,
                               .distance = second->first - first->first,
                               .k = 1,
                               .n = 1,
                               .second_offset = second->first};
}

namespace {

// Euclidean distance of the alpha-premultiplied red, green and blue components.
double rgb_distance(const Color& a, const Color& b) {
  std::array<float, 4> x = a.to_rgb().to_vec4();
  std::array<float, 4> y = b.to_rgb().to_vec4();
  double sum = 0;
  for (size_t i = 0; i < 3; i++) {
    double d = static_cast<double>(x[i]) * x[3] - static_cast<double>(y[i]) * y[3];
    sum += d * d;
  }
  return std::sqrt(sum);
}

}  // namespace

std::optional<std::pair<double, Color>> RgbInterpolationStops::next() {
  if (k > n) return std::nullopt;
  for (;;) {
    // The piece under test runs from (k - 1) / n to k / n of the distance, and first_color is the
    // colour at its left end.
    double right = t0 + k * distance / n;
    Color right_color = k == n ? second_color : gradient.sample(Ratio(right));
    double middle = t0 + (k - 0.5) * distance / n;
    Color sampled = gradient.sample(Ratio(middle));
    Color mixed = mix_two(first_color, 0.5, right_color, 0.5, ColorSpace::Srgb);
    if (rgb_distance(sampled, mixed) > 0.001 && n < 64) {
      n *= 2;
      // The left end stays where it was: piece 2 of 2 becomes piece 3 of 4, which still starts at
      // one half.
      k = 2 * k - 1;
      continue;
    }
    if (k == n) {
      k = n + 1;  // done
      return std::nullopt;
    }
    first_color = right_color;
    // Reducing the fraction keeps the position but widens the step again: after 2/4 comes 1/2, and
    // the next call tests the whole second half.
    while (k % 2 == 0 && n % 2 == 0) {
      k /= 2;
      n /= 2;
    }
    k += 1;
    return std::pair<double, Color>(right, std::move(right_color));
  }
}

}  // namespace runel
