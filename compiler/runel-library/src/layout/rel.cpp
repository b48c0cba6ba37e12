#include "runel/library/layout/rel.h"

namespace runel {

SharedString repr_rel_length(Ratio rel, const Length& abs) {
  SharedString out = rel.repr();
  out.push_str(" + ");
  out.push_str(abs.repr());
  return out;
}

}  // namespace runel
