// A vector's spare room given back. The standard library's shrink_to_fit is only a request, and
// libstdc++ ignores it in code built without exceptions, as the compiler's is: lists kept long
// after they were grown one by one held up to half their size in spare room.
#pragma once

#include <iterator>
#include <string>
#include <vector>

namespace runel {

// Leaves `list` with no more room than its elements, moved into an allocation of that size.
template <class T, class A>
void shrink_exact(std::vector<T, A>& list) {
  if (list.capacity() == list.size()) return;
  std::vector<T, A> exact(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()),
                          list.get_allocator());
  list.swap(exact);
}

// The same for a string: its copy holds no more than its characters.
template <class C, class T, class A>
void shrink_exact(std::basic_string<C, T, A>& text) {
  if (text.capacity() == text.size()) return;
  std::basic_string<C, T, A>(text.data(), text.size(), text.get_allocator()).swap(text);
}

}  // namespace runel
