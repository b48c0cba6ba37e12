#include "runel/library/gen/model/table.gen.h"

#include <optional>
#include <utility>
#include <vector>

namespace runel {

namespace {

// The table's settings in argument order. `gutter` is never stored: it stands in for whichever of
// the two gutters is not given itself.
struct TableSettings {
  std::optional<Value> columns;
  std::optional<Value> rows;
  std::optional<Value> column_gutter;
  std::optional<Value> row_gutter;
  std::optional<Value> inset;
  std::optional<Value> align;
  std::optional<Value> fill;
  std::optional<Value> stroke;
};

SourceResult<TableSettings> take_settings(Args& args) {
  TableSettings settings;
  settings.columns = RUNEL_TRY(args.take_named<Value>("columns"));
  settings.rows = RUNEL_TRY(args.take_named<Value>("rows"));
  std::optional<Value> gutter = RUNEL_TRY(args.take_named<Value>("gutter"));
  settings.column_gutter = RUNEL_TRY(args.take_named<Value>("column-gutter"));
  settings.row_gutter = RUNEL_TRY(args.take_named<Value>("row-gutter"));
  if (!settings.column_gutter) settings.column_gutter = gutter;
  if (!settings.row_gutter) settings.row_gutter = gutter;
  settings.inset = RUNEL_TRY(args.take_named<Value>("inset"));
  settings.align = RUNEL_TRY(args.take_named<Value>("align"));
  settings.fill = RUNEL_TRY(args.take_named<Value>("fill"));
  settings.stroke = RUNEL_TRY(args.take_named<Value>("stroke"));
  return settings;
}

}  // namespace

SourceResult<Content> TableElem::construct(Engine&, Args& args) {
  TableSettings s = RUNEL_TRY(take_settings(args));
  // TODO: children cast to table children, refusing grid parts, once those casts come with grid
  // layout.
  std::vector<Content> children = RUNEL_TRY(args.take_all<Content>());
  return pack(TableElem{std::move(s.columns), std::move(s.rows), std::move(s.column_gutter), std::move(s.row_gutter),
                        std::move(s.inset), std::move(s.align), std::move(s.fill), std::move(s.stroke),
                        std::move(children)});
}

SourceResult<Styles> TableElem::set(Engine&, Args& args) {
  TableSettings s = RUNEL_TRY(take_settings(args));
  Styles styles;
  if (s.columns) styles.push(set_columns(std::move(*s.columns)));
  if (s.rows) styles.push(set_rows(std::move(*s.rows)));
  if (s.column_gutter) styles.push(set_column_gutter(std::move(*s.column_gutter)));
  if (s.row_gutter) styles.push(set_row_gutter(std::move(*s.row_gutter)));
  if (s.inset) styles.push(set_inset(std::move(*s.inset)));
  if (s.align) styles.push(set_align(std::move(*s.align)));
  if (s.fill) styles.push(set_fill(std::move(*s.fill)));
  if (s.stroke) styles.push(set_stroke(std::move(*s.stroke)));
  return styles;
}

}  // namespace runel
