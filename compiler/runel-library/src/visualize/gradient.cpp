// Gradient construction, stop processing, the derived gradients and the casts of their arguments.
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/color_natives.h"

#include <bit>
#include <cmath>
#include <limits>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/layout/dir.h"
#include "runel/memo/cache.h"
#include "runel/utils/hash.h"
#include "visualize/unit_math.h"

namespace runel {

namespace {

using unit_math::kPi;
using unit_math::nan_free;

Diagnostics error_at(Span span, std::string_view message) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message)};
}
Diagnostics error_at(Span span, std::string_view message, std::string_view hint) {
  return Diagnostics{CompilerDiagnostic::error_at_str(span, message).and_hint_str(hint)};
}

Diagnostics too_few_stops(Span span) {
  return error_at(span, "a gradient must have at least two stops", "try filling the shape with a single color instead");
}

// The default centre of radial and conic gradients, used when the `center` argument is absent and
// by default_of_kind.
const Axes<Ratio> kHalf(Ratio(0.5), Ratio(0.5));

// An array of exactly two ratios.
SourceResult<Axes<Ratio>> ratio_axes(const Array& array, Span span) {
  // The length is checked before either entry is read, so the two indexed reads below stay in
  // range. A cast error is reported at the span of the whole array, not of the entry.
  if (array.size() != 2) return Err(error_at(span, "point array must contain exactly two entries"));
  auto x = from_value<Ratio>(array.as_slice()[0]);
  if (x.is_err()) return Err(x.error().into_diagnostics(span));
  auto y = from_value<Ratio>(array.as_slice()[1]);
  if (y.is_err()) return Err(y.error().into_diagnostics(span));
  return Axes<Ratio>(x.release_value(), y.release_value());
}

// An absent argument gives an empty optional, which lets callers fall back with value_or. One that
// is present but malformed is an error and never falls back.
SourceResult<std::optional<Axes<Ratio>>> take_ratio_axes(Args& args, std::string_view name) {
  std::optional<Spanned<Array>> array = RUNEL_TRY(args.take_named<Spanned<Array>>(name));
  if (!array) return std::optional<Axes<Ratio>>();
  return std::optional<Axes<Ratio>>(RUNEL_TRY(ratio_axes(array->v, array->span)));
}

// Every positional argument as a stop; the first that is no stop ends the call with one error.
SourceResult<std::vector<Spanned<GradientStop>>> take_stops(Args& args) {
  std::vector<Spanned<GradientStop>> stops;
  for (;;) {
    std::optional<Spanned<GradientStop>> stop = RUNEL_TRY(args.take_positional<Spanned<GradientStop>>());
    if (!stop) return stops;
    stops.push_back(std::move(*stop));
  }
}

// `relative`: absent and auto both mean automatic.
SourceResult<std::optional<RelativeTo>> take_relative(Args& args) {
  std::optional<Smart<RelativeTo>> relative = RUNEL_TRY(args.take_named<Smart<RelativeTo>>("relative"));
  if (!relative || relative->is_auto()) return std::optional<RelativeTo>();
  return std::optional<RelativeTo>(relative->custom_value());
}

// The leading tag byte keeps the two families of spaces apart in the key: without it the single
// byte of a process space could run into the bytes a colorant writes.
void hash_space(StableHasher& h, const ColorSpace& space) {
  if (const ProcessColorSpace* p = space.process()) {
    h.write_u8(0);
    h.write_u8(static_cast<uint8_t>(*p));
  } else {
    h.write_u8(1);
    space.spot()->hash(h);
  }
}

// The stops vote with equal weight 1.0 and their offsets play no part, so moving a stop doesn't
// change the space chosen. It only runs when no space was given.
ColorSpace default_space(const std::vector<Spanned<GradientStop>>& stops) {
  std::vector<WeightedColor> colors;
  colors.reserve(stops.size());
  for (const Spanned<GradientStop>& stop : stops) colors.push_back(WeightedColor{stop.v.color, 1.0});
  return Color::mix_space(colors);
}

// A failed conversion is reported at the stop that caused it, not at the call.
SourceResult<Color> convert(const Spanned<GradientStop>& stop, const ColorSpace& space) {
  HintedResult<Color> converted = stop.v.color.to_space(space);
  if (converted.is_err()) return Err(converted.error().into_diagnostics(stop.span));
  return converted.release_value();
}

