// The heights a rowspan covers: of rows already laid out, and of its fixed tracks.
#include "runel/layout/measure.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "grid/layouter.h"
#include "runel/layout/region_maps.h"
#include "runel/library/foundations/styles.h"
#include "runel/utils/fatal.h"

namespace runel {

// Adds to `start` each listed height whose row lies in the span; a row listed in several pieces
// counts with all of them. With first 2, count 2, start 1 and rows 1, 2, 3 of 10, 5, 7 the result
// is 13. Comparing `row - first` with the count avoids an overflow of `first + count`, and needs
// the test before it so as not to wrap.
Abs spanned_rows_height(std::span<const RowHeight> head, std::span<const RowHeight> middle,
                        std::span<const RowHeight> tail, size_t first, size_t count, Abs start) {
  Abs sum = start;
  for (std::span<const RowHeight> part : {head, middle, tail}) {
    for (const auto& [row, height] : part) {
      if (row >= first && row - first < count) sum += height;
    }
  }
  return sum;
}

// Automatic and fractional tracks add nothing, as their heights are not known from the sizing
// alone. With `gutters` set the odd tracks are passed over but still use up the count: first 1 and
// count 3 look at tracks 1 to 3 and can add only track 2.
Abs fixed_rows_height(std::span<const Sizing> tracks, size_t first, size_t count, bool gutters, StyleChain styles,
                      Abs base) {
  Abs sum = Abs::zero();
  for (size_t i = first; i < tracks.size() && i - first < count; i++) {
    if (gutters && i % 2 == 1) continue;
    const Sizing& track = tracks[i];
    if (track.kind() != Sizing::Kind::Rel) continue;
    sum += track.rel().abs.resolve(styles) + track.rel().rel.of(base);
  }
  return sum;
}

}  // namespace runel

namespace runel {

// Takes the amount off from the last region backwards: 12 off {10, 20, 5} drops the 5, then leaves
// {10, 13}. An entry equal to the rest is removed, not kept as zero, and an amount above the total
// empties the list. Zero or less changes nothing.
void trim_end_sizes(std::vector<Abs>& sizes, Abs amount) {
  while (amount > Abs::zero() && !sizes.empty() && sizes.back() <= amount) {
    amount -= sizes.back();
    sizes.pop_back();
  }
  if (amount > Abs::zero() && !sizes.empty()) sizes.back() -= amount;
}

}  // namespace runel

