/*
 * Sets the stroke on an expiring line element and moves the element on.
 */
#include "runel/library/gen/visualize/line.gen.h"

#include <utility>

namespace runel {

LineElem LineElem::with_stroke(Stroke stroke) && {
  this->stroke = std::move(stroke);
  return std::move(*this);
}

}  // namespace runel
