// Properties: the CSS declarations the HTML rules attach to one element, kept sorted by name
// (bytewise, a prefix first) with unique names. How a value gets its CSS text lives with the HTML
// target (runel/html/css.h); this list only orders and replaces. In namespace html, apart from
// the style chain's Property.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runel/utils/shared_string.h"
#include "runel/utils/shared_vec.h"

namespace runel {
class StableHasher;
}  // namespace runel

namespace runel::html {

struct Property {
  // Static text: every property name the rules write is a literal.
  std::string_view name;
  SharedString value;

  friend bool operator==(const Property& a, const Property& b) {
    return a.name == b.name && a.value.view() == b.value.view();
  }
};

class Properties {
 public:
  // Replaces the value of a property of that name, else inserts it at its sorted place.
  void push(std::string_view name, SharedString value);
  const SharedString* get(std::string_view name) const;

  size_t size() const { return m_list.size(); }
  bool empty() const { return m_list.empty(); }
  const Property* begin() const { return m_list.begin(); }
  const Property* end() const { return m_list.end(); }

  std::string debug() const;
  void hash(StableHasher& h) const;
  friend bool operator==(const Properties& a, const Properties& b);

 private:
  SharedVec<Property> m_list;
};

}  // namespace runel::html