using ProcessedStops = std::pair<std::vector<ColorStop>, ColorSpace>;

// Works in one of two modes: with no offsets the stops are spread evenly, with any offset all of
// them must have one. It needs at least two stops, which linear, radial and conic check
// beforehand.
SourceResult<ProcessedStops> process_stops_uncached(const std::vector<Spanned<GradientStop>>& stops,
                                                    const std::optional<ColorSpace>& given) {
  ColorSpace space = given ? *given : default_space(stops);
  std::vector<ColorStop> out;
  out.reserve(stops.size());

  bool any_offset = false;
  for (const Spanned<GradientStop>& stop : stops) any_offset |= stop.v.offset.has_value();

  if (!any_offset) {
    // The stops divide the range into size - 1 gaps. Three stops give last = 2 and the offsets 0,
    // 0.5 and 1; a single stop would divide 0 by 0.
    double last = static_cast<double>(stops.size()) - 1;
    for (size_t i = 0; i < stops.size(); i++) {
      Color color = RUNEL_TRY(convert(stops[i], space));
      out.emplace_back(std::move(color), Ratio(static_cast<double>(i) / last));
    }
    return ProcessedStops(std::move(out), std::move(space));
  }

  // Starting below every finite number lets the first offset through whatever it is. A negative
  // one, say -10%, therefore passes the order check and is refused by the range check in the
  // second loop.
  double previous = -std::numeric_limits<double>::infinity();
  // This pass looks at the whole list before any colour is converted, so a missing or misordered
  // offset is reported ahead of a failed conversion or an offset out of range.
  for (const Spanned<GradientStop>& stop : stops) {
    if (!stop.v.offset) {
      return Err(error_at(stop.span, "either all stops must have an offset or none of them can",
                          "try adding an offset to all stops"));
    }
    double offset = stop.v.offset->get();
    // Equal neighbours are allowed: two stops at 50% with different colours make a hard edge
    // there.
    if (offset < previous) return Err(error_at(stop.span, "offsets must be in monotonic order"));
    previous = offset;
  }
  for (const Spanned<GradientStop>& stop : stops) {
    Color color = RUNEL_TRY(convert(stop, space));
    double offset = stop.v.offset->get();
    // The range check follows the conversion, so a stop that fails both reports its colour.
    if (offset > 1 || offset < 0) return Err(error_at(stop.span, "offset must be between 0 and 1"));
    out.emplace_back(std::move(color), Ratio(offset));
  }
  // The offsets are known to ascend here, so the front and back stops hold the extremes and must
  // be exactly 0 and 1. The list can't be empty, since this branch needs at least one stop with an
  // offset.
  if (out.front().second.get() != 0) {
    return Err(error_at(stops.front().span, "first stop must have an offset of 0", "try setting this stop to `0%`"));
  }
  if (out.back().second.get() != 1) {
    return Err(error_at(stops.back().span, "last stop must have an offset of 100%", "try setting this stop to `100%`"));
  }
  return ProcessedStops(std::move(out), std::move(space));
}

// Keyed by the hash of the stops (colours, offsets, spans) and the space argument, and untracked;
// a failing stop list is kept like a success. Never freed.
memo::Cache<SourceResult<ProcessedStops>>& stop_cache() {
  static auto* cache = new memo::Cache<SourceResult<ProcessedStops>>("gradient_stops");
  return *cache;
}

// Drops stops equal in colour and offset to the one before.
void dedup(std::vector<ColorStop>& stops) {
  std::vector<ColorStop> out;
  out.reserve(stops.size());
  for (ColorStop& stop : stops) {
    // The comparison is with the last stop kept, so a run of three equal stops shrinks to one.
    // Stops that share only the offset (a hard edge) or only the colour (a flat stretch) both
    // stay.
    if (!out.empty() && out.back().first == stop.first && out.back().second == stop.second) continue;
    out.push_back(std::move(stop));
  }
  stops = std::move(out);
}

}  // namespace