// Cells spanning rows and rows that stay together: registration, the groups' prediction, the
// heights each region gives a spanning cell, its one layout over them, and how much its last
// automatic row must grow.
namespace runel::grid {

// Records the cells that start in row y and span two rows or more. Their heights are filled in by
// count_rowspan_rows as the rows are placed, and the cell itself is laid out once its last row is
// done. The column widths must be resolved before, since dx is their running sum.
void GridLayouter::register_rowspans(size_t disambiguator, size_t y) {
  Abs dx = Abs::zero();
  for (size_t x = 0; x < m_grid.cols.size(); x++) {
    const Cell* cell = m_grid.cell(x, y);
    if (cell && effective_span(cell->rowspan.get()) >= 2) {
      // Placed over the rows' heights and the room left, measured or predicted.
      m_least.refuse();
      PendingRowspan rowspan;
      rowspan.x = x;
      rowspan.y = y;
      rowspan.disambiguator = disambiguator;
      rowspan.rowspan = effective_span(cell->rowspan.get());
      // Measured from the left in column order; place_spanning_cell mirrors it for right-to-left
      // grids.
      rowspan.dx = dx;
      rowspan.keep_together = !cell->breakable;
      rowspan.is_repeat = m_row_state.is_repeat;
      m_rowspans.push_back(std::move(rowspan));
    }
    dx += m_column_widths[x];
  }
}

// At the first row of a group that must stay together, ends regions until the predicted group
// fits, then remembers its row count. While that count is above zero no new group is looked for.
// Row y's rowspans must already be registered, or the marking below misses them.
SourceResult<void> GridLayouter::check_unbreakable_rows(size_t y, Engine& engine) {
  if (m_keep_together_rows == 0) {
    // A footer is kept whole.
    std::optional<size_t> amount;
    if (m_grid.footer && !m_grid.footer->repeated && y >= m_grid.footer->inner.start) {
      amount = m_grid.rows.size() - m_grid.footer->inner.start;
    }
    UnbreakableRowGroup group = RUNEL_TRY(simulate_row_group(y, amount, m_regions, engine, 0));
    while (!m_regions.size.y.fits(group.height) && may_progress_with_repeats()) {
      RUNEL_TRY(finish_region(engine, false));
    }
    // Set only after the loop, because layout_active_headers moves past regions too small for its
    // headers only while this count is zero.
    m_keep_together_rows = group.rows.size();
  }
  // A rowspan that starts here and ends within the kept rows cannot be split either. With 3 rows
  // left, a span of 2 is marked and a span of 4 is not.
  if (m_keep_together_rows >= 2) {
    for (PendingRowspan& rowspan : m_rowspans) {
      if (rowspan.y == y && rowspan.rowspan <= m_keep_together_rows) rowspan.keep_together = true;
    }
  }
  return {};
}

// Predicts rows without placing them: `amount` rows if given, otherwise as many as unbreakable
// cells tie together, which may be none. Both end at the grid's last row.
SourceResult<UnbreakableRowGroup> GridLayouter::simulate_row_group(size_t first_row, std::optional<size_t> amount,
                                                                   const Regions& regions, Engine& engine,
                                                                   size_t disambiguator) {
  UnbreakableRowGroup group;
  size_t left = amount.value_or(0);
  for (size_t y = first_row; y < m_grid.rows.size(); y++) {
    if (!amount) {
      // `left` counts this row too, and a later cell can extend the group: an unbreakable span of
      // 3 at row 4 and one of 4 at row 5 give rows 4 to 8.
      for (size_t x = 0; x < m_grid.cols.size(); x++) {
        const Cell* cell = m_grid.cell(x, y);
        if (cell && !cell->breakable) left = std::max(left, effective_span(cell->rowspan.get()));
      }
    }
    if (left == 0) break;
    // Fractional rows keep this zero but still count as rows of the group.
    Abs height = Abs::zero();
    const Sizing& row = m_grid.rows[y];
    if (row.kind() == Sizing::Kind::Rel) {
      height = row.rel().resolve(m_styles).relative_to(regions.full);
    } else if (row.is_auto()) {
      // The group built so far is passed along, so that a cell spanning its earlier rows is
      // credited with their predicted heights. This row joins only afterwards.
      std::optional<std::vector<Abs>> measured =
          RUNEL_TRY(measure_auto_heights(engine, disambiguator, y, false, left, &group));
      if (measured && !measured->empty()) height = measured->front();
    }
    group.rows.emplace_back(y, height);
    group.height += height;
    if (--left == 0) break;
  }
  return group;
}

// Adds the height one piece of row y has in the current region to the rowspans covering it. A row
// split over regions comes here once per piece, and `is_last` closes it.
void GridLayouter::count_rowspan_rows(size_t y, Abs height, bool is_last, Abs offset) {
  const size_t region = m_finished.size();
  for (PendingRowspan& rowspan : m_rowspans) {
    if (y < rowspan.y || y >= rowspan.y + rowspan.rowspan) continue;
    // Rows up to the last closed one are not counted a second time.
    if (rowspan.last_counted_row && *rowspan.last_counted_row >= y) continue;
    // The first piece counted fixes the region the cell starts in, its offset there and that
    // region's full height.
    if (rowspan.first_region > region) {
      rowspan.first_region = region;
      rowspan.dy = offset;
      rowspan.first_region_full = m_regions.full;
    }
    // One entry per region from the first to the current one, with zeros for regions that gave
    // nothing: first region 2 and current region 4 make three entries.
    rowspan.heights.resize(region + 1 - rowspan.first_region, Abs::zero());
    rowspan.heights.back() += height;
    if (is_last) rowspan.last_counted_row = y;
  }
}

SourceResult<void> GridLayouter::place_finished_rowspans(Engine& engine, size_t y, bool is_last,
                                                         CurrentRegion current) {
  std::vector<PendingRowspan> done;
  const Repeatable<Footer>* footer = m_placing_footer ? repeating_footer() : nullptr;
  // The stable partition keeps the order of registration, both for the rowspans that stay and for
  // those placed now, so later cells are drawn after earlier ones.
  auto kept = std::stable_partition(m_rowspans.begin(), m_rowspans.end(), [&](const PendingRowspan& rowspan) {
    // Cells above a footer placed at a region's foot wait for their own rows.
    if (footer && y >= footer->inner.start && rowspan.y < footer->inner.start) return true;
    size_t end = rowspan.y + rowspan.rowspan;
    // A span over rows 2 to 4 has end 5: it is done at the last piece of row 4, or at any later
    // row.
    return !(end <= y || (end == y + 1 && is_last));
  });
  std::move(kept, m_rowspans.end(), std::back_inserter(done));
  m_rowspans.erase(kept, m_rowspans.end());
  for (const PendingRowspan& rowspan : done) RUNEL_TRY(place_spanning_cell(rowspan, current, engine));
  return {};
}

// Lays the cell out once over the heights its rows gave it, one region per entry, and pushes each
// frame into the region it belongs to. A rowspan without counted heights places nothing.
SourceResult<void> GridLayouter::place_spanning_cell(const PendingRowspan& rowspan,
                                                     std::optional<CurrentRegion> current, Engine& engine) {
  if (rowspan.heights.empty()) return {};
  const Cell& cell = *m_grid.cell(rowspan.x, rowspan.y);
  Abs width = spanned_width(rowspan.x, cell.colspan.get());
  // For right-to-left grids the offset is taken from the other edge: total 100, dx 10 and width 30
  // give 60.
  Abs left = m_right_to_left ? m_total_width - (rowspan.dx + width) : rowspan.dx;
  // Only a view into the rowspan's heights, which must outlive the layout below.
  std::span<const Abs> backlog(rowspan.heights.data() + 1, rowspan.heights.size() - 1);
  Regions pod{Size(width, rowspan.heights[0]), rowspan.heights[0], Axes<bool>(true, true), backlog, std::nullopt};
  if (!rowspan.keep_together) {
    size_t end = std::min(m_grid.rows.size(), rowspan.y + rowspan.rowspan);
    bool has_auto = std::any_of(m_grid.rows.begin() + rowspan.y, m_grid.rows.begin() + end,
                                [](const Sizing& row) { return row.is_auto(); });
    // With an automatic row in the span, a cell that may break gets the full height of its first
    // region as its base, as it did when measure_spanning_cell measured it.
    if (has_auto) pod.full = rowspan.first_region_full;
  }
  Fragment fragment = RUNEL_TRY(
      layout_cell(engine, cell, rowspan.x, rowspan.y, rowspan.disambiguator, pod, rowspan.is_repeat));
  std::vector<Frame> frames = std::move(fragment).into_frames();
  // The regions from the first one holding its rows on, each with the height of its repeated
  // header rows, below which a continued cell starts.
  size_t total = m_finished.size() + (current ? 1 : 0);
  size_t k = 0;
  for (size_t region = rowspan.first_region; region < total && k < frames.size(); region++, k++) {
    bool is_current = region == m_finished.size();
    Frame& target = is_current ? *current->frame : m_finished[region];
    Abs header = Abs::zero();
    if (is_current) {
      header = current->repeated_header_height;
    } else if (region < m_region_header_infos.size()) {
      header = m_region_header_infos[region].repeated_height;
    }
    // The first piece starts at the cell's own row, the later ones below the repeated headers of
    // their regions.
    Abs top = k == 0 ? rowspan.dy : header;
    target.push_frame(Point(left, top), std::move(frames[k]));
  }
  return {};
}

}  // namespace runel::grid

