// The grid layouter: one call's state while a resolved grid is laid out into regions. Columns are
// sized once, then rows are laid out one by one, broken across regions where they do not fit; cells
// spanning rows wait until their rows are done; fills go under the contents at the end.
//
// Lives for one `layout_grid` or `layout_table` call on the caller's thread, borrowing the grid and
// the regions' backlog for that long.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "first_height.h"
#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/cell_grid.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/regions.h"

namespace runel {

struct Engine;

namespace grid {

// A row placed in the region being filled: its frame, or a fraction whose frame is made once the
// region's leftover height is known. `is_last` is false for every piece but the last of a row
// broken across regions.
struct PlacedRow {
  Frame frame;
  std::optional<Fr> fr;
  size_t y = 0;
  bool is_last = true;
  size_t disambiguator = 0;
};

// A row of a finished region: its height and index.
struct ResolvedRow {
  Abs height;
  size_t y = 0;
};

// The repeated header rows at the top of a finished region.
struct RegionHeaderInfo {
  size_t repeated_row_count = 0;
  size_t repeated_header_end = 0;
  Abs repeated_height;
};

// What the rows being laid out belong to. A present `header_row_height` adds up their heights.
struct RowState {
  std::optional<Abs> header_row_height;
  bool in_repeatable = false;
  bool is_repeat = false;
};

// The region being filled; reset when it is closed.
struct RegionState {
  Size initial;
  // The height left after what repeats at the region's top; a region still this high holds
  // nothing else.
  Abs height_after_repeats;
  bool could_progress_at_start = false;
  std::vector<PlacedRow> placed_rows;
  // Set while header rows placed last may still move on with the next row: the number of rows
  // placed before them.
  std::optional<size_t> orphan_snapshot;
  size_t repeated_row_count = 0;
  size_t repeated_header_end = 0;
  // What repeats in later regions: headers at the top (also per header), the footer at the bottom.
  Abs repeating_height;
  std::vector<Abs> repeating_heights;
  Abs footer_reserve;
};

// A cell spanning rows, from its first row until it is laid out once over the heights its rows
// received, one height per region from `first_region` on.
struct PendingRowspan {
  static constexpr size_t kUnset = std::numeric_limits<size_t>::max();
  size_t x = 0;
  size_t y = 0;
  size_t disambiguator = 0;
  size_t rowspan = 0;
  Abs dx;
  Abs dy;
  size_t first_region = kUnset;
  Abs first_region_full;
  std::vector<Abs> heights;
  std::optional<size_t> last_counted_row;
  bool keep_together = false;
  bool is_repeat = false;
};

// Rows that must stay in one region, with their predicted heights.
struct UnbreakableRowGroup {
  std::vector<std::pair<size_t, Abs>> rows;
  Abs height;
};

// A spanning cell's remaining sizes, waiting for the growth prediction of its last automatic row.
struct QueuedRowspan {
  size_t y = 0;
  size_t rowspan = 0;
  std::vector<Abs> sizes;
};

// Where a spanning cell finished in the current region is placed.
struct CurrentRegion {
  Frame* frame = nullptr;
  Abs repeated_header_height;
};

// What `share_empty_cell_layouts` sets for the layouters made after it.
void set_empty_cells_shared(bool on);

// A frame that shows nothing: introspection tags at most.
bool is_empty_frame(const Frame& frame);
// One region of the size that expands as asked, relative heights against `full`.
Regions single_region(Size size, Abs full, Axes<bool> expand);
// Position-wise maximum, extra sizes appended.
void merge_sizes(std::vector<Abs>& into, std::span<const Abs> sizes);

class GridLayouter {
 public:
  GridLayouter(const CellGrid& grid, Regions regions, const Locator& locator, StyleChain styles, Span span);

  SourceResult<Fragment> layout(Engine& engine);
  // After `layout`: the first height from which on the same layout holds, when the grid showed it
  // reads no more of that height than whether its rows fit.
  std::optional<Abs> holds_from() const { return m_holds_from; }

