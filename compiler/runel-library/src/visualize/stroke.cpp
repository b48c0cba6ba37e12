/*
 * Implements strokes whose settings may each be left automatic. They are built from script values
 * or call arguments, merged with outer strokes by fold, turned into absolute lengths by resolve,
 * and completed by unwrap_or, which fills every gap from a fallback. One template serves written
 * and resolved lengths: casts and resolving are limited to the written form, completion to the
 * resolved one, and folding, debug output and hashing work on both. Variants for counted and
 * per-side strokes build on the same fold. The last part shares finished strokes through counted
 * blocks.
 */
#include "runel/library/visualize/stroke.h"

#include <utility>
#include <vector>

#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/native.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/value_hash.h"
#include "runel/library/gen/visualize/stroke.gen.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/shape.h"

namespace runel {

namespace {

// The keys that from_dict names to finish; a setting added there needs its key here as well.
constexpr std::string_view kKeys[] = {"paint", "thickness", "cap", "join", "dash", "miter-limit"};

template <class S>
Smart<S> or_outer(Smart<S>& inner, Smart<S>& outer) {
  // Moves from whichever side it picks, so callers must be done with both strokes. The result is
  // automatic only if both sides are.
  return inner.is_custom() ? std::move(inner) : std::move(outer);
}

// The dictionary's value under `key` (removed) cast as a setting; absent means automatic.
template <class S>
HintedResult<Smart<S>> take_setting(Dict& dict, std::string_view key) {
  std::optional<Value> value = dict.remove(key);
  if (!value) return Smart<S>();
  return from_value<Smart<S>>(std::move(*value));
}

// The counterpart of take_setting for call arguments: an argument that is missing and one given as
// auto both come out automatic.
template <class S>
SourceResult<Smart<S>> take_named_setting(Args& args, std::string_view name) {
  std::optional<Smart<S>> value = RUNEL_TRY(args.take_named<Smart<S>>(name));
  return value ? std::move(*value) : Smart<S>();
}

// The limit is read as a plain double and wrapped afterwards, since Scalar is the type the stroke
// stores.
Smart<Scalar> to_scalar(Smart<double> limit) {
  if (limit.is_auto()) return Smart<Scalar>();
  return Smart<Scalar>::custom(Scalar(limit.custom_value()));
}

HintedResult<Stroke> from_dict(Dict dict) {
  Stroke stroke;
  stroke.paint = RUNEL_TRY(take_setting<Paint>(dict, "paint"));
  stroke.thickness = RUNEL_TRY(take_setting<Length>(dict, "thickness"));
  stroke.cap = RUNEL_TRY(take_setting<LineCap>(dict, "cap"));
  stroke.join = RUNEL_TRY(take_setting<LineJoin>(dict, "join"));
  stroke.dash = RUNEL_TRY(take_setting<std::optional<DashPattern<>>>(dict, "dash"));
  stroke.miter_limit = to_scalar(RUNEL_TRY(take_setting<double>(dict, "miter-limit")));
  // Each take above removes its key, so this must come last, when nothing but unclaimed keys can
  // remain.
  RUNEL_TRY(dict.finish(kKeys));
  return stroke;
}

// Moved out of the record when this is its only holder, else copied.
template <class S>
S take_shared(Arc<S> shared) {
  if (shared.is_unique()) return std::move(shared.make_mut());
  return *shared;
}

void debug_setting(std::string& out, std::string_view label, bool custom, const std::string& text) {
  out += label;
  out += ": ";
  out += custom ? text : "Auto";
}

// The callback runs only for a custom setting, because an automatic one holds no value to print.
template <class S, class F>
void debug_smart(std::string& out, std::string_view label, const Smart<S>& setting, F&& text) {
  debug_setting(out, label, setting.is_custom(), setting.is_custom() ? text(setting.custom_value()) : std::string());
}

template <class T>
std::string debug_dash(const std::optional<DashPattern<T, DashLength<T>>>& dash) {
  // "None" is a dash explicitly switched off; an automatic dash never gets here and prints as
  // "Auto".
  return dash ? dash->debug() : "None";
}

// A side has three states: not given, none, or a stroke. An inner side that is not given takes the
// outer one, an inner none stays none, and only two actual strokes reach the fold callback.
template <class S, class F>
SideStroke<S> fold_one_side(SideStroke<S> inner, SideStroke<S> outer, F&& fold) {
  if (!inner) return outer;
  if (!outer || !*inner || !*outer) return inner;
  return std::optional<S>(fold(std::move(**inner), std::move(**outer)));
}

}  // namespace

// Settings shared by both forms

template <class T>
BasicStroke<T> BasicStroke<T>::fold(BasicStroke outer) && {
  // Each setting is decided on its own. An inner stroke with just a 2pt thickness over an outer
  // one that is red, 1pt and dashed gives a red, dashed stroke of 2pt.
  BasicStroke folded;
  folded.paint = or_outer(paint, outer.paint);
  folded.thickness = or_outer(thickness, outer.thickness);
  folded.cap = or_outer(cap, outer.cap);
  folded.join = or_outer(join, outer.join);
  folded.dash = or_outer(dash, outer.dash);
  folded.miter_limit = or_outer(miter_limit, outer.miter_limit);
  return folded;
}

template <class T>
std::string BasicStroke<T>::debug() const {
  std::string out = "Stroke { ";
  // The separators are part of the labels, so the first setting has none and every later one
  // starts with a comma.
  debug_smart(out, "paint", paint, [](const Paint& p) { return p.debug(); });
  debug_smart(out, ", thickness", thickness, [](const T& t) { return t.debug(); });
  debug_smart(out, ", cap", cap, [](LineCap c) { return std::string(debug_name(c)); });
  debug_smart(out, ", join", join, [](LineJoin j) { return std::string(debug_name(j)); });
  debug_smart(out, ", dash", dash, [](const auto& d) { return debug_dash<T>(d); });
  debug_smart(out, ", miter_limit", miter_limit,
              [](Scalar m) { return repr::format_float(m.get(), std::nullopt, true, "").str(); });
  return out + " }";
}

template <class T>
void BasicStroke<T>::hash(StableHasher& h) const {
  hash_stroke(h, *this);
}
template <class T>
void BasicStroke<T>::hash(DynHasher& h) const {
  hash_stroke(h, *this);
}

// The stroke as written

template <class T>
Value BasicStroke<T>::into_value() &&
  requires std::same_as<T, Length>
{
  // A stroke travels as a dynamic value; from_value gets it back by a downcast.
  return Value(DynValue::make(std::move(*this)));
}

template <class T>
HintedResult<BasicStroke<T>> BasicStroke<T>::from_value(Value v)
  requires std::same_as<T, Length>
{
  switch (v.kind()) {
    case ValueKind::Dyn:
      // A dynamic value of another type leaves the switch and ends in the general error.
      if (const Stroke* stroke = v.as<DynValue>().downcast<Stroke>()) return *stroke;
      break;
    // A bare length sets the thickness and a bare paint sets the paint; the other settings stay
    // automatic and can still be filled by fold.
    case ValueKind::Length: {
      Stroke stroke;
      stroke.thickness = Smart<Length>::custom(v.as<Length>());
      return stroke;
    }
    case ValueKind::Color:
    case ValueKind::Gradient:
    case ValueKind::Tiling: {
      Stroke stroke;
      stroke.paint = Smart<Paint>::custom(RUNEL_TRY(runel::from_value<Paint>(std::move(v))));
      return stroke;
    }
    case ValueKind::Dict: return from_dict(std::move(v).take<Dict>());
    default: break;
  }
  // Still sees the original value, because the cases that move from it return.
  return Err(Reflect<Stroke>::input().error(v));
}

template <class T>
SourceResult<BasicStroke<T>> BasicStroke<T>::construct(Args& args)
  requires std::same_as<T, Length>
{
  // A stroke given whole is taken as it is: the named settings are not merged into it but left
  // over, so the call fails on the first of them.
  if (std::optional<Stroke> given = RUNEL_TRY(args.take_positional<Stroke>())) {
    RUNEL_TRY(finish_native_args(args));
    return std::move(*given);
  }
  Stroke stroke;
  stroke.paint = RUNEL_TRY(take_named_setting<Paint>(args, "paint"));
  stroke.thickness = RUNEL_TRY(take_named_setting<Length>(args, "thickness"));
  stroke.cap = RUNEL_TRY(take_named_setting<LineCap>(args, "cap"));
  stroke.join = RUNEL_TRY(take_named_setting<LineJoin>(args, "join"));
  stroke.dash = RUNEL_TRY(take_named_setting<std::optional<DashPattern<>>>(args, "dash"));
  stroke.miter_limit = to_scalar(RUNEL_TRY(take_named_setting<double>(args, "miter-limit")));
  // Must follow the six takes, or settings that are valid would still count as left over.
  RUNEL_TRY(finish_native_args(args));
  return stroke;
}

template <class T>
CastInfo BasicStroke<T>::input_or_none()
  requires std::same_as<T, Length>
{
  return Reflect<Stroke>::input() + CastInfo::type(types::none) + CastInfo::type(types::dictionary);
}

template <class T>
Arc<BasicStroke<T>> BasicStroke<T>::fold_shared(Arc<BasicStroke> inner, Arc<BasicStroke> outer)
  requires std::same_as<T, Length>
{
  // Builds a new record from the merged stroke. Other holders of either input see no change, since
  // take_shared copies a record that is shared.
  return Arc<Stroke>::make(take_shared(std::move(inner)).fold(take_shared(std::move(outer))));
}

template <class T>
Arc<BasicStroke<Abs>> BasicStroke<T>::fold_shared_resolved(Arc<BasicStroke<Abs>> inner, Arc<BasicStroke<Abs>> outer)
  requires std::same_as<T, Length>
{
  // The same merge for strokes with absolute lengths; it sits on the written form, so callers
  // reach it as Stroke::fold_shared_resolved.
  return Arc<BasicStroke<Abs>>::make(take_shared(std::move(inner)).fold(take_shared(std::move(outer))));
}

template <class T>
HintedResult<Arc<BasicStroke<T>>> BasicStroke<T>::from_value_shared(Value v)
  requires std::same_as<T, Length>
{
  return Arc<Stroke>::make(RUNEL_TRY(from_value(std::move(v))));
}

template <class T>
Value BasicStroke<T>::into_value_shared(Arc<BasicStroke> stroke)
  requires std::same_as<T, Length>
{
  return take_shared(std::move(stroke)).into_value();
}

// Only the thickness and the dash contain lengths, so they alone need the styles. Automatic
// settings stay automatic, which leaves room for a fallback in unwrap_or.
template <class T>
BasicStroke<Abs> BasicStroke<T>::resolve(StyleChain styles) const
  requires std::same_as<T, Length>
{
  BasicStroke<Abs> resolved;
  resolved.paint = paint;
  if (thickness.is_custom()) resolved.thickness = Smart<Abs>::custom(thickness.custom_value().resolve(styles));
  resolved.cap = cap;
  resolved.join = join;
  // A dash of none must stay a custom none. Were it turned into auto, unwrap_or would later
  // replace it with the fallback's dash.
  if (dash.is_custom()) {
    const std::optional<DashPattern<>>& pattern = dash.custom_value();
    resolved.dash = Smart<std::optional<DashPattern<Abs, DashLength<Abs>>>>::custom(
        pattern ? std::optional(pattern->resolve(styles)) : std::nullopt);
  }
  resolved.miter_limit = miter_limit;
  return resolved;
}

template <class T>
SharedString BasicStroke<T>::repr() const
  requires std::same_as<T, Length>
{
  // With nothing but paint and thickness in play the short form is enough, such as "2pt + red", or
  // one part alone.
  if (cap.is_auto() && join.is_auto() && dash.is_auto() && miter_limit.is_auto()) {
    if (paint.is_custom() && thickness.is_custom()) {
      SharedString out = thickness.custom_value().repr();
      out.push_str(" + ");
      out.push_str(paint.custom_value().repr().view());
      return out;
    }
    if (paint.is_custom()) return paint.custom_value().repr();
    if (thickness.is_custom()) return thickness.custom_value().repr();
    // Spells out the paint and thickness of FixedStroke::default_, so the two have to change
    // together.
    return "1pt + black";
  }
  // With any other setting present the text takes the dictionary form and lists just the custom
  // settings, for example "(thickness: 2pt, dash: none)".
  std::vector<SharedString> parts;
  auto field = [&](std::string_view label, SharedString value) {
    SharedString part(label);
    part.push_str(": ");
    part.push_str(value.view());
    parts.push_back(std::move(part));
  };
  if (paint.is_custom()) field("paint", paint.custom_value().repr());
  if (thickness.is_custom()) field("thickness", thickness.custom_value().repr());
  if (cap.is_custom()) field("cap", repr::repr_str(name_of(cap.custom_value())));
  if (join.is_custom()) field("join", repr::repr_str(name_of(join.custom_value())));
  if (dash.is_custom()) {
    const std::optional<DashPattern<>>& pattern = dash.custom_value();
    field("dash", pattern ? pattern->repr() : SharedString("none"));
  }
  if (miter_limit.is_custom()) {
    field("miter-limit", repr::format_float(miter_limit.custom_value().get(), std::nullopt, true, ""));
  }
  SharedString out("(");
  for (size_t i = 0; i < parts.size(); i++) {
    if (i > 0) out.push_str(", ");
    out.push_str(parts[i].view());
  }
  out.push_str(")");
  return out;
}

// The resolved stroke

template <class T>
FixedStroke BasicStroke<T>::unwrap_or(FixedStroke fallback) &&
  requires std::same_as<T, Abs>
{
  // Settled before the dash, because dash entries may stand for the line's own thickness. In a 2pt
  // stroke such an entry becomes 2pt below.
  Abs final_thickness = std::move(thickness).unwrap_or(fallback.thickness);
  std::optional<DashPattern<Abs, Abs>> fixed_dash;
  // Auto takes the fallback's dash. A custom none enters neither branch and leaves the dash empty,
  // so the line is solid even if the fallback is dashed.
  if (dash.is_auto()) {
    fixed_dash = std::move(fallback.dash);
  } else if (const auto& pattern = dash.custom_value()) {
    DashPattern<Abs, Abs> lengths;
    lengths.array.reserve(pattern->array.size());
    for (const DashLength<Abs>& entry : pattern->array) lengths.array.push_back(entry.or_thickness(final_thickness));
    lengths.phase = pattern->phase;
    fixed_dash = std::move(lengths);
  }
  return FixedStroke{
      .paint = std::move(paint).unwrap_or(std::move(fallback.paint)),
      .thickness = final_thickness,
      .cap = std::move(cap).unwrap_or(fallback.cap),
      .join = std::move(join).unwrap_or(fallback.join),
      .dash = std::move(fixed_dash),
      .miter_limit = std::move(miter_limit).unwrap_or(fallback.miter_limit),
  };
}

template <class T>
FixedStroke BasicStroke<T>::unwrap_or_default() &&
  requires std::same_as<T, Abs>
{
  return std::move(*this).unwrap_or(FixedStroke::default_());
}

// Member by member, not the whole class: some compilers instantiate a class's members whose
// constraints fail too.
template Stroke Stroke::fold(Stroke) &&;
// The member templates are defined in this source file, so a member used elsewhere needs its own
// line here, or linking fails.
template std::string Stroke::debug() const;
template void Stroke::hash(StableHasher&) const;
template void Stroke::hash(DynHasher&) const;
template Value Stroke::into_value() &&;
template HintedResult<Stroke> Stroke::from_value(Value);
template SourceResult<Stroke> Stroke::construct(Args&);
template CastInfo Stroke::input_or_none();
template Arc<Stroke> Stroke::fold_shared(Arc<Stroke>, Arc<Stroke>);
template Arc<BasicStroke<Abs>> Stroke::fold_shared_resolved(Arc<BasicStroke<Abs>>, Arc<BasicStroke<Abs>>);
template HintedResult<Arc<Stroke>> Stroke::from_value_shared(Value);
template Value Stroke::into_value_shared(Arc<Stroke>);
template BasicStroke<Abs> Stroke::resolve(StyleChain) const;
template SharedString Stroke::repr() const;
// The resolved form lists fewer members, since casts, repr and resolve require T to be Length,
// while the unwrap functions require Abs.
template BasicStroke<Abs> BasicStroke<Abs>::fold(BasicStroke<Abs>) &&;
template std::string BasicStroke<Abs>::debug() const;
template void BasicStroke<Abs>::hash(StableHasher&) const;
template void BasicStroke<Abs>::hash(DynHasher&) const;
template FixedStroke BasicStroke<Abs>::unwrap_or(FixedStroke) &&;
template FixedStroke BasicStroke<Abs>::unwrap_or_default() &&;

// The fixed stroke

FixedStroke FixedStroke::default_() {
  return FixedStroke{
      .paint = Color(ColorSpace::D65Gray, {0.0f, 1.0f, 0.0f, 0.0f}),  // luma 0, opaque
      .thickness = Abs::pt(1),
      .cap = LineCap::Butt,
      .join = LineJoin::Miter,
      .dash = std::nullopt,
      .miter_limit = 4.0,
  };
}

std::string FixedStroke::debug() const {
  return "FixedStroke { paint: " + paint.debug() + ", thickness: " + thickness.debug() +
         ", cap: " + std::string(debug_name(cap)) + ", join: " + std::string(debug_name(join)) +
         ", dash: " + (dash ? dash->debug() : "None") +
         ", miter_limit: " + repr::format_float(miter_limit.get(), std::nullopt, true, "").str() + " }";
}

void FixedStroke::hash(StableHasher& h) const { hash_fixed_stroke(h, *this); }

// Sides and shared strokes

SideStroke<Stroke> fold_side(SideStroke<Stroke> inner, SideStroke<Stroke> outer) {
  return fold_one_side<Stroke>(std::move(inner), std::move(outer),
                               [](Stroke a, Stroke b) { return std::move(a).fold(std::move(b)); });
}

SideStroke<BasicStroke<Abs>> fold_side(SideStroke<BasicStroke<Abs>> inner, SideStroke<BasicStroke<Abs>> outer) {
  return fold_one_side<BasicStroke<Abs>>(
      std::move(inner), std::move(outer),
      [](BasicStroke<Abs> a, BasicStroke<Abs> b) { return std::move(a).fold(std::move(b)); });
}

// Counted strokes fold through the shared helpers, which move the stroke out of a record with a
// single holder and copy it otherwise.
SideStroke<Arc<Stroke>> fold_side(SideStroke<Arc<Stroke>> inner, SideStroke<Arc<Stroke>> outer) {
  return fold_one_side<Arc<Stroke>>(std::move(inner), std::move(outer), [](Arc<Stroke> a, Arc<Stroke> b) {
    return Stroke::fold_shared(std::move(a), std::move(b));
  });
}

SideStroke<Arc<BasicStroke<Abs>>> fold_side(SideStroke<Arc<BasicStroke<Abs>>> inner,
                                            SideStroke<Arc<BasicStroke<Abs>>> outer) {
  return fold_one_side<Arc<BasicStroke<Abs>>>(
      std::move(inner), std::move(outer), [](Arc<BasicStroke<Abs>> a, Arc<BasicStroke<Abs>> b) {
        return Stroke::fold_shared_resolved(std::move(a), std::move(b));
      });
}

// Other holders of the given record keep their unresolved stroke; the resolved one goes into a
// record of its own.
Arc<BasicStroke<Abs>> resolve_cell_stroke(Arc<Stroke> stroke, StyleChain styles) {
  return Arc<BasicStroke<Abs>>::make(take_shared(std::move(stroke)).resolve(styles));
}

// Goes back from absolute lengths to the written form. Font-relative parts are not recovered: a
// thickness of 2em resolved at 10pt returns as 20pt. Automatic settings stay automatic.
Stroke unresolve_stroke(const BasicStroke<Abs>& stroke) {
  Stroke out;
  out.paint = stroke.paint;
  if (stroke.thickness.is_custom()) out.thickness = Smart<Length>::custom(Length(stroke.thickness.custom_value()));
  out.cap = stroke.cap;
  out.join = stroke.join;
  if (stroke.dash.is_custom()) {
    std::optional<DashPattern<>> pattern;
    // For a dash of none the pattern stays empty and is stored below as a custom none, not as
    // auto.
    if (const auto& resolved = stroke.dash.custom_value()) {
      pattern.emplace();
      pattern->array.reserve(resolved->array.size());
      for (const DashLength<Abs>& entry : resolved->array) {
        // Entries that stand for the line width keep that meaning, so they still follow the
        // thickness if it changes later.
        pattern->array.push_back(entry.is_line_width() ? DashLength<Length>::line_width()
                                                       : DashLength<Length>::length(Length(entry.get())));
      }
      pattern->phase = Length(resolved->phase);
    }
    out.dash = Smart<std::optional<DashPattern<>>>::custom(std::move(pattern));
  }
  out.miter_limit = stroke.miter_limit;
  return out;
}

// The cast

CastInfo Reflect<Stroke>::input() {
  return CastInfo::type(types::length) + CastInfo::type(types::color) + CastInfo::type(types::gradient) +
         CastInfo::type(types::tiling) + CastInfo::type(types::dictionary) + CastInfo::type(types::stroke);
}

// Looks at the kind alone for a dictionary, so from_value can still fail on its entries after this
// has returned true. A dynamic value passes only if it holds a stroke.
bool Reflect<Stroke>::castable(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Length:
    case ValueKind::Color:
    case ValueKind::Gradient:
    case ValueKind::Tiling:
    case ValueKind::Dict: return true;
    case ValueKind::Dyn: return v.as<DynValue>().downcast<Stroke>() != nullptr;
    default: return false;
  }
}