// Everything that can change the result or its error text must go into the key, or two different
// calls would share one entry. A new input to process_stops_uncached has to be hashed here too.
SourceResult<ProcessedStops> Gradient::process_stops(const std::vector<Spanned<GradientStop>>& stops,
                                                     const std::optional<ColorSpace>& space) {
  StableHasher h;
  h.write_length_prefix(stops.size());
  for (const Spanned<GradientStop>& stop : stops) {
    stop.v.color.hash(h);
    // The presence byte separates a stop without an offset from one with it, so the bytes that
    // follow can't be read two ways.
    h.write_u8(stop.v.offset.has_value());
    // The offset is hashed by its bits, so 0.0 and -0.0 get different keys though they compare
    // equal. That costs a second entry but not a wrong answer.
    if (stop.v.offset) h.write_u64(std::bit_cast<uint64_t>(stop.v.offset->get()));
    // Errors are cached along with their spans. Without the span in the key, the same faulty stops
    // written in a second place would be reported at the first.
    stop.span.hash(h);
  }
  h.write_u8(space.has_value());
  if (space) hash_space(h, *space);
  return stop_cache().call(h.finish128(), [&] { return process_stops_uncached(stops, space); });
}

namespace {

Gradient default_of_kind(Gradient::Kind kind) {
  // Black at 0 and white at 1. These stops skip process_stops but already keep its rules:
  // ascending, starting at 0 and ending at 1.
  std::vector<ColorStop> stops{{Color(ProcessColor::oklab(0, 0, 0)), Ratio(0)}, {Color(ProcessColor::oklab(1, 0, 0)), Ratio(1)}};
  switch (kind) {
    case Gradient::Kind::Linear: {
      LinearGradient g;
      g.stops = std::move(stops);
      return Gradient(std::move(g));
    }
    case Gradient::Kind::Radial: {
      RadialGradient g;
      g.stops = std::move(stops);
      // The focal centre must follow the centre here, as it does in Gradient::radial when
      // `focal-center` is auto. RadialGradient::repr leaves it out for the same reason.
      g.center = g.focal_center = kHalf;
      g.radius = Ratio(0.5);
      return Gradient(std::move(g));
    }
    // Conic leaves the switch and is built below, so the function returns a gradient on every
    // path.
    case Gradient::Kind::Conic: break;
  }
  ConicGradient g;
  g.stops = std::move(stops);
  g.center = kHalf;
  return Gradient(std::move(g));
}

}  // namespace

// The variant alternative is what records the kind. Copying a Gradient copies the Arc it holds,
// which is why ptr_eq can serve as a shortcut and writes go through make_mut.
Gradient::Gradient(LinearGradient g) : m_repr(Arc<LinearGradient>::make(std::move(g))) {}
Gradient::Gradient(RadialGradient g) : m_repr(Arc<RadialGradient>::make(std::move(g))) {}
Gradient::Gradient(ConicGradient g) : m_repr(Arc<ConicGradient>::make(std::move(g))) {}
Gradient::Gradient(Kind kind) : Gradient(default_of_kind(kind)) {}
Gradient::Gradient(const Gradient& other) = default;
Gradient::Gradient(Gradient&& other) noexcept = default;
Gradient& Gradient::operator=(const Gradient& other) = default;
Gradient& Gradient::operator=(Gradient&& other) noexcept = default;
Gradient::~Gradient() = default;

// Stops, relative, then angle and (only without an angle) dir. Nothing is finished here: a `dir`
// beside an `angle` is left over for the caller to reject.
SourceResult<Gradient> Gradient::linear(Args& args) {
  Span span = args.span();
  std::vector<Spanned<GradientStop>> stops = RUNEL_TRY(take_stops(args));
  std::optional<ColorSpace> space = RUNEL_TRY(args.take_named<ColorSpace>("space"));
  std::optional<RelativeTo> relative = RUNEL_TRY(take_relative(args));
  std::optional<Angle> angle = RUNEL_TRY(args.take_named<Angle>("angle"));
  if (!angle) {
    std::optional<Dir> dir = RUNEL_TRY(args.take_named<Dir>("dir"));
    // Without a `dir` the gradient runs left to right. The angle grows from there through top to
    // bottom, so TTB is a quarter turn and BTT three quarters; linear_direction turns the same
    // four angles back into words.
    switch (dir ? dir->kind() : Dir::LTR) {
      case Dir::LTR: angle = Angle::zero(); break;
      case Dir::RTL: angle = Angle::rad(kPi); break;
      case Dir::TTB: angle = Angle::rad(kPi / 2); break;
      case Dir::BTT: angle = Angle::rad(3 * kPi / 2); break;
    }
  }
  // The count is checked only after the arguments are taken, so a bad `angle` or `space` is
  // reported first. It must come before process_stops, whose even spacing divides by the count
  // minus one.
  if (stops.size() < 2) return Err(too_few_stops(span));
  ProcessedStops processed = RUNEL_TRY(process_stops(stops, space));
  return Gradient(LinearGradient{.stops = std::move(processed.first),
                                 .angle = *angle,
                                 .space = std::move(processed.second),
                                 .relative = relative,
                                 .anti_alias = true});
}

