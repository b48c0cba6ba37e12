// LinebreakElem: a forced line break, optionally justifying the line before it.
#pragma once

#include <optional>
#include <string>

#include "runel/library/foundations/content.h"

namespace runel {

struct ContentVtable;
class StyleChain;

struct LinebreakElem {
  // Unset until a call or materialisation gives it; then the chain and the default decide.
  std::optional<bool> justify;

  static const ContentVtable& vtable();
  // One line break with `justify` unset, shared by the whole process; each call adds a handle.
  static Content shared();

  // The value in effect under `styles`.
  bool justify_in(StyleChain styles) const;

  void hash(StableHasher& h) const;
  std::string debug() const;
};

}  // namespace runel
