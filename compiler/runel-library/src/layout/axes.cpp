#include "runel/library/layout/axes.h"

#include "runel/library/foundations/styles.h"
#include "runel/library/layout/size.h"

namespace runel {

template <>
Size Axes<Rel<Abs>>::relative_to(const Size& whole) const {
  return Size(x.relative_to(whole.x), y.relative_to(whole.y));
}

template <>
Axes<Rel<Abs>> Axes<Rel<Length>>::resolve(StyleChain styles) const {
  return Axes<Rel<Abs>>(x.resolve(styles), y.resolve(styles));
}

}  // namespace runel