// Takes all arguments and rejects leftovers, then checks the geometry, and processes the stops
// last. An error in the circles thus hides one in the stop offsets.
SourceResult<Gradient> Gradient::radial(Args& args) {
  Span span = args.span();
  std::vector<Spanned<GradientStop>> stops = RUNEL_TRY(take_stops(args));
  std::optional<ColorSpace> space = RUNEL_TRY(args.take_named<ColorSpace>("space"));
  std::optional<RelativeTo> relative = RUNEL_TRY(take_relative(args));
  Axes<Ratio> center = RUNEL_TRY(take_ratio_axes(args, "center")).value_or(kHalf);
  std::optional<Spanned<Ratio>> radius_given = RUNEL_TRY(args.take_named<Spanned<Ratio>>("radius"));
  // A default has no place in the source, hence the detached span.
  Spanned<Ratio> radius = radius_given ? *radius_given : Spanned<Ratio>(Ratio(0.5), Span::detached());
  std::optional<Spanned<Smart<Array>>> focal_given =
      RUNEL_TRY(args.take_named<Spanned<Smart<Array>>>("focal-center"));
  std::optional<Axes<Ratio>> focal_center;
  // An absent `focal-center` and an explicit auto both leave the optional empty, and it then falls
  // back to the centre once that is known.
  if (focal_given && focal_given->v.is_custom()) {
    focal_center = RUNEL_TRY(ratio_axes(focal_given->v.custom_value(), focal_given->span));
  }
  std::optional<Spanned<Ratio>> focal_radius_given = RUNEL_TRY(args.take_named<Spanned<Ratio>>("focal-radius"));
  Spanned<Ratio> focal_radius =
      focal_radius_given ? *focal_radius_given : Spanned<Ratio>(Ratio(0), Span::detached());
  RUNEL_TRY(std::move(args).finish());

  if (stops.size() < 2) return Err(too_few_stops(span));
  // Equal radii pass this check but fail the next one, because their difference of 0 is never
  // greater than the distance d.
  if (focal_radius.v > radius.v) {
    return Err(error_at(focal_radius.span, "the focal radius must be smaller than the end radius",
                        "try using a focal radius of `0%` instead"));
  }
  Axes<Ratio> focal = focal_center.value_or(center);
  double dx = nan_free(focal.x.get() - center.x.get());
  double dy = nan_free(focal.y.get() - center.y.get());
  double d = nan_free(std::sqrt(dx * dx + dy * dy));
  // The focal circle lies strictly inside when the distance between the centres is less than the
  // difference of the radii; touching counts as outside. With radius 50% and centres 20% apart, a
  // focal radius of 20% leaves 0.3 > 0.2 and passes, while 40% leaves 0.1 and is refused.
  if (radius.v.get() - focal_radius.v.get() <= d) {
    return Err(error_at(span, "the focal circle must be inside of the end circle",
                        "try using a focal center of `auto` instead"));
  }
  ProcessedStops processed = RUNEL_TRY(process_stops(stops, space));
  return Gradient(RadialGradient{.stops = std::move(processed.first),
                                 .center = center,
                                 .radius = radius.v,
                                 .focal_center = focal,
                                 .focal_radius = focal_radius.v,
                                 .space = std::move(processed.second),
                                 .relative = relative,
                                 .anti_alias = true});
}

