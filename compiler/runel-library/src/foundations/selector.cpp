#include "runel/library/foundations/selector.h"

#include <algorithm>
#include <cstdint>

#include "runel/utils/fatal.h"

namespace runel {

SharedString Selector::repr() const {
  std::string out(m_element.name());
  if (!m_filter) return SharedString(out);
  // A repeated field keeps its first place and shows its last value, as a dictionary would.
  std::vector<std::pair<std::string_view, const Value*>> fields;
  for (const FieldFilter& entry : *m_filter) {
    std::optional<std::string_view> name = m_element.field_name(entry.field);
    if (!name) fatal("internal error: selector filter names a field outside its element");
    auto present = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == *name; });
    if (present != fields.end()) {
      present->second = &entry.value;
    } else {
      fields.emplace_back(*name, &entry.value);
    }
  }
  out += ".where(";
  for (size_t i = 0; i < fields.size(); i++) {
    if (i > 0) out += ", ";
    out += fields[i].first;
    out += ": ";
    out += fields[i].second->repr().view();
  }
  out += ")";
  return SharedString(out);
}

// The variant's index (element, for now the only one), the element's descriptor, then the
// optional field filter.
// TODO: the other selector variants write their own indices when they arrive.
template <class H>
void Selector::hash(H& h) const {
  h.write_usize(0);
  h.write_usize(reinterpret_cast<uintptr_t>(&m_element.vtable()));
  h.write_usize(m_filter ? 1 : 0);
  if (!m_filter) return;
  h.write_length_prefix(m_filter->size());
  for (const FieldFilter& entry : *m_filter) {
    h.write_u8(entry.field);
    entry.value.hash(h);
  }
}
template void Selector::hash(StableHasher&) const;
template void Selector::hash(DynHasher&) const;

}  // namespace runel
