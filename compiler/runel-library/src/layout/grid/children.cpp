#include <string_view>
#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/layout/grid.h"

namespace runel {

namespace {

HintedString refuse(std::string_view message) { return HintedString::new_(SharedString(message)); }
HintedString refuse(std::string_view message, std::string_view hint) {
  return HintedString::new_(SharedString(message)).and_hint_str(hint);
}

// Headers and footers met by the item cast sit inside another header or footer.
std::optional<HintedString> nested_group(const Content& c) {
  if (c.is<GridHeader>()) return refuse("cannot place a grid header within another header or footer");
  if (c.is<TableHeader>()) return refuse("cannot place a table header within another header or footer");
  if (c.is<GridFooter>()) return refuse("cannot place a grid footer within another footer or header");
  if (c.is<TableFooter>()) return refuse("cannot place a table footer within another footer or header");
  return std::nullopt;
}

HintedResult<Content> grid_item(Content c) {
  if (auto err = nested_group(c)) return Err(std::move(*err));
  if (c.is<TableCell>()) return Err(refuse("cannot use `table.cell` as a grid cell", "use `grid.cell` instead"));
  if (c.is<TableHLine>()) return Err(refuse("cannot use `table.hline` as a grid line", "use `grid.hline` instead"));
  if (c.is<TableVLine>()) return Err(refuse("cannot use `table.vline` as a grid line", "use `grid.vline` instead"));
  if (c.is<GridHLine>() || c.is<GridVLine>() || c.is<GridCell>()) return c;
  GridCell cell;
  cell.body = std::move(c);
  return pack(std::move(cell));
}

HintedResult<Content> table_item(Content c) {
  if (auto err = nested_group(c)) return Err(std::move(*err));
  if (c.is<GridCell>()) return Err(refuse("cannot use `grid.cell` as a table cell", "use `table.cell` instead"));
  if (c.is<GridHLine>()) return Err(refuse("cannot use `grid.hline` as a table line", "use `table.hline` instead"));
  if (c.is<GridVLine>()) return Err(refuse("cannot use `grid.vline` as a table line", "use `table.vline` instead"));
  if (c.is<TableHLine>() || c.is<TableVLine>() || c.is<TableCell>()) return c;
  TableCell cell;
  cell.body = std::move(c);
  return pack(std::move(cell));
}

HintedResult<Content> grid_child(Content c) {
  if (c.is<TableHeader>()) {
    return Err(refuse("cannot use `table.header` as a grid header", "use `grid.header` instead"));
  }
  if (c.is<TableFooter>()) {
    return Err(refuse("cannot use `table.footer` as a grid footer", "use `grid.footer` instead"));
  }
  if (c.is<GridHeader>() || c.is<GridFooter>()) return c;
  return grid_item(std::move(c));
}

HintedResult<Content> table_child(Content c) {
  if (c.is<GridHeader>()) {
    return Err(refuse("cannot use `grid.header` as a table header", "use `table.header` instead"));
  }
  if (c.is<GridFooter>()) {
    return Err(refuse("cannot use `grid.footer` as a table footer", "use `table.footer` instead"));
  }
  if (c.is<TableHeader>() || c.is<TableFooter>()) return c;
  return table_item(std::move(c));
}

// The variant's name, as the debug forms of the child types show it.
std::string_view part_name(const Content& c) {
  if (c.is<GridHeader>() || c.is<TableHeader>()) return "Header";
  if (c.is<GridFooter>() || c.is<TableFooter>()) return "Footer";
  if (c.is<GridHLine>() || c.is<TableHLine>()) return "HLine";
  if (c.is<GridVLine>() || c.is<TableVLine>()) return "VLine";
  return "Cell";
}

std::string item_debug(const Content& c) { return std::string(part_name(c)) + "(" + c.debug() + ")"; }
std::string child_debug(const Content& c) {
  std::string_view name = part_name(c);
  if (name == "Header" || name == "Footer") return std::string(name) + "(" + c.debug() + ")";
  return "Item(" + item_debug(c) + ")";
}

}  // namespace

#define RUNEL_GRID_PART_CAST(Name, convert, debug_fn)                    \
  HintedResult<Name> FromValue<Name>::from_value(Value v) {              \
    Content content = RUNEL_TRY(runel::from_value<Content>(std::move(v))); \
    return Name{RUNEL_TRY(convert(std::move(content)))};                 \
  }                                                                      \
  std::string Name::debug() const { return debug_fn(content); }
RUNEL_GRID_PART_CAST(GridItem, grid_item, item_debug)
RUNEL_GRID_PART_CAST(GridChild, grid_child, child_debug)
RUNEL_GRID_PART_CAST(TableItem, table_item, item_debug)
RUNEL_GRID_PART_CAST(TableChild, table_child, child_debug)
#undef RUNEL_GRID_PART_CAST

}  // namespace runel
