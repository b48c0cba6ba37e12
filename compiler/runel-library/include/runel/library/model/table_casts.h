// Table cells and tables as function arguments, the scope of a header cell, and the accessibility
// functions that mark cells and tables up.
#pragma once

#include <optional>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/str.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/layout/cell_grid.h"

namespace runel {

// Any content: a table cell stays as it is, other content becomes the body of a new cell.
template <>
struct Reflect<TableCell> {
  static CastInfo input() { return Reflect<Content>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Content>::castable(v); }
};
template <>
struct FromValue<TableCell> {
  static HintedResult<TableCell> from_value(Value v);
};
template <>
struct IntoValue<TableCell> {
  static Value into_value(TableCell v);
};

// A table; other content fails with "expected table".
template <>
struct Reflect<TableElem> {
  static CastInfo input() { return Reflect<Content>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<Content>::castable(v); }
};
template <>
struct FromValue<TableElem> {
  static HintedResult<TableElem> from_value(Value v);
};
template <>
struct IntoValue<TableElem> {
  static Value into_value(TableElem v);
};

// "both", "column" or "row".
template <>
struct Reflect<TableHeaderScope> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<TableHeaderScope> {
  static HintedResult<TableHeaderScope> from_value(Value v);
};
template <>
struct IntoValue<TableHeaderScope> {
  static Value into_value(TableHeaderScope v);
};

namespace table_access {

Content header_cell(NonZero<uint32_t> level, TableHeaderScope scope, TableCell cell);
Content data_cell(TableCell cell);
Content table_summary(std::optional<Str> summary, TableElem table);

}  // namespace table_access

}  // namespace runel
