// The tagging context of one outline: its entries arrive one by one and are nested here into TOC
// groups by their levels.
#pragma once

#include <cstdint>
#include <vector>

namespace runel::pdf_export::tags {

class Groups;

struct OutlineCtx {
  // Deeper levels share the innermost TOC: an entry of a level in the billions must not open a
  // billion groups.
  static constexpr uint64_t kMaxNesting = 64;

  // The nested TOC groups: entry k holds the entries of level k + 2.
  std::vector<uint32_t> stack;

  // Places the finished entry group of this level: directly in the outline for level 1, else in
  // the TOC of its level, opening the missing ones and closing deeper ones.
  void insert(Groups& groups, uint32_t outline, uint64_t level, uint32_t entry);
};

}  // namespace runel::pdf_export::tags
