#include "runel/library/layout/rel.h"

#include "runel/library/foundations/styles.h"

namespace runel {

SharedString repr_rel_length(Ratio rel, const Length& abs) {
  SharedString out = rel.repr();
  out.push_str(" + ");
  out.push_str(abs.repr());
  return out;
}

template <>
Rel<Abs> Rel<Length>::resolve(StyleChain styles) const {
  return Rel<Abs>(rel, abs.resolve(styles));
}

}  // namespace runel
