// What realization asks of an HTML element's tag: its default CSS display kind, whether it takes
// part in paragraph grouping, and whether spaces next to it collapse. Pure functions over the
// tag's id (branch tables built at compile time); a tag they do not know (a custom element, say)
// has no default kind, stays apart from paragraphs and keeps its spaces.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/library/html/html_names.h"

namespace runel::html {

namespace property {

// The CSS display kinds in a fixed order; their numbers are part of the tables.
class Display {
 public:
  enum Kind : uint8_t {
    Block, Inline, RunIn, Flow, Flex, Table, Grid, InlineTable, Ruby, ListItem, TableCaption,
    TableColumnGroup, TableColumn, TableCell, TableRowGroup, TableRow, RubyBase, RubyText,
    RubyBaseContainer, RubyTextContainer, Contents, None, InlineBlock, FlowRoot, InlineFlex,
    InlineGrid, InlineMath, BlockMath,
  };
  static constexpr int kCount = 28;

  constexpr Display(Kind kind) : m_kind(kind) {}  // NOLINT: a kind is a display
  constexpr Kind kind() const { return m_kind; }

  static std::optional<Display> default_for(HtmlTag tag);

  friend constexpr bool operator==(Display, Display) = default;

 private:
  Kind m_kind;
};

}  // namespace property

namespace tag {

// Whether the element joins the paragraph around it, as a phrasing element does.
bool should_group_into_pars(HtmlTag tag);
// Whether spaces next to the element collapse, as next to a block or a line break.
bool is_whitespace_collapsing(HtmlTag tag);

}  // namespace tag

}  // namespace runel::html