 private:
  std::optional<Abs> finished_holds_from() const;
  // Shared rules.
  bool is_gutter_track(size_t index) const { return m_grid.has_gutter && index % 2 == 1; }
  size_t effective_span(uint64_t count) const { return m_grid.has_gutter ? 2 * count - 1 : count; }
  Abs spanned_width(size_t x, uint64_t colspan) const;
  bool may_progress_with_repeats() const;
  // What every region after the current one loses to repeated headers and the footer.
  Abs repeats_height() const { return m_current.repeating_height + m_current.footer_reserve; }
  Locator cell_locator(size_t x, size_t y, size_t disambiguator) const;
  // `sizes_only` where the caller reads no more than the frames' sizes and whether they show
  // anything: an empty cell sharing a layout then gets no tags.
  SourceResult<Fragment> layout_cell(Engine& engine, const Cell& cell, size_t x, size_t y, size_t disambiguator,
                                     Regions regions, bool is_repeat, Abs* least = nullptr,
                                     bool sizes_only = false) const;
  bool shares_layout(size_t x, size_t y) const { return m_empty_cells[y * m_grid.cols.size() + x]; }
  SourceResult<Fitted> shared_empty_layout(Engine& engine, const Cell& cell, const Locator& locator,
                                           Regions regions) const;
  // A cell measured into one frame at the room left, holding from `least` on.
  void note_measured(Abs room, Abs least, size_t frames);
  Diagnostics error(std::string_view message) const;

  // Columns.
  SourceResult<void> measure_columns(Engine& engine);
  SourceResult<std::pair<Abs, size_t>> measure_auto_columns(Engine& engine, Abs available, bool has_fr);
  void shrink_auto_columns(Abs available, size_t count);

  // Rows.
  SourceResult<RowState> layout_row(size_t y, Engine& engine, size_t disambiguator, RowState state);
  SourceResult<void> layout_auto_row(Engine& engine, size_t disambiguator, size_t y);
  SourceResult<void> layout_relative_row(Engine& engine, size_t disambiguator, const Rel<Length>& value, size_t y);
  SourceResult<std::optional<std::vector<Abs>>> measure_auto_heights(Engine& engine, size_t disambiguator, size_t y,
                                                                     bool can_skip, size_t keep_together_rows,
                                                                     const UnbreakableRowGroup* group);
  SourceResult<Frame> layout_fixed_row(Engine& engine, size_t disambiguator, Abs height, size_t y);
  SourceResult<Fragment> layout_multi_row(Engine& engine, size_t disambiguator, const std::vector<Abs>& heights,
                                          size_t y);
  void push_row(Frame frame, size_t y, bool is_last);
  SourceResult<void> finish_region(Engine& engine, bool last);
  void close_region(Frame frame, std::vector<ResolvedRow> rows, RegionHeaderInfo info);
  // The fills, then the lines, of every finished region, under its contents.
  void render_fills_and_lines();
  std::vector<FrameEntry> region_lines(size_t region) const;

  // Repeated headers and footers.
  const Repeatable<Footer>* repeating_footer() const {
    return m_grid.footer && m_grid.footer->repeated ? &*m_grid.footer : nullptr;
  }
  // Meets the header at `y`; the row to go on with.
  SourceResult<size_t> meet_headers(Engine& engine, size_t y);
  SourceResult<bool> place_headers(std::span<const Repeatable<Header>* const> headers, bool short_lived,
                                   Engine& engine);
  SourceResult<Abs> layout_header_rows(const Header& header, Engine& engine, size_t disambiguator, bool is_repeat);
  SourceResult<void> layout_active_headers(Engine& engine);
  SourceResult<void> reserve_footer(Engine& engine, size_t disambiguator);
  SourceResult<void> layout_footer_rows(Engine& engine, size_t disambiguator, bool is_repeat);
  void flush_orphans();
  SourceResult<Abs> simulate_headers_height(const Regions& regions, Engine& engine, size_t disambiguator);
  SourceResult<Abs> simulate_footer_height(const Regions& regions, Engine& engine, size_t disambiguator);

