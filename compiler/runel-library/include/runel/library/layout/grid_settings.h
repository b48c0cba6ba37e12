// The settings that grids and tables share, read the same way for both: their records name the
// fields alike.
#pragma once

#include <optional>
#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/grid.h"

namespace runel {

// The named settings in field order; `gutter` is never stored but fills whichever of
// `column-gutter` and `row-gutter` is not given itself.
template <class E>
SourceResult<E> take_grid_settings(Args& args) {
  E e;
  e.columns = RUNEL_TRY(args.take_named<TrackSizings>("columns"));
  e.rows = RUNEL_TRY(args.take_named<TrackSizings>("rows"));
  std::optional<TrackSizings> gutter = RUNEL_TRY(args.take_named<TrackSizings>("gutter"));
  e.column_gutter = RUNEL_TRY(args.take_named<TrackSizings>("column-gutter"));
  e.row_gutter = RUNEL_TRY(args.take_named<TrackSizings>("row-gutter"));
  if (!e.column_gutter) e.column_gutter = gutter;
  if (!e.row_gutter) e.row_gutter = std::move(gutter);
  e.inset = RUNEL_TRY(args.take_named<InsetPerCell>("inset"));
  e.align = RUNEL_TRY(args.take_named<AlignPerCell>("align"));
  e.fill = RUNEL_TRY(args.take_named<FillPerCell>("fill"));
  e.stroke = RUNEL_TRY(args.take_named<StrokePerCell>("stroke"));
  return e;
}

// The set rule of those settings: one property per given setting.
template <class E>
Styles grid_settings_styles(E e) {
  Styles styles;
  if (e.columns) styles.push(E::set_columns(std::move(*e.columns)));
  if (e.rows) styles.push(E::set_rows(std::move(*e.rows)));
  if (e.column_gutter) styles.push(E::set_column_gutter(std::move(*e.column_gutter)));
  if (e.row_gutter) styles.push(E::set_row_gutter(std::move(*e.row_gutter)));
  if (e.inset) styles.push(E::set_inset(std::move(*e.inset)));
  if (e.align) styles.push(E::set_align(std::move(*e.align)));
  if (e.fill) styles.push(E::set_fill(std::move(*e.fill)));
  if (e.stroke) styles.push(E::set_stroke(std::move(*e.stroke)));
  return styles;
}

}  // namespace runel