namespace stroke_value {

SourceResult<Stroke> construct(Args& args) { return Stroke::construct(args); }

}  // namespace stroke_value

// With its count a shape takes 96 bytes, where it took 192: a table draws a line per cell side.
static_assert(sizeof(SharedStroke) == sizeof(void*) && sizeof(Shape) <= 88);

// Equal strokes built one after another on a thread share a block: ten lines in the same stroke
// allocate once. Just the latest stroke is remembered, so two strokes used in turn allocate each
// time.
SharedStroke::SharedStroke(FixedStroke stroke) {
  // A stroke is nearly always the one of the record before it on the same thread.
  thread_local CountedPtr<Block, &SharedStroke::destroy> last;
  if (!last || !(last.get()->stroke == stroke)) {
    // Replacing the remembered block drops this one reference; handles given out earlier keep the
    // old block alive.
    last = CountedPtr<Block, &SharedStroke::destroy>(new Block{{}, std::move(stroke)});
  }
  // Copied, not moved, so that the thread keeps its own reference for the next call.
  m_block = last;
}

// An empty optional leaves the block null, which means no stroke and costs no allocation.
SharedStroke::SharedStroke(std::optional<FixedStroke> stroke) {
  if (stroke) *this = SharedStroke(std::move(*stroke));
}

void SharedStroke::destroy(Block* block) { delete block; }

// Copies the stroke out of the block, so the result does not depend on this handle's lifetime.
SharedStroke::operator std::optional<FixedStroke>() const {
  if (!m_block) return std::nullopt;
  return m_block.get()->stroke;
}

bool operator==(const SharedStroke& a, const SharedStroke& b) {
  // Covers a shared block and two missing strokes without comparing contents.
  if (a.m_block == b.m_block) return true;
  // Equal strokes can still sit in separate blocks, for instance when built on different threads,
  // so the contents decide. A missing stroke never equals a present one.
  return a.m_block && b.m_block && a.m_block.get()->stroke == b.m_block.get()->stroke;
}

}  // namespace runel
