// StackChild: one child of a stack, either spacing or a block of content.
//
// A child owns its content handle; copying one costs at most one atomic increment, and children
// may be shared across threads like their content.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/layout/dir.h"
#include "runel/library/layout/spacing.h"

namespace runel {

class StackChild {
 public:
  StackChild(Spacing spacing) : m_value(spacing) {}           // NOLINT: implicit by design
  StackChild(Content block) : m_value(std::move(block)) {}    // NOLINT: implicit by design

  bool is_spacing() const { return m_value.index() == 0; }
  bool is_block() const { return m_value.index() == 1; }
  // The payload of the case in hand; asking for the other one is a broken invariant.
  const Spacing& spacing() const { return std::get<0>(m_value); }
  const Content& block() const { return std::get<1>(m_value); }

  // A block writes a machine word 1 and its content, spacing a 0 and the spacing.
  void hash(StableHasher& h) const;
  // Spacing prints as its spacing, a block as its content.
  std::string debug() const;

  friend bool operator==(const StackChild&, const StackChild&) = default;

 private:
  std::variant<Spacing, Content> m_value;
};

// A length, ratio, relative length or fraction is spacing (the `Spacing` cast); content, none, a
// string or a symbol is a block; anything else fails with the mismatch naming relative length,
// fraction and content. As a value, spacing becomes its spacing value and a block its content.
template <>
struct Reflect<StackChild> {
  static CastInfo input();
  static CastInfo output();
  static bool castable(const Value& v);
};
template <>
struct FromValue<StackChild> {
  static HintedResult<StackChild> from_value(Value v);
};
template <>
struct IntoValue<StackChild> {
  static Value into_value(StackChild v);
};

}  // namespace runel
