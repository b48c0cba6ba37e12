// Small arithmetic of math layout: a length that is not finite counts as 0, font units over the
// face's units per em, ems at a text size.
#pragma once

#include <cmath>

#include <hb.h>

#include "runel/library/layout/abs.h"
#include "runel/library/layout/em.h"
#include "runel/library/text/font/font.h"

namespace runel::math_metrics {

inline double finite(double value) { return std::isfinite(value) ? value : 0.0; }
inline Abs finite(Abs value) { return std::isfinite(value.to_raw()) ? value : Abs::zero(); }

inline double units_per_em(const FontInstance& font) {
  unsigned upem = hb_face_get_upem(font.font().ttf());
  return upem == 0 ? 1000.0 : static_cast<double>(upem);
}

inline Abs em_at(Em em, Abs size) { return finite(em.at(size)); }

}  // namespace runel::math_metrics
