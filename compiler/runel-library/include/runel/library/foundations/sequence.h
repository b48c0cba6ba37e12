// SequenceElem: content made of other contents in order, what markup, loops and joins produce.
// The empty content is the one shared sequence without children.
#pragma once

#include <string>
#include <vector>

#include "runel/library/foundations/content.h"

namespace runel {

struct ContentVtable;

struct SequenceElem {
  std::vector<Content> children;

  static const ContentVtable& vtable();
  void hash(StableHasher& h) const;
  std::string debug() const;
};

}  // namespace runel
