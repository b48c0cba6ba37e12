// Gradient: a linear, radial or conic colour gradient behind one shared record.
//
// TODO: stops, parameters, sampling and the text forms come with gradients. Copying a handle costs
// one atomic increment. Gradients are never equal, not even to themselves.
#pragma once

#include <cstdint>

#include "runel/utils/arc.h"

namespace runel {

class Gradient {
 public:
  enum class Kind : uint8_t { Linear, Radial, Conic };

  explicit Gradient(Kind kind) : m_kind(kind), m_repr(Arc<Repr>::make()) {}

  Kind kind() const { return m_kind; }
  bool ptr_eq(const Gradient& other) const { return m_repr.ptr_eq(other.m_repr); }

 private:
  struct Repr {};

  Kind m_kind;
  Arc<Repr> m_repr;
};

}  // namespace runel
