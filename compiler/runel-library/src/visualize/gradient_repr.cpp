// The representation and debug texts of gradients.
#include "runel/library/visualize/gradient.h"

#include <cmath>
#include <limits>
#include <string>

#include "runel/library/foundations/repr.h"
#include "visualize/unit_math.h"

namespace runel {

namespace {

constexpr double kReprPi = 3.14159265358979323846;
constexpr double kEps = std::numeric_limits<double>::epsilon();

std::string percent(Ratio r) { return repr::format_float(r.get() * 100, 2, false, "%").str(); }
// Dividing by the radians in one degree converts the angle: a quarter turn, π/2, gives 90.
std::string degrees(Angle a) { return repr::format_float(a.to_rad() / (kReprPi / 180), 2, false, "deg").str(); }

using unit_math::wrap_turn;

// A process space shows as its colour constructor's name, a colorant's space as the colorant.
std::string space_repr(const ColorSpace& space) {
  // A space is either a colorant's or a process space, so once spot() is null the dereference of
  // process() below holds.
  if (const SpotColorant* spot = space.spot()) return spot->repr().str();
  switch (*space.process()) {
    case ProcessColorSpace::Oklab: return "oklab";
    case ProcessColorSpace::Oklch: return "oklch";
    case ProcessColorSpace::Srgb: return "rgb";
    case ProcessColorSpace::D65Gray: return "luma";
    case ProcessColorSpace::LinearRgb: return "linear-rgb";
    case ProcessColorSpace::Hsl: return "hsl";
    case ProcessColorSpace::Hsv: return "hsv";
    case ProcessColorSpace::Cmyk: return "cmyk";
  }
  return "oklab";
}

// Space, relative placement, stops and the closing parenthesis.
SharedString finish(std::string out, const ColorSpace& space, std::optional<RelativeTo> relative,
                    const std::vector<ColorStop>& stops) {
  // Oklab is left out as the default. Each optional part ends in its own comma and space, because
  // the stops follow directly.
  if (space != ColorSpace(ProcessColorSpace::Oklab)) out += "space: " + space_repr(space) + ", ";
  if (relative) out += std::string("relative: ") + (*relative == RelativeTo::Self_ ? "\"self\"" : "\"parent\"") + ", ";
  for (size_t i = 0; i < stops.size(); i++) {
    // The separator goes before each stop but the first, so nothing trails before the closing
    // parenthesis.
    if (i > 0) out += ", ";
    out += "(" + stops[i].first.repr().str() + ", " + percent(stops[i].second) + ")";
  }
  out += ")";
  return SharedString(out);
}

std::string axes(const Axes<Ratio>& a) { return "(" + percent(a.x) + ", " + percent(a.y) + ")"; }

// Unlike finish, this prints offsets in their debug form and not as rounded percentages.
std::string stops_debug(const std::vector<ColorStop>& stops) {
  std::string out = "[";
  for (size_t i = 0; i < stops.size(); i++) {
    if (i > 0) out += ", ";
    out += "(" + stops[i].first.repr().str() + ", " + stops[i].second.debug() + ")";
  }
  return out + "]";
}

std::string relative_debug(std::optional<RelativeTo> relative) {
  if (!relative) return "Auto";
  return *relative == RelativeTo::Self_ ? "Custom(Self_)" : "Custom(Parent)";
}

std::string axes_debug(const Axes<Ratio>& a) { return "Axes(" + a.x.debug() + ", " + a.y.debug() + ")"; }

}  // namespace

namespace {

// The direction words for the four axis directions, else the angle; nothing for left to right.
std::string linear_direction(Angle angle) {
  // The wrapped value serves only for the comparisons; an angle that matches no direction is
  // printed as it was given.
  double a = wrap_turn(angle.to_rad());
  if (std::abs(a) < kEps) return "";
  // Angles are floating-point multiples of π, so they are compared within an epsilon. The four
  // values are those Gradient::linear assigns to the directions, so a gradient made with `dir:
  // ttb` shows that word again, while 45° shows as an angle.
  if (std::abs(a - kReprPi / 2) < kEps) return "dir: ttb, ";
  if (std::abs(a - kReprPi) < kEps) return "dir: rtl, ";
  if (std::abs(a - 3 * kReprPi / 2) < kEps) return "dir: btt, ";
  return "angle: " + degrees(angle) + ", ";
}

}  // namespace

SharedString LinearGradient::repr() const {
  return finish("gradient.linear(" + linear_direction(angle), space, relative, stops);
}

// Names only what differs from the defaults of Gradient::radial. A centre of (50%, 50%) with
// radius 30% shows just the radius before the stops.
SharedString RadialGradient::repr() const {
  std::string out = "gradient.radial(";
  if (center.x.get() != 0.5 || center.y.get() != 0.5) out += "center: " + axes(center) + ", ";
  if (radius.get() != 0.5) out += "radius: " + percent(radius) + ", ";
  // The comparison is with the actual centre, not with 50%, since an auto focal centre is stored
  // as a copy of the centre.
  if (!(focal_center == center)) out += "focal-center: " + axes(focal_center) + ", ";
  if (focal_radius.get() != 0) out += "focal-radius: " + percent(focal_radius) + ", ";
  return finish(std::move(out), space, relative, stops);
}

// The angle is shown in degrees even for quarter turns, because conic takes no `dir`.
SharedString ConicGradient::repr() const {
  std::string out = "gradient.conic(";
  if (std::abs(wrap_turn(angle.to_rad())) > kEps) out += "angle: " + degrees(angle) + ", ";
  if (center.x.get() != 0.5 || center.y.get() != 0.5) out += "center: " + axes(center) + ", ";
  return finish(std::move(out), space, relative, stops);
}

SharedString Gradient::repr() const {
  return std::visit([](const auto& arc) { return arc->repr(); }, m_repr);
}

// Unlike repr, this writes out all fields, defaults included, so two gradients with the same repr
// can still differ here, for instance in anti_alias.
std::string Gradient::debug() const {
  std::string space_text = space_repr(space());
  // The end shared by all three kinds. It includes the closing brace, so the kind's own fields
  // must come before it.
  std::string tail = ", space: " + space_text + ", relative: " + relative_debug(relative()) +
                     ", anti_alias: " + (anti_alias() ? "true" : "false") + " }";
  if (const LinearGradient* g = as_linear()) {
    return "LinearGradient { stops: " + stops_debug(g->stops) + ", angle: " + g->angle.debug() + tail;
  }
  if (const RadialGradient* g = as_radial()) {
    return "RadialGradient { stops: " + stops_debug(g->stops) + ", center: " + axes_debug(g->center) +
           ", radius: " + g->radius.debug() + ", focal_center: " + axes_debug(g->focal_center) +
           ", focal_radius: " + g->focal_radius.debug() + tail;
  }
  // Not null here, since the other two kinds have returned above.
  const ConicGradient* g = as_conic();
  return "ConicGradient { stops: " + stops_debug(g->stops) + ", angle: " + g->angle.debug() +
         ", center: " + axes_debug(g->center) + tail;
}

}  // namespace runel
