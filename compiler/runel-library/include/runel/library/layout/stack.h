// StackChild: one child of a stack, either spacing or a block of content; and the argument readers
// of the `stack` element.
//
// A child owns its content handle; copying one costs at most one atomic increment, and children
// may be shared across threads like their content.
#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/layout/dir.h"
#include "runel/library/layout/spacing.h"

namespace runel {

class Args;

class StackChild {
 public:
  StackChild(Spacing spacing) : m_value(spacing) {}           // NOLINT: implicit by design
  StackChild(Content block) : m_value(std::move(block)) {}    // NOLINT: implicit by design

  bool is_spacing() const { return m_value.index() == 0; }
  bool is_block() const { return m_value.index() == 1; }
  // The payload of the case in hand; asking for the other one is a broken invariant.
  const Spacing& spacing() const { return std::get<0>(m_value); }
  const Content& block() const { return std::get<1>(m_value); }

  friend bool operator==(const StackChild&, const StackChild&) = default;

 private:
  std::variant<Spacing, Content> m_value;
};

// A length, ratio, relative length or fraction is spacing (the `Spacing` cast); content is a
// block; anything else fails with the mismatch naming relative length, fraction and content. As
// a value, spacing becomes its spacing value and a block its content.
// TODO: `none`, strings and symbols become blocks with the text element's wider content cast.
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

// What a `stack` set rule sets; `spacing` holds null for an explicit `none`.
struct StackSet {
  std::optional<Dir> dir;
  std::optional<std::optional<Spacing>> spacing;
};
// The fields of a `stack` call.
struct StackFields {
  std::optional<Dir> dir;
  std::optional<std::optional<Spacing>> spacing;
  std::vector<StackChild> children;
};

// `dir` and `spacing` (named).
SourceResult<StackSet> stack_set(Args& args);
// `dir`, `spacing`, then every positional argument as a child, in order; each child that fails
// to cast is reported.
SourceResult<StackFields> stack_construct(Args& args);

}  // namespace runel
