#include "runel/library/layout/rel.h"

#include "runel/library/foundations/styles.h"

namespace runel {

SharedString repr_rel_length(Ratio rel, const Length& abs) {
  SharedString out = rel.repr();
  out.push_str(" + ");
  out.push_str(abs.repr());
  return out;
}

template <class T>
Rel<Abs> Rel<T>::resolve(StyleChain styles) const
  requires std::same_as<T, Length>
{
  return Rel<Abs>(rel, abs.resolve(styles));
}

template <class T>
MessageResult<Rel<T>> Rel<T>::checked_max() const
  requires std::same_as<T, Length>
{
  if (!(rel > Ratio::zero())) return Err(SharedString("ratio must be positive"));
  RUNEL_TRY(abs.checked_max());
  return *this;
}

template <class T>
MessageResult<Rel<T>> Rel<T>::checked_min() const
  requires std::same_as<T, Length>
{
  if (!(rel > Ratio::zero())) return Err(SharedString("ratio must be positive"));
  RUNEL_TRY(abs.checked_min());
  return *this;
}

template struct Rel<Length>;

}  // namespace runel
