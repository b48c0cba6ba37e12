// Tiling: a repeated frame used as a paint, behind one shared record.
//
// TODO: the frame, size, spacing and placement come with tilings. Copying a handle costs one atomic
// increment. Tilings are never equal, not even to themselves.
#pragma once

#include "runel/utils/arc.h"
#include "runel/utils/relocatable.h"

namespace runel {

class Tiling {
 public:
  Tiling() : m_repr(Arc<Repr>::make()) {}

  bool ptr_eq(const Tiling& other) const { return m_repr.ptr_eq(other.m_repr); }

 private:
  struct Repr {};

  Arc<Repr> m_repr;
};

template <>
inline constexpr bool kTriviallyRelocatable<Tiling> = true;

}  // namespace runel