// Follows the same steps as radial without the circle checks. There is no `dir` here: one that is
// passed is still left over when finish runs.
SourceResult<Gradient> Gradient::conic(Args& args) {
  Span span = args.span();
  std::vector<Spanned<GradientStop>> stops = RUNEL_TRY(take_stops(args));
  Angle angle = RUNEL_TRY(args.take_named<Angle>("angle")).value_or(Angle::zero());
  std::optional<ColorSpace> space = RUNEL_TRY(args.take_named<ColorSpace>("space"));
  std::optional<RelativeTo> relative = RUNEL_TRY(take_relative(args));
  Axes<Ratio> center = RUNEL_TRY(take_ratio_axes(args, "center")).value_or(kHalf);
  RUNEL_TRY(std::move(args).finish());

  if (stops.size() < 2) return Err(too_few_stops(span));
  ProcessedStops processed = RUNEL_TRY(process_stops(stops, space));
  return Gradient(ConicGradient{.stops = std::move(processed.first),
                                .angle = angle,
                                .center = center,
                                .space = std::move(processed.second),
                                .relative = relative,
                                .anti_alias = true});
}

// Null when the gradient is of another kind, so callers can use it as the kind test. The pointer
// borrows from the Arc and must not outlive the gradients that hold it; the first dereference
// reaches the Arc, the second the struct.
const LinearGradient* Gradient::as_linear() const {
  const auto* p = std::get_if<Arc<LinearGradient>>(&m_repr);
  return p ? &**p : nullptr;
}
const RadialGradient* Gradient::as_radial() const {
  const auto* p = std::get_if<Arc<RadialGradient>>(&m_repr);
  return p ? &**p : nullptr;
}
const ConicGradient* Gradient::as_conic() const {
  const auto* p = std::get_if<Arc<ConicGradient>>(&m_repr);
  return p ? &**p : nullptr;
}

bool Gradient::ptr_eq(const Gradient& other) const {
  // std::get throws when the alternative differs, so the kinds must be known to match before the
  // visit.
  if (m_repr.index() != other.m_repr.index()) return false;
  return std::visit(
      [&](const auto& arc) { return arc.ptr_eq(std::get<std::decay_t<decltype(arc)>>(other.m_repr)); }, m_repr);
}

// The lambda spells out its reference return type. With a deduced one it would return a copy, and
// the caller would get a reference to a dead temporary.
const std::vector<ColorStop>& Gradient::stops() const {
  return std::visit([](const auto& arc) -> const std::vector<ColorStop>& { return arc->stops; }, m_repr);
}
const ColorSpace& Gradient::space() const {
  return std::visit([](const auto& arc) -> const ColorSpace& { return arc->space; }, m_repr);
}
std::optional<RelativeTo> Gradient::relative() const {
  return std::visit([](const auto& arc) { return arc->relative; }, m_repr);
}
bool Gradient::anti_alias() const {
  return std::visit([](const auto& arc) { return arc->anti_alias; }, m_repr);
}

// This and the accessors below return an empty optional when the kind has no such property: a
// radial gradient has no angle, a linear one no centre, and only a radial one has a radius and a
// focal circle.
std::optional<Angle> Gradient::angle() const {
  if (const LinearGradient* g = as_linear()) return g->angle;
  if (const ConicGradient* g = as_conic()) return g->angle;
  return std::nullopt;
}
std::optional<Axes<Ratio>> Gradient::center() const {
  if (const RadialGradient* g = as_radial()) return g->center;
  if (const ConicGradient* g = as_conic()) return g->center;
  return std::nullopt;
}
std::optional<Ratio> Gradient::radius() const {
  if (const RadialGradient* g = as_radial()) return g->radius;
  return std::nullopt;
}
std::optional<Axes<Ratio>> Gradient::focal_center() const {
  if (const RadialGradient* g = as_radial()) return g->focal_center;
  return std::nullopt;
}
std::optional<Ratio> Gradient::focal_radius() const {
  if (const RadialGradient* g = as_radial()) return g->focal_radius;
  return std::nullopt;
}

namespace {

// The same kind and geometry with other stops and anti-aliasing.
Gradient with_stops(const Gradient& g, std::vector<ColorStop> stops, bool anti_alias) {
  if (const LinearGradient* l = g.as_linear()) {
    LinearGradient copy = *l;
    copy.stops = std::move(stops);
    copy.anti_alias = anti_alias;
    return Gradient(std::move(copy));
  }
  if (const RadialGradient* r = g.as_radial()) {
    RadialGradient copy = *r;
    copy.stops = std::move(stops);
    copy.anti_alias = anti_alias;
    return Gradient(std::move(copy));
  }
  // The dereference needs no test, since the other two kinds have already returned.
  ConicGradient copy = *g.as_conic();
  copy.stops = std::move(stops);
  copy.anti_alias = anti_alias;
  return Gradient(std::move(copy));
}

}  // namespace

