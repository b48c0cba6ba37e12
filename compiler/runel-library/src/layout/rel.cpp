#include "runel/library/layout/rel.h"

#include "runel/library/foundations/styles.h"
#include "runel/library/layout/corners.h"
#include "runel/library/layout/sides.h"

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

template <class T>
bool Rel<T>::is_zero_sides(const Sides<Rel>& sides)
  requires std::same_as<T, Abs>
{
  return sides.left.is_zero() && sides.top.is_zero() && sides.right.is_zero() && sides.bottom.is_zero();
}

template <class T>
bool Rel<T>::is_zero_sides(const Corners<Rel>& corners)
  requires std::same_as<T, Abs>
{
  return corners.top_left.is_zero() && corners.top_right.is_zero() && corners.bottom_right.is_zero() &&
         corners.bottom_left.is_zero();
}

template struct Rel<Length>;
template bool Rel<Abs>::is_zero_sides(const Sides<Rel<Abs>>&);
template bool Rel<Abs>::is_zero_sides(const Corners<Rel<Abs>>&);

}  // namespace runel
