// Selector: what a show rule or a query matches.
//
// TODO: the location, label, regex, capability and combinator variants, matching and the casts
// into selectors come with selectors; until then a selector is an element with an optional field
// filter. It owns its filter values (shallow copies, one increment per shared payload), never
// changes once built, and travels in a value as the dynamic variant (type `selector`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/utils/hash.h"

namespace runel {

// One field to compare: the field id (255 for the label) and the value it must have.
struct FieldFilter {
  uint8_t field;
  Value value;

  friend bool operator==(const FieldFilter& a, const FieldFilter& b) {
    return a.field == b.field && a.value == b.value;
  }
};

class Selector {
 public:
  // Instances of the element, narrowed to those whose fields have the filter's values when given.
  static Selector elem(Element element, std::optional<std::vector<FieldFilter>> filter) {
    return Selector(element, std::move(filter));
  }

  Element element() const { return m_element; }
  const std::optional<std::vector<FieldFilter>>& filter() const { return m_filter; }

  // `heading` or `heading.where(level: 1)`.
  SharedString repr() const;
  std::string debug() const { return repr().str(); }
  template <class H>
  void hash(H& h) const;
  static Type native_type() { return Type(types::selector); }

  friend bool operator==(const Selector&, const Selector&) = default;

 private:
  Selector(Element element, std::optional<std::vector<FieldFilter>> filter)
      : m_element(element), m_filter(std::move(filter)) {}

  Element m_element;
  std::optional<std::vector<FieldFilter>> m_filter;
};

template <>
struct IntoValue<Selector> {
  static Value into_value(Selector v) { return Value(DynValue::make(std::move(v))); }
};

}  // namespace runel
