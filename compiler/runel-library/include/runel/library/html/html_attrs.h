// HtmlAttrs: the ordered attribute list of an HTML element, shared copy on write.
//
// Appending never looks for an entry of the same name; the cast from a dictionary and the fold
// along set rules never make a duplicate. Lists compare and hash in order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "runel/library/foundations/cast.h"
#include "runel/library/html/html_names.h"
#include "runel/utils/shared_string.h"
#include "runel/utils/shared_vec.h"

namespace runel {

class HtmlAttrs {
 public:
  using Entry = std::pair<HtmlAttr, SharedString>;

  HtmlAttrs() = default;

  void push(HtmlAttr attr, SharedString value) { m_list.push(Entry(attr, std::move(value))); }
  // The value of the first entry of that name.
  std::optional<SharedString> get(HtmlAttr attr) const;

  size_t size() const { return m_list.size(); }
  bool empty() const { return m_list.empty(); }
  const Entry* begin() const { return m_list.begin(); }
  const Entry* end() const { return m_list.end(); }
  const Entry& operator[](size_t i) const { return m_list[i]; }

  // The inner list, then each outer entry whose name neither holds yet: the first name wins.
  static HtmlAttrs fold(HtmlAttrs inner, HtmlAttrs outer);

  // HtmlAttrs [(name, "value"), ...].
  std::string debug() const;
  void hash(StableHasher& h) const;
  friend bool operator==(const HtmlAttrs& a, const HtmlAttrs& b);

 private:
  SharedVec<Entry> m_list;
};

// From a dictionary of names to strings, in the dictionary's order; reads back as one (the later
// of two equal names replacing the earlier at its place).
template <>
struct Reflect<HtmlAttrs> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<HtmlAttrs> {
  static HintedResult<HtmlAttrs> from_value(Value v);
};
template <>
struct IntoValue<HtmlAttrs> {
  static Value into_value(HtmlAttrs attrs);
};

}  // namespace runel
