#include "runel/library/layout/hide.h"

#include "runel/library/foundations/styles.h"

namespace runel {

Style HideElem::set_hidden(bool value) { return Property::make(vtable(), kHiddenInternal, value); }

bool HideElem::get_hidden(StyleChain styles) {
  return styles.find_copy<bool>(vtable(), kHiddenInternal).value_or(false);
}

}  // namespace runel
