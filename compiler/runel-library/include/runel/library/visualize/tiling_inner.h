// TilingInner: the record behind a tiling, and the casts of the tiling constructor's arguments.
//
// The record is built once by the constructor and never changed while shared; `with_relative`
// copies it first. Its frame is the tile laid out once; the hash slot caches the frame's 128-bit
// hash so that hashing a tiling again reads 16 bytes.
#pragma once

#include <optional>

#include "runel/library/foundations/cast.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/point.h"
#include "runel/library/layout/size.h"
#include "runel/library/visualize/gradient.h"
#include "runel/library/visualize/tiling.h"
#include "runel/utils/hash_lock.h"

namespace runel {

struct TilingInner {
  Frame frame;
  // The frame's hash, filled on first use.
  HashLock frame_hash;
  // The frame's size.
  Size size;
  // The gap between neighbouring tiles; may be negative, tiles then overlap.
  Size spacing;
  // The shift of the whole grid, y down.
  Point offset;
  // None: automatic, the painted shape itself unless the tiling paints text.
  std::optional<RelativeTo> relative;

  u128 hash_of_frame() const;
};

template <>
struct Reflect<Tiling> : VariantCast<Tiling> {};
template <>
struct FromValue<Tiling> : VariantCast<Tiling> {};
template <>
struct IntoValue<Tiling> : VariantCast<Tiling> {};

// An array of exactly two lengths, x then y.
template <>
struct Reflect<Axes<Length>> {
  static CastInfo input() { return CastInfo::type(types::array); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Array; }
};
template <>
struct FromValue<Axes<Length>> {
  static HintedResult<Axes<Length>> from_value(Value v);
};
template <>
struct IntoValue<Axes<Length>> {
  static Value into_value(Axes<Length> axes);
};

}  // namespace runel
