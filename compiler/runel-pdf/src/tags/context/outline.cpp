/*
 * Nests outline entries by level, with `stack` as the chain of TOC groups still open between
 * calls.
 */
#include "tags/context/outline.h"

#include <algorithm>

#include "tags/groups.h"

namespace runel::pdf_export::tags {

void OutlineCtx::insert(Groups& groups, uint32_t outline, uint64_t level, uint32_t entry) {
  size_t depth = static_cast<size_t>(std::min<uint64_t>(level == 0 ? 0 : level - 1, kMaxNesting));
  uint32_t current = stack.empty() ? outline : stack.back();
  while (stack.size() < depth) {
    current = groups.push_tag(current, StandardTag{pw::StructKind::TOC, 1, {}});
    stack.push_back(current);
  }
  // Level 3 gives depth 2; after an entry of level 5, four TOCs shrink to two.
  stack.resize(depth);
  uint32_t target = depth == 0 ? outline : stack[depth - 1];
  groups.list[entry].parent = target;
  groups.list[target].children.emplace_back(GroupRef{entry});
}

}  // namespace runel::pdf_export::tags
