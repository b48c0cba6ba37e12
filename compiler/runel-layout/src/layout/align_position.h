// Where something aligned starts in free space along one axis, for the layouts that place pieces.
#pragma once

#include "runel/library/layout/abs.h"
#include "runel/library/layout/align.h"

namespace runel {

// At 0, half-way or at the end of `extent`.
inline Abs position(AxisAlignment align, Abs extent) {
  switch (align) {
    case AxisAlignment::Start: return Abs::zero();
    case AxisAlignment::Center: return extent / 2.0;
    case AxisAlignment::End: return extent;
  }
  return Abs::zero();
}

}  // namespace runel
