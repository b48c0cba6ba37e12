// Paint: what a fill or a line is drawn with, a solid colour, a gradient or a tiling.
//
// A colour is copied; a gradient or tiling is a shared record whose copy takes one atomic
// increment. A paint never changes once built, so any thread may read it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/value.h"
#include "runel/library/visualize/color.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling.h"
#include "runel/utils/hash.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Paint {
 public:
  // In this order; the hash writes the index.
  enum class Kind : uint8_t { Solid, Gradient, Tiling };

  Paint(Color color);        // NOLINT: implicit by design
  Paint(Gradient gradient);  // NOLINT: implicit by design
  Paint(Tiling tiling);      // NOLINT: implicit by design
  // Out of line, so that the variant's copy, move and destroy code is built in one unit, not in
  // every unit that includes this header.
  Paint(const Paint& other);
  Paint(Paint&& other) noexcept;
  Paint& operator=(const Paint& other);
  Paint& operator=(Paint&& other) noexcept;
  ~Paint();

  Kind kind() const { return static_cast<Kind>(m_repr.index()); }
  const Color* solid() const { return std::get_if<Color>(&m_repr); }
  const Gradient* gradient() const { return std::get_if<Gradient>(&m_repr); }
  const Tiling* tiling() const { return std::get_if<Tiling>(&m_repr); }

  // What a gradient's or tiling's box is: automatic, the element itself or its parent. A solid
  // colour has no box and is always automatic.
  Smart<RelativeTo> relative() const;
  // The paint for a text decoration: a colour as it is, a gradient or tiling placed relative to
  // the parent, since the decoration's own box is only a thin line.
  Paint as_decoration() const;

  // The paint as the colour, gradient or tiling value it came from.
  Value to_value() const;
  // The representation of that value.
  SharedString repr() const;
  // The colour's, gradient's or tiling's own debug text, without a variant name.
  std::string debug() const;

  // The kind's index, then the colour, gradient or tiling.
  void hash(StableHasher& h) const;
  // Same kind and equal payloads: colours and gradients by their own equality, tilings when they
  // share a record or have equal fields and frame hashes.
  friend bool operator==(const Paint& a, const Paint& b);

 private:
  std::variant<Color, Gradient, Tiling> m_repr;
};

// A colour, gradient or tiling value; anything else fails with the mismatch naming those three.
template <>
struct Reflect<Paint> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Paint> {
  static HintedResult<Paint> from_value(Value v);
};
template <>
struct IntoValue<Paint> {
  static Value into_value(Paint paint) { return paint.to_value(); }
};

}  // namespace runel
