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

template <>
MessageResult<Rel<Length>> Rel<Length>::checked_max() const {
  if (!(rel > Ratio::zero())) return Err(SharedString("ratio must be positive"));
  RUNEL_TRY(abs.checked_max());
  return *this;
}

template <>
MessageResult<Rel<Length>> Rel<Length>::checked_min() const {
  if (!(rel > Ratio::zero())) return Err(SharedString("ratio must be positive"));
  RUNEL_TRY(abs.checked_min());
  return *this;
}

}  // namespace runel
