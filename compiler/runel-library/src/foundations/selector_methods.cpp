/*
 * Free-function forms of the selector operations: the combinators hand their by-value arguments on
 * to the Selector member of the same name and hold no matching logic themselves.
 */
#include <utility>
#include <vector>

#include "runel/library/foundations/selector.h"
#include "runel/library/gen/foundations/selector.gen.h"

namespace runel::selector {

// Conversion to a Selector happens before the call, so the argument is already the result.
Selector construct(Selector target) { return target; }

Selector or_(Selector self_, std::vector<Selector> others) { return self_.or_(std::move(others)); }

Selector and_(Selector self_, std::vector<Selector> others) { return self_.and_(std::move(others)); }

Selector before(Selector self_, LocatableSelector end, bool inclusive) {
  return self_.before(std::move(end), inclusive);
}

Selector after(Selector self_, LocatableSelector start, bool inclusive) {
  return self_.after(std::move(start), inclusive);
}

Selector within(Selector self_, LocatableSelector ancestor) { return self_.within(std::move(ancestor)); }

}  // namespace runel::selector
