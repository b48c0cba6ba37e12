// SymbolElem: a symbol shown in content, holding the symbol's text at the time it was placed.
#pragma once

#include <string>

#include "runel/library/foundations/content.h"
#include "runel/utils/shared_string.h"

namespace runel {

struct ContentVtable;

struct SymbolElem {
  SharedString text;

  static const ContentVtable& vtable();
  static Content packed(SharedString text);
  void hash(StableHasher& h) const;
  std::string debug() const;
};

}  // namespace runel
