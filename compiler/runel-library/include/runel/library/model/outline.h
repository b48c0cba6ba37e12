// OutlineNode, one entry of an outline's tree, and the cast of an outline entry's methods'
// receiver.
//
// A node owns its children and shares its entry (one reference count); copying a node copies
// the tree below it. Nodes are built and read by one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/value.h"

namespace runel {

struct OutlineNode {
  std::vector<OutlineNode> children;
  Content entry;
  uint64_t level = 1;
};

// One element an outline found: its entry, level and whether depth and the element let it in.
struct OutlineItem {
  Content entry;
  uint64_t level = 1;
  bool included = true;
};

// The included items nested below the one before them of a lower level; an excluded item keeps
// what follows at a deeper level from hanging below entries of its level or above.
std::vector<OutlineNode> build_outline_tree(std::vector<OutlineItem> items);

// The generated record (runel/library/gen/model/outline.gen.h) includes this header, so the
// entry is only declared here.
struct OutlineEntry;

// Content that is an outline entry; anything else fails with "expected outline entry".
template <>
struct Reflect<Packed<OutlineEntry>> {
  static CastInfo input() { return Reflect<Content>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Packed<OutlineEntry>> {
  static HintedResult<Packed<OutlineEntry>> from_value(Value v);
};
template <>
struct IntoValue<Packed<OutlineEntry>> {
  static Value into_value(Packed<OutlineEntry> v) { return Value(std::move(v).into_content()); }
};

}  // namespace runel