namespace runel::grid {

// Works out what the automatic row y must give a spanning cell, per region from the current one
// on. The heights go into `resolved`, or into `queued` when the rows after y need a prediction
// first. True means that the cell leaves this region empty but not a later one, and that the
// caller allowed skipping.
SourceResult<bool> GridLayouter::measure_spanning_cell(Engine& engine, size_t disambiguator, size_t y,
                                                       Axes<size_t> parent, const Cell& cell, bool can_skip,
                                                       size_t keep_together_rows, const UnbreakableRowGroup* group,
                                                       std::vector<Abs>& resolved,
                                                       std::vector<QueuedRowspan>& queued) {
  const bool breakable = keep_together_rows == 0;
  const size_t rowspan = effective_span(cell.rowspan.get());
  const size_t end = std::min(m_grid.rows.size(), parent.y + rowspan);
  // Measured once, at the last automatic row among its rows.
  size_t last_auto = end;
  for (size_t i = end; i-- > parent.y;) {
    if (m_grid.rows[i].is_auto()) {
      last_auto = i;
      break;
    }
  }
  // Earlier automatic rows ask nothing for this cell; the last one makes up whatever the others
  // left open.
  if (last_auto != y) return false;

  auto spans = [&](size_t row) { return row >= parent.y && row < parent.y + rowspan; };
  Abs spanned_here = Abs::zero();
  for (const PlacedRow& row : m_current.placed_rows) {
    if (!row.fr && spans(row.y)) spanned_here += row.frame.height();
  }
  // Rows that are only predicted are not among the placed ones, so their heights come from the
  // group.
  if (group) {
    for (const auto& [row, height] : group->rows) {
      if (spans(row)) spanned_here += height;
    }
  }

  const PendingRowspan* pending = nullptr;
  for (const PendingRowspan& candidate : m_rowspans) {
    // The search runs to the end, so the latest record of the same cell wins.
    if (candidate.x == parent.x && candidate.y == parent.y) pending = &candidate;
  }
  Abs width = spanned_width(parent.x, cell.colspan.get());
  Abs repeats = repeats_height();
  std::vector<Abs> backlog;
  size_t earlier = 0;
  Regions pod = m_regions;
  if (pending && !pending->heights.empty()) {
    // Its first rows lie in earlier regions: it is measured over the heights they gave it.
    earlier = pending->heights.size();
    backlog.assign(pending->heights.begin() + 1, pending->heights.end());
    // The current region is offered with its whole height below the repeats, not just what is
    // left, because the heights of rows already placed in it are subtracted from the result later.
    backlog.push_back(breakable ? m_current.height_after_repeats : Abs::inf());
    if (breakable) {
      for (Abs height : m_regions.backlog) backlog.push_back(height - repeats);
    }
    pod.size = Size(width, pending->heights[0]);
    pod.full = pending->first_region_full;
    pod.backlog = backlog;
    pod.last = breakable && m_regions.last ? std::optional<Abs>(*m_regions.last - repeats) : std::nullopt;
  } else if (breakable) {
    // `backlog` is declared outside the branches because the regions built here may refer to it
    // until the layout is done.
    if (!repeats.is_zero()) {
      pod = regions_without_repeats(m_regions, m_current.repeating_height, m_current.footer_reserve, backlog);
    }
    // The cell also covers the rows above this one, so their height is added back to the room
    // left.
    pod.size = Size(width, spanned_here + m_regions.size.y);
    pod.full = m_regions.full;
  } else {
    pod = single_region(Size(width, Abs::inf()), Abs::inf(), m_regions.expand);
  }
  pod.expand = m_regions.expand;

  Fragment fragment =
      RUNEL_TRY(layout_cell(engine, cell, parent.x, parent.y, disambiguator, pod, m_row_state.is_repeat));
  const std::vector<Frame>& frames = fragment.frames();
  if (can_skip && breakable && frames.size() > earlier && is_empty_frame(frames[earlier]) &&
      std::any_of(frames.begin() + static_cast<ptrdiff_t>(earlier) + 1, frames.end(),
                  [](const Frame& f) { return !is_empty_frame(f); })) {
    return true;
  }
  std::vector<Abs> sizes;
  // Frames of earlier regions are already paid for by their rows: with two earlier heights, the
  // third frame is the first that concerns this row.
  for (size_t i = earlier; i < frames.size(); i++) sizes.push_back(frames[i].height());

  // What the rows already placed here give it is not asked of this row again.
  if (sizes.size() == 1 && sizes[0] <= spanned_here) {
    sizes.clear();
  } else if (!sizes.empty()) {
    // A need of 30 with 20 already given leaves 10 to this row. Only the first entry is reduced,
    // since the rows counted lie in the current region.
    sizes[0] = (sizes[0] - spanned_here).max(Abs::zero());
  }
  const size_t last_row = parent.y + rowspan - 1;
  // Gutter rows after this one can vanish at a region break, so their heights cannot simply be
  // subtracted. Such cells wait for predict_rowspan_growth.
  if (last_row != y && cell.breakable && last_row >= y + keep_together_rows && m_grid.has_gutter) {
    queued.push_back(QueuedRowspan{parent.y, rowspan, std::move(sizes)});
    return false;
  }
  // The fixed rows after this one give it their heights.
  Abs fixed = fixed_rows_height(m_grid.rows, y + 1, last_row - y, false, m_styles, m_regions.full);
  // The later rows cover the end of the cell: a need of {50} with 20 of fixed rows below leaves
  // {30}. Gutter tracks count here as well.
  trim_end_sizes(sizes, fixed);
  merge_sizes(resolved, sizes);
  return false;
}

// The state of a predicted walk over rows. walk_spanned_rows takes it by value, so each attempt
// starts from the same place and its breaks leave no trace.
struct GridLayouter::Walk {
  Regions regions;
  size_t disambiguator = 0;
  bool could_progress = false;
  Abs height_after_repeats;
  Abs spanned_total;
  Abs trailing_gutter;

