/*
 * Resolves pairs of relative lengths axis by axis: styles turn them into absolute terms, and a
 * whole size then settles x by its width and y by its height.
 */
#include "runel/library/layout/axes.h"

#include "runel/library/foundations/styles.h"
#include "runel/library/layout/size.h"

namespace runel {

template <class T>
Size Axes<T>::relative_to(const Size& whole) const
  requires std::same_as<T, Rel<Abs>>
{
  return Size(x.relative_to(whole.x), y.relative_to(whole.y));
}

template <class T>
Axes<Rel<Abs>> Axes<T>::resolve(StyleChain styles) const
  requires std::same_as<T, Rel<Length>>
{
  return Axes<Rel<Abs>>(x.resolve(styles), y.resolve(styles));
}

// The template bodies are in this file, so these instantiations provide them elsewhere.
template Size Axes<Rel<Abs>>::relative_to(const Size& whole) const;
template Axes<Rel<Abs>> Axes<Rel<Length>>::resolve(StyleChain styles) const;

}  // namespace runel