// A derived gradient holds every stop in memory; past this many a count is refused rather than
// exhausting memory.
constexpr uint64_t kMaxDerivedStops = uint64_t{1} << 24;
constexpr std::string_view kTooManyStops = "the gradient would have too many stops";

// Cuts the gradient into n equal bands, each a pair of stops with one colour. With 4 steps and
// smoothness 0 the colours are sampled at 0, 1/3, 2/3 and 1, and the bands meet in hard edges at
// 0.25, 0.5 and 0.75.
SourceResult<Gradient> Gradient::sharp(Spanned<uint64_t> steps, Spanned<Ratio> smoothness) const {
  // Two is also the least the sampling below can take, as it divides by the number of steps minus
  // one.
  if (steps.v < 2) return Err(error_at(steps.span, "sharp gradients must have at least two stops"));
  // Each step yields two stops, so the limit on steps is half the limit on stops: 8388608.
  if (steps.v > kMaxDerivedStops / 2) return Err(error_at(steps.span, kTooManyStops));
  if (smoothness.v.get() < 0 || smoothness.v.get() > 1) {
    return Err(error_at(smoothness.span, "smoothness must be between 0 and 1"));
  }
  size_t n = steps.v;
  double nf = static_cast<double>(n);
  // The inset on each inner side of a band, at most a quarter of its width. With 4 steps and
  // smoothness 1 it is 1/16, so the second band is flat from 0.3125 to 0.4375 and blends over
  // 0.125 to each neighbour.
  double s = smoothness.v.get() / (4 * nf);
  std::vector<ColorStop> stops;
  stops.reserve(2 * n);
  for (size_t i = 0; i < n; i++) {
    double fi = static_cast<double>(i);
    // Dividing by n - 1 rather than n makes the first band take the colour at 0 and the last the
    // colour at 1.
    Color color = sample(Ratio(nan_free(fi / (nf - 1))));
    // The outer edges get no inset, so the result still starts at 0 and ends at 1.
    double start = fi / nf + (i == 0 ? 0 : s);
    double end = (fi + 1) / nf - (i + 1 == n ? 0 : s);
    stops.emplace_back(color, Ratio(nan_free(start)));
    stops.emplace_back(std::move(color), Ratio(nan_free(end)));
  }
  // With smoothness 0 a band ends exactly where the next begins. If both have the same colour, the
  // doubled stop goes.
  dedup(stops);
  // Anti-aliasing is switched off whatever the source had, and a later repeat carries that on.
  return with_stops(*this, std::move(stops), false);
}

// Squeezes the source into n slices of width 1/n. Stops at 0, 0.25 and 1 repeated twice land at 0,
// 0.125, 0.5 and 0.5, 0.625, 1; the doubled 0.5 is a hard edge if the end colours differ.
SourceResult<Gradient> Gradient::repeat(Spanned<uint64_t> repetitions, bool mirror) const {
  if (repetitions.v == 0) return Err(error_at(repetitions.span, "must repeat at least once"));
  double n = static_cast<double>(repetitions.v);
  const std::vector<ColorStop>& source = stops();
  // Dividing the limit instead of multiplying the counts keeps a huge repetition count from
  // overflowing. Once this has passed, the product reserved below is at most the limit.
  if (repetitions.v > kMaxDerivedStops / source.size()) return Err(error_at(repetitions.span, kTooManyStops));
  std::vector<ColorStop> out;
  out.reserve(source.size() * repetitions.v);
  for (uint64_t i = 0; i < repetitions.v; i++) {
    double fi = static_cast<double>(i);
    // Odd copies run backwards. The stops must be walked in reverse as well, or the offsets would
    // descend: 0, 0.25 and 1 in the second of two copies become 0.5, 0.875 and 1.
    if (mirror && i % 2 == 1) {
      for (auto it = source.rbegin(); it != source.rend(); ++it) {
        out.emplace_back(it->first, Ratio(nan_free((fi + 1 - it->second.get()) / n)));
      }
    } else {
      for (const ColorStop& stop : source) out.emplace_back(stop.first, Ratio(nan_free((fi + stop.second.get()) / n)));
    }
  }
  // In a mirrored gradient, adjoining copies meet with the same colour at the same offset, so the
  // seam is reduced to one stop here.
  dedup(out);
  return with_stops(*this, std::move(out), anti_alias());
}

