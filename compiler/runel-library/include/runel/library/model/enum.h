// How the items of a numbered list are given: as content (an item of its own or the body of a new
// one) or as an array of the item's number and its body; and the numbers of the enclosing lists'
// items that nested lists are numbered under.
//
// The generated record of the item (runel/library/gen/model/enum.gen.h) includes this header, so
// the item is only declared here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/value.h"

namespace runel {

struct EnumItem;

// The numbers of the enclosing enumerations' items, outermost first. Up to four live inline, as
// enumerations rarely nest deeper; a copy copies them.
class EnumParents {
 public:
  EnumParents() = default;
  explicit EnumParents(std::span<const uint64_t> numbers);

  void push(uint64_t number);
  std::span<const uint64_t> numbers() const {
    return m_spill.empty() ? std::span<const uint64_t>(m_inline.data(), m_len) : std::span<const uint64_t>(m_spill);
  }
  size_t size() const { return numbers().size(); }

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const EnumParents& a, const EnumParents& b);

 private:
  std::array<uint64_t, 4> m_inline{};
  uint8_t m_len = 0;
  std::vector<uint64_t> m_spill;  // all numbers, once there are more than four
};

// Items are equal when their numbers (unset, auto or a number) and their bodies are.
bool operator==(const EnumItem& a, const EnumItem& b);

// Content: an item stays itself, other content becomes the body of an item without a number. An
// array must hold exactly two entries ("array must contain exactly two entries"): the number
// (`auto` or an integer from zero up) and the body. Anything else fails with the mismatch naming
// array and content.
template <>
struct Reflect<EnumItem> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<EnumItem> {
  static HintedResult<EnumItem> from_value(Value v);
};
// The item as content.
template <>
struct IntoValue<EnumItem> {
  static Value into_value(EnumItem v);
};

// A list's child: content that is an item already stays that content, with its location and
// label; anything else is cast as above and packed into a new item.
template <>
struct Reflect<Packed<EnumItem>> {
  static CastInfo input() { return Reflect<EnumItem>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<EnumItem>::castable(v); }
};
template <>
struct FromValue<Packed<EnumItem>> {
  static HintedResult<Packed<EnumItem>> from_value(Value v);
};
template <>
struct IntoValue<Packed<EnumItem>> {
  static Value into_value(Packed<EnumItem> v) { return Value(std::move(v).into_content()); }
};

}  // namespace runel
