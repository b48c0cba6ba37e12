// Tiling: a laid-out frame repeated over what it paints, behind one shared, immutable record.
//
// Copying a handle costs one atomic increment. The record (TilingInner, tiling_inner.h) holds the
// tile's frame, its size, the spacing between tiles, the grid's offset and the placement; this
// header stays light so that every paint can name the type. Tilings are never equal as values,
// not even to themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runel/utils/arc.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_string.h"

namespace runel {

enum class RelativeTo : uint8_t;
struct TilingInner;

class Tiling {
 public:
  // An empty tile: a zero-size frame, no spacing, no offset, automatic placement.
  Tiling();
  explicit Tiling(TilingInner inner);
  Tiling(const Tiling& other);
  Tiling(Tiling&& other) noexcept;
  Tiling& operator=(const Tiling& other);
  Tiling& operator=(Tiling&& other) noexcept;
  ~Tiling();

  const TilingInner& inner() const;
  // None: automatic.
  std::optional<RelativeTo> relative() const;
  // The same tiling placed by `relative`; a shared record is copied first.
  Tiling with_relative(RelativeTo relative) const;

  bool ptr_eq(const Tiling& other) const { return m_repr.ptr_eq(other.m_repr); }
  // "tiling((20pt, 20pt), spacing: (5pt, 5pt), ..)": the size, then the spacing and the offset
  // where they are not zero; the body is left out.
  SharedString repr() const;
  // "TilingInner { frame: .., size: .., spacing: .., offset: .., relative: .. }".
  std::string debug() const;

 private:
  Arc<TilingInner> m_repr;
};

template <>
inline constexpr bool kTriviallyRelocatable<Tiling> = true;

}  // namespace runel
