// Content-defined runs: a long list cut where its items say, so that a list hashed as its runs'
// digests keeps most runs when an item is inserted or removed.
#pragma once

#include <cstddef>

namespace runel {

// Cuts `count` items into runs of `shortest` to `longest` items, a run ending early (once it is
// `shortest` long) at an item `ends(index)` marks, and calls `visit(start, length)` for each in
// order.
template <class Ends, class Visit>
void for_each_run(size_t count, size_t shortest, size_t longest, Ends&& ends, Visit&& visit) {
  for (size_t start = 0; start < count;) {
    size_t end = start;
    while (end < count) {
      const size_t length = ++end - start;
      if (length == longest || (length >= shortest && ends(end - 1))) break;
    }
    visit(start, end - start);
    start = end;
  }
}

}  // namespace runel
