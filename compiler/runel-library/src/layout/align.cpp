/*
 * Implements combining, mirroring, resolving, printing and converting alignments. An Alignment has
 * a horizontal part, a vertical part or both, and its kind says which of them count; a part that
 * is missing holds a filler. Script values carry a whole Alignment, and the narrower enums are
 * read by first unwrapping that and then narrowing it with try_from, which names the accepted
 * words on failure. Resolving needs the styles, because `start` and `end` depend on the text
 * direction.
 */
#include "runel/library/layout/align.h"

#include <algorithm>

#include <fmt/format.h>

#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/layout/align_elem.h"
#include "runel/library/layout/dir.h"
#include "runel/library/text/text_elem.h"

namespace runel {

// These capitalised names serve debug(); the lower-case ones from alignment_name serve repr() and
// the scope. The return after the switch is reached by a value outside the enumerators, and
// without a default case compilers can warn when a new enumerator is not handled.
std::string_view debug_name(HAlignment h) {
  switch (h) {
    case HAlignment::Start: return "Start";
    case HAlignment::Left: return "Left";
    case HAlignment::Center: return "Center";
    case HAlignment::Right: return "Right";
    case HAlignment::End: return "End";
  }
  return "Start";
}

std::string_view debug_name(VAlignment v) {
  switch (v) {
    case VAlignment::Top: return "Top";
    case VAlignment::Horizon: return "Horizon";
    case VAlignment::Bottom: return "Bottom";
  }
  return "Top";
}

std::string_view debug_name(OuterHAlignment h) {
  switch (h) {
    case OuterHAlignment::Start: return "Start";
    case OuterHAlignment::Left: return "Left";
    case OuterHAlignment::Right: return "Right";
    case OuterHAlignment::End: return "End";
  }
  return "Start";
}

// With two values one test is enough: whatever is not Top counts as Bottom.
std::string_view debug_name(OuterVAlignment v) { return v == OuterVAlignment::Top ? "Top" : "Bottom"; }

// Converted through the full enum, so an outer `left` takes the same route into a value as an
// ordinary `left`.
Value IntoValue<OuterHAlignment>::into_value(OuterHAlignment v) {
  switch (v) {
    case OuterHAlignment::Start: return runel::into_value(HAlignment::Start);
    case OuterHAlignment::Left: return runel::into_value(HAlignment::Left);
    case OuterHAlignment::Right: return runel::into_value(HAlignment::Right);
    case OuterHAlignment::End: return runel::into_value(HAlignment::End);
  }
  return runel::into_value(HAlignment::Start);
}

Value IntoValue<OuterVAlignment>::into_value(OuterVAlignment v) {
  return runel::into_value(v == OuterVAlignment::Top ? VAlignment::Top : VAlignment::Bottom);
}

namespace {

// `start` and `end` swap with each other and not with a side, so the result still follows the text
// direction and no styles are needed. The center is its own opposite.
HAlignment inv(HAlignment h) {
  switch (h) {
    case HAlignment::Start: return HAlignment::End;
    case HAlignment::Left: return HAlignment::Right;
    case HAlignment::Center: return HAlignment::Center;
    case HAlignment::Right: return HAlignment::Left;
    case HAlignment::End: return HAlignment::Start;
  }
  return h;
}

VAlignment inv(VAlignment v) {
  switch (v) {
    case VAlignment::Top: return VAlignment::Bottom;
    case VAlignment::Horizon: return VAlignment::Horizon;
    case VAlignment::Bottom: return VAlignment::Top;
  }
  return v;
}

// The axis starts at the left edge, so `left` and `right` ignore the direction. `start` and `end`
// follow it: with a direction that is not positive, such as right to left, `start` becomes
// AxisAlignment::End.
AxisAlignment resolve_in(HAlignment h, Dir dir) {
  switch (h) {
    case HAlignment::Start: return dir.is_positive() ? AxisAlignment::Start : AxisAlignment::End;
    case HAlignment::Left: return AxisAlignment::Start;
    case HAlignment::Center: return AxisAlignment::Center;
    case HAlignment::Right: return AxisAlignment::End;
    case HAlignment::End: return dir.is_positive() ? AxisAlignment::End : AxisAlignment::Start;
  }
  return AxisAlignment::Start;
}

// The vertical axis runs from top to bottom and takes no direction.
AxisAlignment resolve_in(VAlignment v) {
  switch (v) {
    case VAlignment::Top: return AxisAlignment::Start;
    case VAlignment::Horizon: return AxisAlignment::Center;
    case VAlignment::Bottom: return AxisAlignment::End;
  }
  return AxisAlignment::Start;
}

// `expected` must end just before the found alignment, as its text is appended directly. Narrowing
// `left + top` to a horizontal one ends in "found left + top".
SharedString narrowing_error(std::string_view expected, Alignment found) {
  SharedString message(expected);
  message.push_str(found.repr());
  return message;
}

}  // namespace

std::string_view alignment_name(HAlignment h) {
  switch (h) {
    case HAlignment::Start: return "start";
    case HAlignment::Left: return "left";
    case HAlignment::Center: return "center";
    case HAlignment::Right: return "right";
    case HAlignment::End: return "end";
  }
  return "start";
}

std::string_view alignment_name(VAlignment v) {
  switch (v) {
    case VAlignment::Top: return "top";
    case VAlignment::Horizon: return "horizon";
    case VAlignment::Bottom: return "bottom";
  }
  return "top";
}

// One horizontal and one vertical part make a pair in either order: `top + left` equals `left +
// top`. Two operands that share an axis are an error, not an override.
MessageResult<Alignment> Alignment::add(Alignment lhs, Alignment rhs) {
  if (lhs.m_kind == Kind::H && rhs.m_kind == Kind::V) return both(lhs.m_x, rhs.m_y);
  if (lhs.m_kind == Kind::V && rhs.m_kind == Kind::H) return both(rhs.m_x, lhs.m_y);
  // The messages name the shapes in their fixed order, whatever the order of the operands.
  Kind first = std::min(lhs.m_kind, rhs.m_kind);
  // Relies on Kind being ordered H, V, Both. A 2D alignment plus a vertical one thus gives V first
  // and Both second, the same message as the other way round.
  Kind second = std::max(lhs.m_kind, rhs.m_kind);
  if (first == second) {
    switch (first) {
      case Kind::H: return Err(SharedString("cannot add two horizontal alignments"));
      case Kind::V: return Err(SharedString("cannot add two vertical alignments"));
      case Kind::Both: return Err(SharedString("cannot add two 2D alignments"));
    }
  }
  // The kinds differ here and H with V has returned above, so the other operand must be 2D.
  if (first == Kind::H) return Err(SharedString("cannot add a horizontal and a 2D alignment"));
  return Err(SharedString("cannot add a vertical and a 2D alignment"));
}

// Sets the alignment as a style property and consumes the content, so it is called on a temporary
// or a moved value.
Content Content::aligned(Alignment alignment) && {
  return std::move(*this).styled_with_property(AlignElem::set_alignment(alignment));
}

// The inner alignment wins on the axis it sets and the outer one fills the other. Inner `right` in
// outer `center + top` gives `right + top`; in outer `left` it stays `right`.
Alignment Alignment::fold(Alignment inner, Alignment outer) {
  switch (inner.kind()) {
    case Kind::Both: return inner;
    case Kind::H: return outer.y() ? both(*inner.x(), *outer.y()) : inner;
    case Kind::V: return outer.x() ? both(*outer.x(), *inner.y()) : inner;
  }
  return inner;
}

Alignment Alignment::inv() const {
  // The missing part keeps its filler, so that equality stays exact.
  switch (m_kind) {
    // The qualification is needed because the member of the same name hides the free functions.
    case Kind::H: return Alignment(runel::inv(m_x));
    case Kind::V: return Alignment(runel::inv(m_y));
    case Kind::Both: return both(runel::inv(m_x), runel::inv(m_y));
  }
  return *this;
}

// A missing part is replaced by `start` or `top` instead of reading its filler. The default still
// follows the direction: `bottom` in right-to-left text resolves to End on both axes.
Axes<AxisAlignment> Alignment::resolve(StyleChain styles) const {
  return Axes(resolve_in(m_kind == Kind::V ? HAlignment::Start : m_x, TextElem::resolved_dir(styles)),
              resolve_in(m_kind == Kind::H ? VAlignment::Top : m_y));
}

AxisAlignment resolve(HAlignment h, StyleChain styles) { return resolve_in(h, TextElem::resolved_dir(styles)); }

AxisAlignment resolve(OuterHAlignment h, StyleChain styles) {
  switch (h) {
    case OuterHAlignment::Start: return resolve(HAlignment::Start, styles);
    case OuterHAlignment::Left: return resolve(HAlignment::Left, styles);
    case OuterHAlignment::Right: return resolve(HAlignment::Right, styles);
    case OuterHAlignment::End: return resolve(HAlignment::End, styles);
  }
  return AxisAlignment::Start;
}

// The kind must match exactly: `left + top` is refused although it has a horizontal part, so no
// part is dropped silently.
template <>
MessageResult<HAlignment> try_from(Alignment alignment) {
  if (alignment.kind() == Alignment::Kind::H) return *alignment.x();
  return Err(narrowing_error("expected `start`, `left`, `center`, `right`, or `end`, found ", alignment));
}

template <>
MessageResult<VAlignment> try_from(Alignment alignment) {
  if (alignment.kind() == Alignment::Kind::V) return *alignment.y();
  return Err(narrowing_error("expected `top`, `horizon`, or `bottom`, found ", alignment));
}

template <>
MessageResult<OuterHAlignment> try_from(Alignment alignment) {
  if (alignment.kind() == Alignment::Kind::H) {
    switch (*alignment.x()) {
      case HAlignment::Start: return OuterHAlignment::Start;
      case HAlignment::Left: return OuterHAlignment::Left;
      case HAlignment::Right: return OuterHAlignment::Right;
      case HAlignment::End: return OuterHAlignment::End;
      // Leaves the switch for the error below, the same one that vertical and 2D alignments reach.
      case HAlignment::Center: break;
    }
  }
  return Err(narrowing_error("expected `start`, `left`, `right`, or `end`, found ", alignment));
}

template <>
MessageResult<OuterVAlignment> try_from(Alignment alignment) {
  // Compares whole alignments, kind included, so `left + top` does not pass as `top`. This counts
  // on equal fillers in the unused part.
  if (alignment == Alignment(VAlignment::Top)) return OuterVAlignment::Top;
  if (alignment == Alignment(VAlignment::Bottom)) return OuterVAlignment::Bottom;
  return Err(narrowing_error("expected `top` or `bottom`, found ", alignment));
}

std::string Alignment::debug() const {
  switch (m_kind) {
    case Kind::H: return fmt::format("H({})", debug_name(m_x));
    case Kind::V: return fmt::format("V({})", debug_name(m_y));
    case Kind::Both: return fmt::format("Both({}, {})", debug_name(m_x), debug_name(m_y));
  }
  return {};
}

// The horizontal part comes first whatever the order of addition, so `top + left` prints as `left
// + top`. The words are the names defined in the scope below.
SharedString Alignment::repr() const {
  switch (m_kind) {
    case Kind::H: return SharedString(alignment_name(m_x));
    case Kind::V: return SharedString(alignment_name(m_y));
    case Kind::Both: return SharedString(fmt::format("{} + {}", alignment_name(m_x), alignment_name(m_y)));
  }
  return {};
}

// The kind goes first and tells which parts follow; the filler of a missing part is left out. The
// enum values are hashed as numbers, so reordering enumerators changes the hashes.
void Alignment::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(m_kind));
  if (m_kind != Kind::V) h.write_u8(static_cast<uint8_t>(m_x));
  if (m_kind != Kind::H) h.write_u8(static_cast<uint8_t>(m_y));
}

