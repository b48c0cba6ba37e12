// Content-defined runs: a long list cut where its items say, so that a list hashed as its runs'
// digests keeps most runs when an item is inserted or removed.
#pragma once

#include <cstddef>

namespace runel {

// Cuts `count` items into runs of `shortest` to `longest` items, a run ending early (once it is
// `shortest` long) at an item `ends(index)` marks, and calls `visit(start, length)` for each in
// order.
// The length of the run that starts at `start`, as `for_each_run` cuts it.
template <class Ends>
size_t run_length(size_t count, size_t start, size_t shortest, size_t longest, Ends&& ends) {
  size_t end = start;
  while (end < count) {
    const size_t length = ++end - start;
    if (length == longest || (length >= shortest && ends(end - 1))) break;
  }
  return end - start;
}

// Whether a run of `length` items, the last of which `ends` marks or not (`last_ends`), ends
// there whatever follows it: a run that only ran out of items would go on over more.
inline bool run_closed(size_t length, size_t shortest, size_t longest, bool last_ends) {
  return length == longest || (length >= shortest && last_ends);
}

template <class Ends, class Visit>
void for_each_run(size_t count, size_t shortest, size_t longest, Ends&& ends, Visit&& visit) {
  for (size_t start = 0; start < count;) {
    const size_t length = run_length(count, start, shortest, longest, ends);
    visit(start, length);
    start += length;
  }
}

}  // namespace runel