  // Row spans and unbreakable row groups.
  void register_rowspans(size_t disambiguator, size_t y);
  SourceResult<void> check_unbreakable_rows(size_t y, Engine& engine);
  SourceResult<UnbreakableRowGroup> simulate_row_group(size_t first_row, std::optional<size_t> amount,
                                                       const Regions& regions, Engine& engine,
                                                       size_t disambiguator);
  void count_rowspan_rows(size_t y, Abs height, bool is_last, Abs offset);
  SourceResult<void> place_finished_rowspans(Engine& engine, size_t y, bool is_last, CurrentRegion current);
  SourceResult<void> place_spanning_cell(const PendingRowspan& rowspan, std::optional<CurrentRegion> current,
                                         Engine& engine);
  // Measures a spanning cell at its last automatic row y and merges what the row must give it
  // into `resolved` (or queues it for the growth prediction); true when the region is to be skipped.
  SourceResult<bool> measure_spanning_cell(Engine& engine, size_t disambiguator, size_t y, Axes<size_t> parent,
                                           const Cell& cell, bool can_skip, size_t keep_together_rows,
                                           const UnbreakableRowGroup* group, std::vector<Abs>& resolved,
                                           std::vector<QueuedRowspan>& queued);
  SourceResult<void> predict_rowspan_growth(Engine& engine, size_t disambiguator, size_t y,
                                            size_t keep_together_rows, const UnbreakableRowGroup* group,
                                            std::vector<Abs>& resolved, std::vector<QueuedRowspan>& queued);
  struct Walk;
  SourceResult<Abs> walk_spanned_rows(Engine& engine, Walk walk, size_t y, size_t last_spanned_row,
                                      size_t keep_together_rows, Abs needed_total, Abs growth);
  SourceResult<void> simulate_region_break(Engine& engine, Walk& walk);

  const CellGrid& m_grid;
  StyleChain m_styles;
  Span m_span;
  Regions m_regions;
  std::vector<Abs> m_column_widths;
  Abs m_total_width;
  bool m_right_to_left = false;
  // By track position (row-major over all tracks), the locator of the cell whose origin is there.
  std::vector<std::optional<Locator>> m_locators;
  // By track position, the hash each cell's tag is located by (first placement, then repeated
  // copy where headers or a footer may repeat): every pass and region lays a cell out with the
  // same one. Made up front, so that cells laid out ahead on the pool only read it.
  std::vector<std::array<std::optional<u128>, 2>> m_tag_keys;
  // By track position, whether the cell there is empty and no show rule reaches it: such cells lay
  // out the same at the same settings and room, so their bodies share one layout, each framed by
  // tags of its own.
  std::vector<bool> m_empty_cells;
  // The body layouts of those cells, by their settings and the room without the first height, and
  // then the first heights they hold at. Only the caller's thread fills it.
  struct EmptyLayout {
    Abs at;
    Abs least;
    Fragment fragment;
  };
  struct KeyHash {
    size_t operator()(u128 key) const { return static_cast<size_t>(key ^ (key >> 64)); }
  };
  mutable std::unordered_map<u128, std::vector<EmptyLayout>, KeyHash> m_empty_layouts;
  size_t m_keep_together_rows = 0;
  RowState m_row_state;
  std::vector<PendingRowspan> m_rowspans;
  // Headers not met yet (from this index of the grid's list), how many of them the group being met
  // holds, the headers repeating at each new region's top (sorted by level), and the group placed
  // last that may still move on.
  size_t m_headers_ahead = 0;
  size_t m_headers_met = 0;
  std::vector<const Repeatable<Header>*> m_repeating_set;
  std::vector<const Repeatable<Header>*> m_pending_group;
  // Set while the repeated footer is laid out at a region's foot.
  bool m_placing_footer = false;
  std::vector<Frame> m_finished;
  std::vector<std::vector<ResolvedRow>> m_region_rows;
  std::vector<RegionHeaderInfo> m_region_header_infos;
  RegionState m_current;
  // Whether the layout holds at more room: one region, no fractional rows, row spans or repeated
  // footer, and every cell measured at the room left holding at any more room.
  StackedLeast m_least;
  std::optional<Abs> m_holds_from;
};

}  // namespace grid

}  // namespace runel