bool Reflect<Alignment>::castable(const Value& v) {
  return v.kind() == ValueKind::Dyn && v.as<DynValue>().downcast<Alignment>() != nullptr;
}

// The error is reached by values that are not dynamic and by dynamic ones that hold another type.
HintedResult<Alignment> FromValue<Alignment>::from_value(Value v) {
  if (v.kind() == ValueKind::Dyn) {
    if (const Alignment* alignment = v.as<DynValue>().downcast<Alignment>()) return *alignment;
  }
  return Err(Reflect<Alignment>::input().error(v));
}

Value IntoValue<Alignment>::into_value(Alignment v) { return Value(DynValue::make(v)); }

// Fails in two stages: a value that is no alignment gets the general cast error, while an
// alignment of the wrong shape gets the message from try_from.
template <class T>
HintedResult<T> NarrowAlignmentCast<T>::from_value(Value v) {
  Alignment alignment = RUNEL_TRY(FromValue<Alignment>::from_value(std::move(v)));
  auto narrowed = try_from<T>(alignment);
  if (narrowed.is_err()) return Err(HintedString(narrowed.release_error()));
  return narrowed.release_value();
}

// The member is defined in this source file, so each target type is instantiated here. A new one
// also needs its try_from specialization above.
template struct NarrowAlignmentCast<HAlignment>;
template struct NarrowAlignmentCast<VAlignment>;
template struct NarrowAlignmentCast<OuterHAlignment>;
template struct NarrowAlignmentCast<OuterVAlignment>;

// Defines the alignments under the same words that repr() prints.
void extend_type_scope_alignment(Scope& scope) {
  for (HAlignment h : {HAlignment::Start, HAlignment::Left, HAlignment::Center, HAlignment::Right, HAlignment::End}) {
    scope.define_value(alignment_name(h), into_value(h));
  }
  for (VAlignment v : {VAlignment::Top, VAlignment::Horizon, VAlignment::Bottom}) {
    scope.define_value(alignment_name(v), into_value(v));
  }
  scope.define_func_with_data(kAlignmentAxis);
  scope.define_func_with_data(kAlignmentInv);
}

}  // namespace runel

namespace runel::alignment {

// A 2D alignment has no single axis and gives an empty result.
std::optional<Str> axis(Alignment self_) {
  switch (self_.kind()) {
    case Alignment::Kind::H: return Str("horizontal");
    case Alignment::Kind::V: return Str("vertical");
    case Alignment::Kind::Both: return std::nullopt;
  }
  return std::nullopt;
}

Alignment inv(Alignment self_) { return self_.inv(); }

}  // namespace runel
