/*
 * Converts table cells, tables and header scopes between values and typed form, and makes cells of
 * a fixed kind or tables with a summary. Other content is accepted as a cell by wrapping it, but
 * only a table is accepted as a table. Scopes are converted by their position in kScopeNames.
 */
#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/model/table_casts.h"

namespace runel {

HintedResult<TableCell> FromValue<TableCell>::from_value(Value v) {
  Content content = RUNEL_TRY(runel::from_value<Content>(std::move(v)));
  // A cell passes through with its fields; other content becomes the body of a cell whose
  // remaining fields keep their defaults.
  if (content.is<TableCell>()) return unpack<TableCell>(content);
  TableCell cell;
  cell.body = std::move(content);
  return cell;
}

Value IntoValue<TableCell>::into_value(TableCell v) { return Value(pack(std::move(v))); }

HintedResult<TableElem> FromValue<TableElem>::from_value(Value v) {
  Content content = RUNEL_TRY(runel::from_value<Content>(std::move(v)));
  if (!content.is<TableElem>()) return Err(HintedString::new_(SharedString("expected table")));
  return unpack<TableElem>(content);
}

Value IntoValue<TableElem>::into_value(TableElem v) { return Value(pack(std::move(v))); }

namespace {

// The order matters: index and enumerator are cast into each other, so "column" at index 1 must be
// the enumerator with value 1. The list in input repeats these names and has to be kept in step.
constexpr std::string_view kScopeNames[] = {"both", "column", "row"};

}  // namespace

CastInfo Reflect<TableHeaderScope>::input() {
  return CastInfo::value(Value::str("both"), "The header applies to both its row and its column.") +
         CastInfo::value(Value::str("column"), "The header applies to the cells of its column.") +
         CastInfo::value(Value::str("row"), "The header applies to the cells of its row.");
}

bool Reflect<TableHeaderScope>::castable(const Value& v) {
  if (v.kind() != ValueKind::Str) return false;
  for (std::string_view name : kScopeNames) {
    if (v.as<Str>().view() == name) return true;
  }
  return false;
}

HintedResult<TableHeaderScope> FromValue<TableHeaderScope>::from_value(Value v) {
  if (v.kind() == ValueKind::Str) {
    for (size_t i = 0; i < std::size(kScopeNames); i++) {
      if (v.as<Str>().view() == kScopeNames[i]) return static_cast<TableHeaderScope>(i);
    }
  }
  // Reached by values that are not strings as well as by unknown names.
  return Err(Reflect<TableHeaderScope>::input().error(v));
}

Value IntoValue<TableHeaderScope>::into_value(TableHeaderScope v) {
  return Value::str(kScopeNames[static_cast<size_t>(v)]);
}

namespace table_access {

Content header_cell(NonZero<uint32_t> level, TableHeaderScope scope, TableCell cell) {
  // Replaces whatever kind the cell had before; data_cell does the same.
  cell.kind = TableCellKind::header(level.get(), scope);
  return pack(std::move(cell));
}

Content data_cell(TableCell cell) {
  cell.kind = TableCellKind::data();
  return pack(std::move(cell));
}

Content table_summary(std::optional<Str> summary, TableElem table) {
  // Without a summary argument, the one the table already carries stays.
  if (summary) table.summary = std::move(*summary);
  return pack(std::move(table));
}

}  // namespace table_access

}  // namespace runel
