// Alignment: where content sits along the horizontal axis, the vertical axis, or both.
//
// A plain 3-byte value that owns nothing; copy it freely and share it across threads. In the
// language it travels as a dynamic value of the type `alignment`; `+` of a horizontal and a
// vertical alignment gives the one that holds both. Layout reads alignments resolved against the
// text direction, as AxisAlignments that no longer depend on it.
//
// Field access reads its parts as `x` and `y`, each `none` where the alignment has no part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/axes.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class StyleChain;

enum class HAlignment : uint8_t { Start, Left, Center, Right, End };
enum class VAlignment : uint8_t { Top, Horizon, Bottom };
// The horizontal alignments at an edge: no `center`.
enum class OuterHAlignment : uint8_t { Start, Left, Right, End };
// The vertical alignments at an edge: no `horizon`.
enum class OuterVAlignment : uint8_t { Top, Bottom };
// Where along one axis, once the text direction is applied: `Start` is the left or the top edge.
enum class AxisAlignment : uint8_t { Start, Center, End };

// The name under which the language knows the alignment: "start", "horizon".
std::string_view alignment_name(HAlignment h);
std::string_view alignment_name(VAlignment v);
// The variant names, "Start" or "Horizon", as debug texts of stored fields show them.
std::string_view debug_name(HAlignment h);
std::string_view debug_name(VAlignment v);
std::string_view debug_name(OuterHAlignment h);
std::string_view debug_name(OuterVAlignment v);

class Alignment {
 public:
  // The shapes, in the order in which messages name them.
  enum class Kind : uint8_t { H, V, Both };

  constexpr Alignment(HAlignment h)  // NOLINT: implicit by design, a horizontal one is an alignment
      : m_kind(Kind::H), m_x(h), m_y(VAlignment::Top) {}
  constexpr Alignment(VAlignment v)  // NOLINT: implicit by design, a vertical one is an alignment
      : m_kind(Kind::V), m_x(HAlignment::Start), m_y(v) {}
  static constexpr Alignment both(HAlignment h, VAlignment v) { return Alignment(Kind::Both, h, v); }

  Kind kind() const { return m_kind; }
  std::optional<HAlignment> x() const { return m_kind == Kind::V ? std::nullopt : std::optional(m_x); }
  std::optional<VAlignment> y() const { return m_kind == Kind::H ? std::nullopt : std::optional(m_y); }

  // One horizontal and one vertical alignment, in either order, give both; every other pairing fails
  // with a message naming the two shapes ("cannot add two horizontal alignments", "cannot add a
  // vertical and a 2D alignment"), the same whichever operand comes first.
  static MessageResult<Alignment> add(Alignment lhs, Alignment rhs);

  // Each part inverted: start and end swap, left and right, top and bottom; the centres stay.
  Alignment inv() const;

  // The inner alignment with the axis it leaves open taken from the outer one.
  static Alignment fold(Alignment inner, Alignment outer);

  // Both axes fixed against the text direction of `styles`; a missing horizontal part counts as
  // start, a missing vertical part as top.
  Axes<AxisAlignment> resolve(StyleChain styles) const;

  // The type of alignment values.
  static Type native_type() { return Type(types::alignment); }

  // "H(Left)", "V(Top)", "Both(Left, Top)".
  std::string debug() const;
  // The source-code form: "left", "top", "left + top".
  SharedString repr() const;

  void hash(StableHasher& h) const;

  // The part that a shape lacks always holds the same filler, so comparing all members is exact.
  friend bool operator==(const Alignment&, const Alignment&) = default;

 private:
  constexpr Alignment(Kind kind, HAlignment h, VAlignment v) : m_kind(kind), m_x(h), m_y(v) {}

  Kind m_kind;
  HAlignment m_x;  // Start when the kind is V
  VAlignment m_y;  // Top when the kind is H
};

static_assert(sizeof(Alignment) == 3);

// Fixed against the text direction of `styles`: start and end swap under a negative direction.
AxisAlignment resolve(HAlignment h, StyleChain styles);
AxisAlignment resolve(OuterHAlignment h, StyleChain styles);

// The one-axis alignment that an alignment in hand is, or the message naming what was expected and
// the alignment found ("expected `top` or `bottom`, found left + top"). A 2D alignment never narrows.
template <class T>
MessageResult<T> try_from(Alignment alignment);
template <>
MessageResult<HAlignment> try_from(Alignment alignment);
template <>
MessageResult<VAlignment> try_from(Alignment alignment);
template <>
MessageResult<OuterHAlignment> try_from(Alignment alignment);
template <>
MessageResult<OuterVAlignment> try_from(Alignment alignment);

// An alignment value (a dynamic value carrying an Alignment); anything else fails with the mismatch
// expecting alignment.
template <>
struct Reflect<Alignment> {
  static CastInfo input() { return CastInfo::type(types::alignment); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Alignment> {
  static HintedResult<Alignment> from_value(Value v);
};
template <>
struct IntoValue<Alignment> {
  static Value into_value(Alignment v);
};

// The narrower alignment types: an alignment value that `try_from` accepts; another alignment fails
// with its message at the value's span, other values with the mismatch expecting alignment.
template <class T>
struct NarrowAlignmentCast {
  static CastInfo input() { return Reflect<Alignment>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Alignment>::castable(v); }
  static HintedResult<T> from_value(Value v);
};

template <>
struct Reflect<HAlignment> : NarrowAlignmentCast<HAlignment> {};
template <>
struct FromValue<HAlignment> : NarrowAlignmentCast<HAlignment> {};
template <>
struct Reflect<VAlignment> : NarrowAlignmentCast<VAlignment> {};
template <>
struct FromValue<VAlignment> : NarrowAlignmentCast<VAlignment> {};
template <>
struct Reflect<OuterHAlignment> : NarrowAlignmentCast<OuterHAlignment> {};
template <>
struct FromValue<OuterHAlignment> : NarrowAlignmentCast<OuterHAlignment> {};
template <>
struct Reflect<OuterVAlignment> : NarrowAlignmentCast<OuterVAlignment> {};
template <>
struct FromValue<OuterVAlignment> : NarrowAlignmentCast<OuterVAlignment> {};

// A one-axis alignment becomes the alignment value of that axis alone.
template <>
struct IntoValue<HAlignment> {
  static Value into_value(HAlignment v) { return IntoValue<Alignment>::into_value(v); }
};
template <>
struct IntoValue<VAlignment> {
  static Value into_value(VAlignment v) { return IntoValue<Alignment>::into_value(v); }
};
// The outer alignments read back as the alignment of the same name.
template <>
struct IntoValue<OuterHAlignment> {
  static Value into_value(OuterHAlignment v);
};
template <>
struct IntoValue<OuterVAlignment> {
  static Value into_value(OuterVAlignment v);
};

}  // namespace runel
