#include "runel/library/foundations/element.h"

namespace runel {

std::optional<uint8_t> ContentVtable::field_id(std::string_view field) const {
  if (field == "label") return kLabelField;
  for (size_t i = 0; i < fields.size() && i < kLabelField; i++) {
    if (fields[i].name == field) return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

std::optional<std::string_view> ContentVtable::field_name(uint8_t id) const {
  if (id == kLabelField) return "label";
  if (id >= fields.size()) return std::nullopt;
  return fields[id].name;
}

}  // namespace runel