// The copy is a temporary, so the call picks the && overload below and doesn't recurse.
Gradient Gradient::with_relative(RelativeTo relative) const& { return Gradient(*this).with_relative(relative); }

Gradient Gradient::with_relative(RelativeTo relative) && {
  // The Arc may be held by other copies of this gradient, so the field is set through make_mut and
  // not through the shared struct.
  std::visit([&](auto& arc) { arc.make_mut().relative = relative; }, m_repr);
  return std::move(*this);
}

// The identity test comes first and spares comparing long stop lists. After that the kinds must
// match before std::get, and the structs are compared as a whole.
bool operator==(const Gradient& a, const Gradient& b) {
  if (a.ptr_eq(b)) return true;
  if (a.m_repr.index() != b.m_repr.index()) return false;
  return std::visit([&](const auto& arc) { return *arc == *std::get<std::decay_t<decltype(arc)>>(b.m_repr); },
                    a.m_repr);
}

// Casts.

CastInfo Reflect<RelativeTo>::input() {
  return CastInfo::value(Value::str("self"), "Relative to itself (its own bounding box).") +
         CastInfo::value(Value::str("parent"), "Relative to its parent (the parent's bounding box).");
}

// Must accept exactly the strings that from_value accepts below; both are case-sensitive.
bool Reflect<RelativeTo>::castable(const Value& v) {
  if (v.kind() != ValueKind::Str) return false;
  std::string_view s = v.as<SharedString>().view();
  return s == "self" || s == "parent";
}

HintedResult<RelativeTo> FromValue<RelativeTo>::from_value(Value v) {
  if (v.kind() == ValueKind::Str) {
    std::string_view s = v.as<SharedString>().view();
    if (s == "self") return RelativeTo::Self_;
    if (s == "parent") return RelativeTo::Parent;
  }
  // Reached by values that aren't strings and by strings other than the two names, so both get the
  // same error listing the options.
  return Err(Reflect<RelativeTo>::input().error(v));
}

CastInfo Reflect<GradientStop>::input() { return CastInfo::type(types::color) + CastInfo::type(types::array); }

// Looks at the kind only. An array of three entries counts as castable and fails later in
// from_value, with a more precise message.
bool Reflect<GradientStop>::castable(const Value& v) {
  return v.kind() == ValueKind::Color || v.kind() == ValueKind::Array;
}

HintedResult<GradientStop> FromValue<GradientStop>::from_value(Value v) {
  // A bare colour has no offset. Whether that is allowed depends on the other stops, so
  // process_stops decides it.
  if (v.kind() == ValueKind::Color) return GradientStop{v.as<Color>(), std::nullopt};
  if (v.kind() == ValueKind::Array) {
    const Array& array = v.as<Array>();
    if (array.size() != 2) return Err(HintedString("a color stop must contain exactly two entries"));
    auto color = runel::from_value<Color>(array.as_slice()[0]);
    if (color.is_err()) return Err(color.release_error());
    auto offset = runel::from_value<Ratio>(array.as_slice()[1]);
    if (offset.is_err()) return Err(offset.release_error());
    return GradientStop{color.release_value(), offset.release_value()};
  }
  return Err(Reflect<GradientStop>::input().error(v));
}

// The inverse of from_value: a stop without an offset becomes a plain colour, one with an offset a
// two-entry array of colour and ratio.
Value IntoValue<GradientStop>::into_value(GradientStop v) {
  if (!v.offset) return Value(std::move(v.color));
  return Value(Array{Value(std::move(v.color)), Value(*v.offset)});
}

CastInfo Reflect<RatioOrAngle>::input() { return CastInfo::type(types::ratio) + CastInfo::type(types::angle); }

HintedResult<RatioOrAngle> FromValue<RatioOrAngle>::from_value(Value v) {
  if (v.kind() == ValueKind::Angle) return RatioOrAngle(v.as<Angle>());
  if (v.kind() == ValueKind::Ratio) return RatioOrAngle(v.as<Ratio>());
  return Err(Reflect<RatioOrAngle>::input().error(v));
}

}  // namespace runel
