// The last few things made, latest first: the next export mostly makes one of its last heads
// again (an edit that takes a new glyph away makes the one of two files ago), and an outline's
// leaders come in a few widths. Plain C++17, for the sources that include qpdf. Not locked: each
// owner holds its own lock.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace runel {

template <typename T, size_t N>
class Recent {
 public:
  // The first kept value that `matches`, moved to the front; null when none does.
  template <typename Match>
  const T* find(Match matches) {
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
      if (!matches(*it)) continue;
      std::rotate(m_kept.begin(), it, std::next(it));
      return &m_kept.front();
    }
    return nullptr;
  }

  // Keeps `value` first and gives back the value it pushes out (or an empty one), for the caller
  // to destroy outside its lock.
  T keep(T value) {
    T dropped{};
    if (m_kept.size() == N) {
      dropped = std::move(m_kept.back());
      m_kept.pop_back();
    }
    m_kept.insert(m_kept.begin(), std::move(value));
    return dropped;
  }

  size_t size() const { return m_kept.size(); }
  // Gives back every kept value, for the caller to destroy outside its lock.
  std::vector<T> clear() { return std::exchange(m_kept, {}); }

 private:
  std::vector<T> m_kept;
};

}  // namespace runel
