#include "runel/library/gen/math/root.gen.h"

#include "runel/library/foundations/packed.h"

namespace runel {

RootElem RootElem::with_index(RootElem root, Content index) {
  root.index = std::optional<Content>(std::move(index));
  return root;
}

namespace math_root {

// The index stays unset, as for a root without one.
Content sqrt(Content radicand) {
  RootElem root;
  root.radicand = std::move(radicand);
  return pack(std::move(root));
}

}  // namespace math_root

}  // namespace runel
