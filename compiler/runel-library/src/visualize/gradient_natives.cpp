// The language functions of the gradient type.
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/args.h"
#include "runel/library/gen/visualize/gradient.gen.h"
#include "runel/library/visualize/color_natives.h"
#include "runel/library/visualize/gradient.h"

namespace runel::gradient_value {

namespace {

// Turns a property the kind lacks into none, and a present pair into a two-entry array, the shape
// ratio_axes reads.
Value axes_value(const std::optional<Axes<Ratio>>& axes) {
  if (!axes) return Value::none();
  return Value(Array{Value(axes->x), Value(axes->y)});
}

}  // namespace

// Arguments that Gradient::linear doesn't know are still in args afterwards; radial and conic have
// already finished theirs.
SourceResult<Gradient> linear(Args& args) { return Gradient::linear(args); }
SourceResult<Gradient> radial(Args& args) { return Gradient::radial(args); }
SourceResult<Gradient> conic(Args& args) { return Gradient::conic(args); }

SourceResult<Gradient> sharp(Gradient self_, Spanned<uint64_t> steps, std::optional<Spanned<Ratio>> smoothness) {
  // The default of zero always passes the range check in Gradient::sharp, so its detached span
  // never appears in an error.
  return self_.sharp(steps, smoothness.value_or(Spanned<Ratio>(Ratio::zero(), Span::detached())));
}

SourceResult<Gradient> repeat(Gradient self_, Spanned<uint64_t> repetitions, bool mirror) {
  return self_.repeat(repetitions, mirror);
}

// Returns the constructor function itself, so the result can be compared with or called like that
// function.
Func kind(Gradient self_) {
  switch (self_.kind()) {
    case Gradient::Kind::Linear: return Func::native(kGradientLinear);
    case Gradient::Kind::Radial: return Func::native(kGradientRadial);
    case Gradient::Kind::Conic: break;
  }
  return Func::native(kGradientConic);
}

Array stops(Gradient self_) {
  Array out;
  // Stored stops always have an offset, so each comes out as a pair even if it was written as a
  // bare colour. The colour is the one converted to the gradient's space.
  for (const ColorStop& stop : self_.stops()) out.push(into_value(GradientStop{stop.first, stop.second}));
  return out;
}

Value space(Gradient self_) { return into_value(self_.space()); }

Value relative(Gradient self_) {
  std::optional<RelativeTo> relative = self_.relative();
  // An unset placement reads as auto, which take_relative in turn takes as unset.
  return relative ? into_value(*relative) : Value::auto_();
}

std::optional<Angle> angle(Gradient self_) { return self_.angle(); }
Value center(Gradient self_) { return axes_value(self_.center()); }
std::optional<Ratio> radius(Gradient self_) { return self_.radius(); }
Value focal_center(Gradient self_) { return axes_value(self_.focal_center()); }
std::optional<Ratio> focal_radius(Gradient self_) { return self_.focal_radius(); }

Color sample(Gradient self_, RatioOrAngle t) { return self_.sample(t); }

// Keeps the order and any repeats of the positions; an empty list gives an empty array.
Array samples(Gradient self_, std::vector<RatioOrAngle> ts) {
  Array out;
  for (const RatioOrAngle& t : ts) out.push(Value(self_.sample(t)));
  return out;
}

}  // namespace runel::gradient_value