  bool may_progress() const {
    // A region that has lost height beyond its repeats can still be left for one like it.
    return could_progress || (regions.last.has_value() && regions.size.y != height_after_repeats);
  }
};

// A region break while rows are only predicted: a gutter row at the region's end goes, and the
// new region loses its repeated headers and footer, moving on while they do not fit.
SourceResult<void> GridLayouter::simulate_region_break(Engine& engine, Walk& walk) {
  // The dropped gutter no longer helps to cover the cell: 50 covered with a trailing gutter of 8
  // becomes 42. Zeroing it keeps a second break from subtracting it again.
  walk.spanned_total -= walk.trailing_gutter;
  walk.trailing_gutter = Abs::zero();
  walk.regions.next();
  walk.disambiguator++;
  walk.could_progress = walk.regions.may_progress();
  bool headers = !m_repeating_set.empty() ||
                 std::any_of(m_pending_group.begin(), m_pending_group.end(),
                             [](const Repeatable<Header>* h) { return h->repeated; });
  auto predict = [&]() -> SourceResult<Abs> {
    Abs height = Abs::zero();
    if (headers) height += RUNEL_TRY(simulate_headers_height(walk.regions, engine, walk.disambiguator));
    if (repeating_footer()) height += RUNEL_TRY(simulate_footer_height(walk.regions, engine, walk.disambiguator));
    return height;
  };
  Abs repeats = RUNEL_TRY(predict());
  // Headers and footer are predicted anew for each region tried, as their heights may depend on
  // it.
  while (!walk.regions.size.y.fits(repeats) && walk.regions.may_progress()) {
    walk.regions.next();
    walk.disambiguator++;
    repeats = RUNEL_TRY(predict());
  }
  walk.regions.size.y -= repeats;
  walk.height_after_repeats = walk.regions.size.y;
  return {};
}

// Returns the height the rows after y give the cells, breaking regions as the real layout would.
// It stops once this and the growth reach the needed total, so the result may leave out later
// rows.
SourceResult<Abs> GridLayouter::walk_spanned_rows(Engine& engine, Walk walk, size_t y, size_t last_spanned_row,
                                                  size_t keep_together_rows, Abs needed_total, Abs growth) {
  size_t keep = keep_together_rows;
  for (size_t row = y + 1; row <= last_spanned_row && row < m_grid.rows.size(); row++) {
    if ((walk.spanned_total + growth).fits(needed_total)) break;
    const bool gutter = is_gutter_track(row);
    if (keep == 0) {
      UnbreakableRowGroup group = RUNEL_TRY(simulate_row_group(row, std::nullopt, walk.regions, engine,
                                                               walk.disambiguator));
      while (!walk.regions.size.y.fits(group.height) && walk.may_progress()) {
        RUNEL_TRY(simulate_region_break(engine, walk));
      }
      // An empty group leaves this at zero, and the row may then cause a break by itself.
      keep = group.rows.size();
    }
    const Sizing& sizing = m_grid.rows[row];
    switch (sizing.kind()) {
      case Sizing::Kind::Rel: {
        Abs height = sizing.rel().resolve(m_styles).relative_to(walk.regions.full);
        // Added before the fit is tested, and noted as trailing if it is a gutter, so a gutter row
        // that causes the break itself is taken out again by simulate_region_break.
        walk.spanned_total += height;
        walk.trailing_gutter = gutter ? height : Abs::zero();
        // The whole group was fitted above, so its rows only use up room.
        if (keep > 0) {
          walk.regions.size.y -= height;
          break;
        }
        bool broke = false;
        while (!walk.regions.size.y.fits(height) && walk.may_progress()) {
          RUNEL_TRY(simulate_region_break(engine, walk));
          broke = true;
        }
        // A gutter row dropped at the break takes nothing from the new region.
        if (!(broke && gutter)) walk.regions.size.y -= height;
        break;
      }
      case Sizing::Kind::Fr:
        if (gutter) walk.trailing_gutter = Abs::zero();
        break;
      // Cells are queued only at their last automatic row, so none can follow within the rows
      // walked.
      case Sizing::Kind::Auto: fatal("an automatic row among the rows a spanning cell predicts");
    }
    if (keep > 0) keep--;
  }
  return walk.spanned_total;
}

// Merges the queued cells' needs into the row's heights, then looks for the least growth that
// covers them together with the rows below. The growth itself moves region breaks, which can drop
// gutter rows, so the search is repeated a few times.
SourceResult<void> GridLayouter::predict_rowspan_growth(Engine& engine, size_t disambiguator, size_t y,
                                                        size_t keep_together_rows, const UnbreakableRowGroup* group,
                                                        std::vector<Abs>& resolved,
                                                        std::vector<QueuedRowspan>& queued) {
  std::optional<Abs> previous_last;
  if (!resolved.empty()) previous_last = resolved.back();
  std::vector<Abs> extra;
  size_t last_spanned_row = y;
  for (QueuedRowspan& cell : queued) {
    // Each region takes the largest need, and regions the row did not reach go to `extra`: {30}
    // with a cell asking {40, 20} becomes {40} and an extra {20}.
    for (size_t i = 0; i < cell.sizes.size(); i++) {
      if (i < resolved.size()) {
        resolved[i].set_max(cell.sizes[i]);
      } else if (i - resolved.size() < extra.size()) {
        extra[i - resolved.size()].set_max(cell.sizes[i]);
      } else {
        extra.push_back(cell.sizes[i]);
      }
    }
    last_spanned_row = std::max(last_spanned_row, cell.y + cell.rowspan - 1);
  }
  bool last_changed = !resolved.empty() && previous_last && resolved.back() != *previous_last;
  // If the row reaches no further and its last height is unchanged, the larger needs merged above
  // are enough.
  if (extra.empty() && !last_changed) return {};
  // The last height may still shrink or grow, so it joins the part being predicted; those before
  // it stay fixed.
  if (!resolved.empty()) {
    extra.insert(extra.begin(), resolved.back());
    resolved.pop_back();
  }

  Abs repeats = repeats_height();
  Walk walk{m_regions, disambiguator, m_current.could_progress_at_start, m_current.height_after_repeats,
            Abs::zero(), Abs::zero()};
  if (group) walk.regions.size.y -= group->height;
  // Brings the walk to the region holding the row's last height, leaving out the repeats on the
  // way.
  for (size_t i = 0; i < resolved.size(); i++) {
    walk.regions.next();
    walk.regions.size.y -= repeats;
    walk.disambiguator++;
  }
  if (previous_last) walk.regions.size.y -= *previous_last;

  // Only what goes beyond the height the row had anyway: {40, 20} after a previous 30 needs 30
  // more.
  Abs needed_total = Abs::sum(extra) - previous_last.value_or(Abs::zero());
  Abs growth = Abs::zero();
  bool settled = false;
  for (int attempt = 0; attempt < 5 && !settled; attempt++) {
    Abs spanned_total = RUNEL_TRY(walk_spanned_rows(engine, walk, y, last_spanned_row, keep_together_rows,
                                                    needed_total, growth));
    if ((spanned_total + growth).fits(needed_total)) {
      // What the growth does not supply comes from the rows below and is cut from the end: needing
      // 30 with a growth of 10 cuts 20, and {40, 20} becomes {40}.
      trim_end_sizes(extra, needed_total - growth);
      if (previous_last) {
        if (extra.empty()) {
          extra.push_back(*previous_last);
        } else {
          // Other cells asked for the earlier height, so the row never falls below it.
          extra[0].set_max(*previous_last);
        }
      }
      settled = true;
      break;
    }
    // The part neither the rows nor the growth so far cover: needing 30 with 20 from the rows adds
    // 10.
    Abs more = needed_total - spanned_total - growth;
    growth += more;
    // The growth fills the predicted regions from the current one on.
    while (more > Abs::zero() && walk.regions.size.y < more) {
      Abs height = walk.regions.size.y;
      if (!walk.regions.may_progress()) {
        // Every further region is this high: skip whole ones at once.
        if (height <= Abs::zero()) break;
        // With 250 more over regions of 100, two whole regions are passed and 50 remain. The cap
        // bounds the value before it is converted to an integer.
        double whole = std::floor(more / height);
        more = (more - height * whole).max(Abs::zero());
        walk.disambiguator += static_cast<size_t>(std::min(whole, 1e6));
        break;
      }
      more = (more - height).max(Abs::zero());
      walk.regions.next();
      walk.regions.size.y -= repeats;
      walk.disambiguator++;
    }
    walk.regions.size.y -= more;
  }
  // When the attempts do not settle, only fixed rows that cannot vanish are credited, so the row
  // comes out rather too high than too low.
  if (!settled) {
    // As if every gutter row were dropped.
    Abs fixed = Abs::zero();
    for (size_t row = y + 1; row <= last_spanned_row && row < m_grid.rows.size(); row++) {
      if (!is_gutter_track(row) && m_grid.rows[row].kind() == Sizing::Kind::Rel) {
        fixed += m_grid.rows[row].rel().resolve(m_styles).relative_to(m_regions.full);
      }
    }
    trim_end_sizes(extra, fixed);
  }
  resolved.insert(resolved.end(), extra.begin(), extra.end());
  return {};
}

}  // namespace runel::grid
