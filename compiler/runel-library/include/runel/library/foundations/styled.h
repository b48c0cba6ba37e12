// StyledElem: content with the styles that apply to it. Styles attached to styled content merge
// into it, so set rules never build towers of these.
#pragma once

#include <string>

#include "runel/library/foundations/content.h"
#include "runel/library/foundations/styles.h"

namespace runel {

struct StyledElem {
  Content child;
  Styles styles;

  static const ContentVtable& vtable();
  void hash(StableHasher& h) const;
  std::string debug() const;
};

}  // namespace runel
