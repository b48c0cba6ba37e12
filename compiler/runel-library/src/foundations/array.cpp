#include "runel/library/foundations/array.h"

namespace runel {

const Value* Array::at(int64_t index) const {
  auto len = static_cast<int64_t>(size());
  int64_t resolved = index < 0 ? len + index : index;
  if (resolved < 0 || resolved >= len) return nullptr;
  return &m_items[static_cast<size_t>(resolved)];
}

bool operator==(const Array& a, const Array& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (!a.m_items[i].eq(b.m_items[i])) return false;
  }
  return true;
}

}  // namespace runel
