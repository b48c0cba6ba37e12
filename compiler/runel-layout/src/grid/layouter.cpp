// The grid layouter's main road: columns sized once, then the row loop with automatic, relative and
// fractional rows, regions finished one after the other, and the fills drawn under the contents.
#include "grid/layouter.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include <atomic>

#include "layout_memo.h"
#include "runel/layout/flow.h"
#include "runel/layout/region_maps.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/recipe.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/sequence.h"
#include "runel/library/gen/layout/align.gen.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/layout/pad.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/layout_hash.h"
#include "runel/library/text/text_elem.h"
#include "runel/library/visualize/shape.h"
#include "runel/memo/enabled.h"
#include "runel/parallel/parallel.h"
#include "runel/utils/fatal.h"

namespace runel::grid {

namespace {

// The key rests on the span alone, so the constructor and shared_empty_layout get the same key
// from the same cell body.
u128 cell_span_key(Span span) {
  StableHasher h;
  h.write_u64(span.raw());
  return h.finish128();
}

// Each layouter reads this once, in its constructor, so a change affects the layouters built
// afterwards and not one already at work. Relaxed order is enough because the flag guards no other
// data.
std::atomic<bool> g_share_empty_cells{true};

// Whether a show rule of the selector may match what realizing an empty cell meets: the cell, and
// the padding, alignment and block its native rule makes. None of them has a label or text.
bool reaches_empty_cells(const Selector& selector) {
  static const Element kKinds[] = {TableCell::vtable(), GridCell::vtable(), PadElem::vtable(), AlignElem::vtable(),
                                   BlockElem::vtable()};
  switch (selector.kind()) {
    case Selector::Kind::Elem:
      return std::find(std::begin(kKinds), std::end(kKinds), *selector.element()) != std::end(kKinds);
    case Selector::Kind::Can: {
      u128 capability = selector.as<Selector::Can>()->capability;
      return std::any_of(std::begin(kKinds), std::end(kKinds),
                         [&](const Element& kind) { return kind.can_type_id(capability); });
    }
    case Selector::Kind::Or:
    case Selector::Kind::And: {
      const std::vector<Selector>& parts = selector.kind() == Selector::Kind::Or
                                               ? *selector.as<Selector::Or>()->selectors
                                               : *selector.as<Selector::And>()->selectors;
      // For And this errs towards yes: one part that may match is enough, though the whole
      // selector would need them all. A wrong yes costs only the sharing of layouts, while a wrong
      // no would let a rule be passed over.
      return std::any_of(parts.begin(), parts.end(), reaches_empty_cells);
    }
    case Selector::Kind::Location: return true;
    case Selector::Kind::Label:
    case Selector::Kind::Regex:
    case Selector::Kind::Before:
    case Selector::Kind::After:
    case Selector::Kind::Within: return false;
  }
  return true;
}

bool rules_reach_empty_cells(StyleChain styles) {
  bool reached = false;
  // Each visit overwrites the flag, so the result is right only if the walk ends at the first true
  // returned. A recipe without a selector counts as not reaching.
  styles.walk_recipes([&](const HashedStyle& entry) {
    const std::optional<Selector>& selector = entry.style().recipe()->selector();
    reached = selector && reaches_empty_cells(*selector);
    return reached;
  });
  return reached;
}

// A label on the body counts as content, since a rule or a query could find it.
bool is_empty_body(const Content& body) {
  return !body.header().label && body.is<SequenceElem>() && unpack<SequenceElem>(body).children.empty();
}

// A cell element of no label or location around an empty body.
bool is_empty_cell(const Content& cell) {
  if (cell.header().label || cell.header().location) return false;
  if (cell.is<TableCell>()) return is_empty_body(unpack<TableCell>(cell).body);
  if (cell.is<GridCell>()) return is_empty_body(unpack<GridCell>(cell).body);
  return false;
}

// What an empty cell's body layout reads of the cell: its padding and alignment.
template <class E>
void hash_empty_cell(StableHasher& h, const Content& cell, StyleChain styles) {
  const E& elem = unpack<E>(cell);
  stable_hash(h, elem.inset_with(styles));
  stable_hash(h, elem.align_with(styles));
}

}  // namespace

void set_empty_cells_shared(bool on) { g_share_empty_cells.store(on, std::memory_order_relaxed); }

// A frame with no items counts as empty too, as all_of over nothing is true. Tags draw nothing, so
// a frame of tags alone is treated the same.
bool is_empty_frame(const Frame& frame) {
  return std::all_of(frame.items().begin(), frame.items().end(),
                     [](const FrameEntry& entry) { return entry.second.kind() == FrameItem::Kind::Tag; });
}

// With no backlog and no last height the content has nowhere to go on to: it is laid out in this
// one region. The full height is passed apart from the size because relative heights may refer to
// a larger base than the room at hand.
Regions single_region(Size size, Abs full, Axes<bool> expand) { return Regions{size, full, expand, {}, std::nullopt}; }

GridLayouter::GridLayouter(const CellGrid& grid, Regions regions, const Locator& locator, StyleChain styles,
                           Span span)
    : m_grid(grid), m_styles(styles), m_span(span), m_regions(regions), m_least(regions.size.y) {
  // Cells measured for automatic rows fill their columns' width.
  m_regions.expand = Axes<bool>(true, false);
  // Zero stands for a width not yet resolved. measure_auto_columns relies on it: spanned_width can
  // then add up a cell's columns before all of them are known.
  m_column_widths.assign(grid.cols.size(), Abs::zero());
  m_right_to_left = TextElem::resolved_dir(styles) == Dir::RTL;
  m_current.initial = m_regions.size;
  m_current.height_after_repeats = m_regions.size.y;
  m_current.could_progress_at_start = m_regions.may_progress();

  // The locators are drawn up front from one splitter, row by row, so that a cell keeps its
  // locator however often and in whatever order it is measured and laid out later.
  SplitLocator split = locator.split();
  const size_t cols = grid.cols.size();
  // These tables are indexed by y * cols + x. A position where the grid has no cell keeps its
  // empty entry, and asking cell_locator for it is fatal.
  m_locators.resize(cols * grid.rows.size());
  m_tag_keys.resize(cols * grid.rows.size());
  m_empty_cells.resize(cols * grid.rows.size());
  const bool share = g_share_empty_cells.load(std::memory_order_relaxed) && !rules_reach_empty_cells(styles);
  for (size_t y = 0; y < grid.rows.size(); y++) {
    // Only header and footer rows are laid out again as repeated copies.
    bool repeats = (grid.footer && y >= grid.footer->inner.start && y < grid.footer->inner.end) ||
                   std::any_of(grid.headers.begin(), grid.headers.end(), [&](const Repeatable<Header>& header) {
                     return y >= header.inner.start && y < header.inner.end;
                   });
    for (size_t x = 0; x < cols; x++) {
      const Cell* cell = grid.cell(x, y);
      if (!cell) continue;
      m_locators[y * cols + x] = split.next_inner(cell_span_key(cell->body.span()));
      m_tag_keys[y * cols + x][0] = grid_cell_tag_key(cell->body, false);
      // The second key is the one layout_cell reads for a repeated copy. It must be set for every
      // header and footer cell, or their copies would be framed without a key.
      if (repeats) m_tag_keys[y * cols + x][1] = grid_cell_tag_key(cell->body, true);
      m_empty_cells[y * cols + x] = share && is_empty_cell(cell->body);
    }
  }
}

// The end is clamped to the grid: at x = 2 of 4 columns, an effective span of 5 adds up columns 2
// and 3. The sum is final once measure_columns is done; before that, unresolved columns add zero.
Abs GridLayouter::spanned_width(size_t x, uint64_t colspan) const {
  size_t end = std::min(m_column_widths.size(), x + effective_span(colspan));
  Abs sum = Abs::zero();
  for (size_t i = x; i < end; i++) sum += m_column_widths[i];
  return sum;
}

// A break helps if the region could be left from its start, or if a last height is set and rows
// have used room since the repeats were placed. If the height is still what the repeats left,
// another such region would offer nothing more, and the loop in layout_relative_row would not end.
bool GridLayouter::may_progress_with_repeats() const {
  return m_current.could_progress_at_start ||
         (m_regions.last.has_value() && m_regions.size.y != m_current.height_after_repeats);
}

// Disambiguator 0 gives the stored locator itself. Other values derive a further one from it, so
// that copies of a header or footer cell in different regions don't share the locator of the
// first.
Locator GridLayouter::cell_locator(size_t x, size_t y, size_t disambiguator) const {
  const std::optional<Locator>& stored = m_locators[y * m_grid.cols.size() + x];
  if (!stored) fatal("grid cell without a locator");
  if (disambiguator == 0) return *stored;
  SplitLocator split = stored->split();
  return split.next(static_cast<uint64_t>(disambiguator));
}

// Measuring and final layout both come through here. With sizes_only, a cell with a shared layout
// skips frame_grid_cell, so the result is good for reading frame sizes but not for placing. On the
// ordinary path the flag has no effect.
SourceResult<Fragment> GridLayouter::layout_cell(Engine& engine, const Cell& cell, size_t x, size_t y,
                                                 size_t disambiguator, Regions regions, bool is_repeat,
                                                 Abs* least, bool sizes_only) const {
  const std::optional<u128>& key = m_tag_keys[y * m_grid.cols.size() + x][is_repeat ? 1 : 0];
  Locator locator = cell_locator(x, y, disambiguator);
  if (shares_layout(x, y)) {
    Fitted body = RUNEL_TRY(shared_empty_layout(engine, cell, locator, regions));
    if (least != nullptr) *least = body.least;
    if (sizes_only) return std::move(body.fragment);
    return frame_grid_cell(cell.body, engine, locator, is_repeat, key, std::move(body.fragment));
  }
  return layout_grid_cell(cell.body, engine, locator, m_styles, regions, is_repeat, key, least);
}

// Looks for a layout made earlier for the same kind of element, padding, alignment and regions,
// and makes and records one when none holds at this first height.
SourceResult<Fitted> GridLayouter::shared_empty_layout(Engine& engine, const Cell& cell, const Locator& locator,
                                                       Regions regions) const {
  StableHasher h;
  if (cell.body.is<TableCell>()) {
    hash_empty_cell<TableCell>(h, cell.body, m_styles);
  } else {
    hash_empty_cell<GridCell>(h, cell.body, m_styles);
  }
  // As the fragment memo does, the first height is kept apart: a layout holds at the height it was
  // made at, and from its least height on.
  const Abs first = regions.size.y;
  Regions rest = regions;
  rest.size.y = Abs::zero();
  hash_regions(h, rest);
  // The styles are not part of the key because the map belongs to this layouter, whose style chain
  // is fixed. This const method changes the map, so it must not run on several threads at once;
  // measure_auto_columns keeps such cells off the pool for that reason.
  std::vector<EmptyLayout>& known = m_empty_layouts[h.finish128()];
  for (const EmptyLayout& layout : known) {
    // A layout made at 50pt with a least height of 12pt serves 50pt and anything from 12pt up:
    // 30pt finds it, 10pt needs a new one.
    if (first == layout.at || first >= layout.least) return Fitted{layout.fragment, layout.least};
  }
  Locator body = locator.split().next_inner(cell_span_key(cell.body.span()));
  Fitted fitted = RUNEL_TRY(flow::layout_fragment_fitted(engine, cell.body, body, m_styles, regions, 1, Rel<Abs>()));
  known.push_back(EmptyLayout{first, fitted.least, fitted.fragment});
  return fitted;
}

void GridLayouter::note_measured(Abs room, Abs least, size_t frames) {
  // With more room above it, the cell gets that much more: it holds where it does at this room.
  if (m_finished.empty()) m_least.part(room, least, frames == 1);
}

// Gives the lowest first height at which the whole grid would come out the same, or nothing if
// that can't be told, as when the grid took more than one region. With rows of 10pt and 20pt in a
// frame of 30pt, the answer is what m_least gives for 30pt.
std::optional<Abs> GridLayouter::finished_holds_from() const {
  if (!m_least.holds() || m_finished.size() != 1) return std::nullopt;
  // A row of no height may break at a first height of just the rows' sum.
  Abs used = Abs::zero();
  for (const ResolvedRow& row : m_region_rows.front()) {
    if (!(row.height > Abs::zero())) return std::nullopt;
    used += row.height;
  }
  // The frame differs from the sum when finish_region cut it to the region or stretched it. Rows
  // of 120pt in a region of 100pt give a frame of 100pt, and such a result depends on the room.
  if (m_finished.front().height() != used) return std::nullopt;
  return m_least.from(used);
}

Diagnostics GridLayouter::error(std::string_view message) const {
  return Diagnostics{CompilerDiagnostic::error_at_str(m_span, message)};
}

// Columns come first because measuring and placing rows reads their widths. The last finish_region
// must come before the pending rowspans, which need every region closed, and before the fills,
// which read the resolved rows of each region.
SourceResult<Fragment> GridLayouter::layout(Engine& engine) {
  RUNEL_TRY(measure_columns(engine));
  const Repeatable<Footer>* footer = repeating_footer();
  if (footer) {
    // Its reserve and its place at the foot go by the room.
    m_least.refuse();
    RUNEL_TRY(reserve_footer(engine, 0));
    // The reserve is taken off the room so that rows break before they run into the footer.
    // finish_region gives it back just before it places the footer.
    m_regions.size.y -= m_current.footer_reserve;
    m_current.height_after_repeats = m_regions.size.y;
  }
  for (size_t y = 0; y < m_grid.rows.size();) {
    // The sum is the index of the next header to handle, which needs the headers sorted by their
    // first row. meet_headers returns the row to go on with.
    const size_t next = m_headers_ahead + m_headers_met;
    if (next < m_grid.headers.size() && y >= m_grid.headers[next].inner.start &&
        y < m_grid.headers[next].inner.end) {
      y = RUNEL_TRY(meet_headers(engine, y));
    } else if (footer && y >= footer->inner.start) {
      // The footer is laid out as a whole at its first row, and y then jumps past it. Taking at
      // least y + 1 keeps the loop moving in any case. A footer that doesn't repeat goes through
      // layout_row like other rows.
      if (y == footer->inner.start) {
        RUNEL_TRY(layout_footer_rows(engine, m_finished.size(), false));
        flush_orphans();
      }
      y = std::max(y + 1, footer->inner.end);
    } else {
      RUNEL_TRY(layout_row(y, engine, 0, RowState{}));
      flush_orphans();
      y++;
    }
  }
  RUNEL_TRY(finish_region(engine, true));
  // These spanning cells were not placed while regions were being finished. The list is moved out
  // first, so m_rowspans is empty while they are placed; nullopt says that no region is still
  // open.
  std::vector<PendingRowspan> pending = std::move(m_rowspans);
  m_rowspans.clear();
  for (const PendingRowspan& rowspan : pending) RUNEL_TRY(place_spanning_cell(rowspan, std::nullopt, engine));
  render_fills_and_lines();
  // This reads the height and number of the finished frames, so it must run before they are moved
  // out.
  m_holds_from = finished_holds_from();
  return Fragment(std::move(m_finished));
}

// Columns.

SourceResult<void> GridLayouter::measure_columns(Engine& engine) {
  Abs rel = Abs::zero();
  Fr fr = Fr::zero();
  bool has_fr = false;
  for (size_t x = 0; x < m_grid.cols.size(); x++) {
    const Sizing& column = m_grid.cols[x];
    if (column.kind() == Sizing::Kind::Rel) {
      Abs width = column.rel().resolve(m_styles).relative_to(m_regions.size.x);
      m_column_widths[x] = width;
      rel += width;
    } else if (column.kind() == Sizing::Kind::Fr) {
      fr = fr + column.fr();
      has_fr = true;
    }
  }
  Abs available = m_regions.size.x - rel;
  // If the relative columns alone are wider than the region, automatic and fractional columns keep
  // their zero width. If the automatic ones use up more than the rest, they are shrunk and the
  // fractional ones stay at zero.
  if (available >= Abs::zero()) {
    auto [auto_total, count] = RUNEL_TRY(measure_auto_columns(engine, available, has_fr));
    Abs remaining = available - auto_total;
    if (remaining >= Abs::zero()) {
      if (!fr.is_zero()) {
        for (size_t x = 0; x < m_grid.cols.size(); x++) {
          if (m_grid.cols[x].kind() == Sizing::Kind::Fr) m_column_widths[x] = m_grid.cols[x].fr().share(fr, remaining);
        }
      }
    } else {
      shrink_auto_columns(available, count);
    }
  }
  m_total_width = Abs::sum(m_column_widths);
  return {};
}

// Works in three passes: collect the cells to measure, lay out many of them ahead if that pays,
// then take each column's width in order. Returns the sum of the widths and the number of
// automatic columns.
SourceResult<std::pair<Abs, size_t>> GridLayouter::measure_auto_columns(Engine& engine, Abs available,
                                                                         bool has_fr) {
  // Spanning every fractional column, a cell gets its room from them in a finite region.
  size_t first_fr = m_grid.cols.size(), last_fr = 0;
  for (size_t x = 0; x < m_grid.cols.size(); x++) {
    if (m_grid.cols[x].kind() != Sizing::Kind::Fr) continue;
    first_fr = std::min(first_fr, x);
    last_fr = x;
  }
  // The cells each automatic column measures, in order, and their regions: none depends on a
  // width measured before it, so they are laid out ahead on the pool and measured from the cache.
  struct Measured {
    size_t column;
    Axes<size_t> at;
    Regions pod;
  };
  std::vector<Measured> measured;
  for (size_t x = 0; x < m_grid.cols.size(); x++) {
    if (!m_grid.cols[x].is_auto()) continue;
    for (size_t y = 0; y < m_grid.rows.size(); y++) {
      std::optional<Axes<size_t>> parent = m_grid.parent_cell_position(x, y);
      // A cell spanning rows counts once, at its first row. A cell spanning columns still gets
      // past this test from each column it covers; the check of the last automatic column below
      // leaves one of them.
      if (!parent || parent->y != y) continue;
      const Cell& cell = *m_grid.cell(parent->x, parent->y);
      size_t colspan = effective_span(cell.colspan.get());
      size_t end = std::min(m_grid.cols.size(), parent->x + colspan);
      if (colspan > 1) {
        // A colspan widens only the last automatic column it spans.
        size_t last_auto = end;
        // The index is tested before it is lowered, so the loop runs from end - 1 down to
        // parent->x without wrapping below zero.
        for (size_t i = end; i-- > parent->x;) {
          if (m_grid.cols[i].is_auto()) {
            last_auto = i;
            break;
          }
        }
        // A cell over columns 0 to 2, of which 0 and 1 are automatic, is met at both and measured
        // for column 1 alone.
        if (last_auto != x) continue;
        if (m_regions.size.x.is_finite() && has_fr && first_fr >= parent->x && last_fr < end) continue;
      }
      size_t rowspan = effective_span(cell.rowspan.get());
      // The height offered is the sum of the spanned rows if they are all relative. One row of
      // another kind leaves the height open, so the region's full height is used instead.
      Abs hint = Abs::zero();
      for (size_t i = parent->y; i < std::min(m_grid.rows.size(), parent->y + rowspan); i++) {
        const Sizing& row = m_grid.rows[i];
        if (row.kind() != Sizing::Kind::Rel) {
          hint = m_regions.full;
          break;
        }
        hint += row.rel().resolve(m_styles).relative_to(m_regions.full);
      }
      // Without expansion the frame takes the width its content needs, which is what the column is
      // sized by.
      measured.push_back({x, *parent, single_region(Size(available, hint), hint, Axes<bool>(false, false))});
    }
  }
  // Waking the pool costs more than measuring a few cells: a small table measures in place.
  constexpr size_t kCellsAhead = 16;
  // Empty cells sharing a layout are measured in place: their layouts are kept on this thread.
  std::vector<Measured> ahead;
  for (const Measured& m : measured) {
    if (!shares_layout(m.at.x, m.at.y)) ahead.push_back(m);
  }
  if (ahead.size() >= kCellsAhead && memo::enabled() && parallel_slots() >= 2) {
    // Only success is looked at here; the layouts are meant for the cache. The position, the
    // disambiguator 0, the regions and the repeat flag must match those of the measuring pass
    // below, or that pass would lay everything out again.
    warm_parallel(engine, std::span<const Measured>(ahead), [&](Engine& forked, const Measured& m) {
      return layout_cell(forked, *m_grid.cell(m.at.x, m.at.y), m.at.x, m.at.y, 0, m.pod, false).is_ok();
    });
  }
  Abs total = Abs::zero();
  size_t count = 0;
  size_t next = 0;
  for (size_t x = 0; x < m_grid.cols.size(); x++) {
    if (!m_grid.cols[x].is_auto()) continue;
    Abs resolved = Abs::zero();
    // The list was built column by column, so one cursor serves all columns, and each column takes
    // up where the one before stopped.
    for (; next < measured.size() && measured[next].column == x; next++) {
      const Measured& m = measured[next];
      const Cell& cell = *m_grid.cell(m.at.x, m.at.y);
      // The other spanned columns already resolved give their width, while this column still
      // counts as zero. A body 100pt wide over a fixed 30pt column and this one asks for 70pt
      // here.
      Abs covered = spanned_width(m.at.x, cell.colspan.get());
      Fragment fragment = RUNEL_TRY(layout_cell(engine, cell, m.at.x, m.at.y, 0, m.pod, false, nullptr, true));
      std::vector<Frame> frames = std::move(fragment).into_frames();
      if (!frames.empty()) resolved.set_max(frames.front().width() - covered);
    }
    m_column_widths[x] = resolved;
    total += resolved;
    count++;
  }
  return std::pair<Abs, size_t>(total, count);
}

// Too wide automatic columns: the narrow ones keep their width, the rest share what is left.
void GridLayouter::shrink_auto_columns(Abs available, size_t count) {
  // With 100pt for widths of 20, 50 and 90, the first fair share is 33.3pt: 20 fits and leaves
  // 80pt for two. The next share is 40pt, nobody new fits, and the result is 20, 40 and 40.
  Abs last = -Abs::inf(), fair = -Abs::inf();
  Abs pool = available;
  size_t over = count;
  bool changed = true;
  while (changed && over > 0) {
    changed = false;
    last = fair;
    fair = pool / static_cast<double>(over);
    for (size_t x = 0; x < m_grid.cols.size(); x++) {
      if (!m_grid.cols[x].is_auto()) continue;
      Abs width = m_column_widths[x];
      // The lower bound skips columns that an earlier round already took out of the pool;
      // otherwise they would be subtracted again.
      if (width <= fair && width > last) {
        pool -= width;
        over--;
        changed = true;
      }
    }
  }
  for (size_t x = 0; x < m_grid.cols.size(); x++) {
    if (m_grid.cols[x].is_auto() && m_column_widths[x] > fair) m_column_widths[x] = fair;
  }
}

// Rows.

SourceResult<RowState> GridLayouter::layout_row(size_t y, Engine& engine, size_t disambiguator, RowState state) {
  RowState saved = std::exchange(m_row_state, state);
  // The steps sit in a lambda so that an early return on an error still passes through the
  // restoring of the row state below.
  auto body = [&]() -> SourceResult<void> {
    bool content_row = !is_gutter_track(y);
    // A full region is left before the row starts, except inside a group of rows that must stay
    // together, which a break here would tear apart.
    if (m_keep_together_rows == 0 && m_regions.is_full() && content_row) RUNEL_TRY(finish_region(engine, false));
    if (content_row) {
      register_rowspans(disambiguator, y);
      RUNEL_TRY(check_unbreakable_rows(y, engine));
    }
    // No gutter at the top of a region.
    if (content_row || !m_current.placed_rows.empty()) {
      const Sizing& row = m_grid.rows[y];
      switch (row.kind()) {
        case Sizing::Kind::Auto: RUNEL_TRY(layout_auto_row(engine, disambiguator, y)); break;
        case Sizing::Kind::Rel: RUNEL_TRY(layout_relative_row(engine, disambiguator, row.rel(), y)); break;
        case Sizing::Kind::Fr: {
          // Its share is the room the region leaves.
          m_least.refuse();
          if (!m_row_state.in_repeatable) flush_orphans();
          // Only the share is stored. The height isn't known until the other rows of the region
          // are, so finish_region lays the row out. As push_row is bypassed, the orphans had to be
          // flushed here.
          PlacedRow placed;
          placed.fr = row.fr();
          placed.y = y;
          placed.disambiguator = disambiguator;
          m_current.placed_rows.push_back(std::move(placed));
          break;
        }
      }
    }
    // A gutter row dropped at the top of a region still counts as one row of the group.
    if (m_keep_together_rows > 0) m_keep_together_rows--;
    return {};
  };
  SourceResult<void> done = body();
  RowState left = std::exchange(m_row_state, saved);
  if (done.is_err()) return Err(done.release_error());
  return left;
}

// The row is first measured with leave to skip. No result means its content would start only in a
// later region, so the region is finished and the row measured again, this time without that
// choice.
SourceResult<void> GridLayouter::layout_auto_row(Engine& engine, size_t disambiguator, size_t y) {
  std::optional<std::vector<Abs>> measured =
      RUNEL_TRY(measure_auto_heights(engine, disambiguator, y, true, m_keep_together_rows, nullptr));
  if (!measured) {
    RUNEL_TRY(finish_region(engine, false));
    measured = RUNEL_TRY(measure_auto_heights(engine, disambiguator, y, false, m_keep_together_rows, nullptr));
    if (!measured) fatal("a second measurement of an automatic row was skipped");
  }
  std::vector<Abs> resolved = std::move(*measured);
  if (resolved.empty()) return {};
  if (resolved.size() == 1) {
    Frame frame = RUNEL_TRY(layout_fixed_row(engine, disambiguator, resolved[0], y));
    push_row(std::move(frame), y, true);
    // Counted for single-piece rows only.
    if (m_row_state.header_row_height) *m_row_state.header_row_height += resolved[0];
    return {};
  }
  // Every piece but the last fills the region it lands in; a region whose room a fractional row
  // already took keeps the first piece as measured.
  bool skip_first = std::any_of(m_current.placed_rows.begin(), m_current.placed_rows.end(),
                                [](const PlacedRow& row) { return row.fr.has_value(); });
  size_t i = 0;
  for (Size region : m_regions.iter()) {
    if (i + 1 >= resolved.size()) break;
    // With 40pt left here, later regions of 100pt and 10pt of repeats, the first of three pieces
    // is raised to 40pt, the second to 90pt, and the third stays as measured. The repeats are not
    // subtracted for the first region, whose room is already without them.
    if (i > 0 || !skip_first) resolved[i].set_max(i == 0 ? region.y : region.y - repeats_height());
    i++;
  }
  Fragment fragment = RUNEL_TRY(layout_multi_row(engine, disambiguator, resolved, y));
  std::vector<Frame> frames = std::move(fragment).into_frames();
  for (size_t k = 0; k < frames.size(); k++) {
    // The region ends between two pieces, so each lands at the start of its own region. Only the
    // last piece is marked as ending the row, which the counting of rowspans reads.
    if (k > 0) RUNEL_TRY(finish_region(engine, false));
    push_row(std::move(frames[k]), y, k + 1 == frames.size());
  }
  return {};
}

SourceResult<void> GridLayouter::layout_relative_row(Engine& engine, size_t disambiguator, const Rel<Length>& value,
                                                     size_t y) {
  // The height refers to the full region, not the room left: 20% of 500pt is 100pt even where 60pt
  // remain.
  Abs height = value.resolve(m_styles).relative_to(m_regions.full);
  Frame frame = RUNEL_TRY(layout_fixed_row(engine, disambiguator, height, y));
  if (m_row_state.header_row_height) *m_row_state.header_row_height += height;
  // The row moves on whole, through several regions if need be. Where no break can help, the loop
  // ends and the row is placed although it doesn't fit.
  while (m_keep_together_rows == 0 && !m_regions.size.y.fits(frame.height()) && may_progress_with_repeats()) {
    RUNEL_TRY(finish_region(engine, false));
    // A gutter row that does not fit is dropped with the region it would have ended.
    if (is_gutter_track(y)) return {};
  }
  push_row(std::move(frame), y, true);
  return {};
}

// Keeps the larger height for each region: 40, 10 merged with 30, 25, 5 gives 40, 25, 5.
void merge_sizes(std::vector<Abs>& into, std::span<const Abs> sizes) {
  for (size_t i = 0; i < sizes.size(); i++) {
    if (i < into.size()) {
      into[i].set_max(sizes[i]);
    } else {
      into.push_back(sizes[i]);
    }
  }
}

// Gives one height per region the row reaches. An outer result without a value asks the caller to
// skip this region, and can come only when can_skip is set or a spanning cell asks for it.
SourceResult<std::optional<std::vector<Abs>>> GridLayouter::measure_auto_heights(
    Engine& engine, size_t disambiguator, size_t y, bool can_skip, size_t keep_together_rows,
    const UnbreakableRowGroup* group) {
  using Measured = std::optional<std::vector<Abs>>;
  // Before its cells are asked to fill columns that wide.
  if (!m_total_width.is_finite()) return Err(error("cannot create grid with infinite width"));
  const bool breakable = keep_together_rows == 0;
  std::vector<Abs> resolved;
  std::vector<QueuedRowspan> queued;
  // The later regions lose what repeats at their top and bottom.
  std::vector<Abs> backlog;
  // The shortened heights live in the local backlog, which has to outlive the regions made from
  // it.
  Abs repeats = repeats_height();
  // (The first region's size and full height are set per cell below.)
  Regions later = repeats.is_zero() ? m_regions
                                    : regions_without_repeats(m_regions, m_current.repeating_height,
                                                              m_current.footer_reserve, backlog);
  std::vector<Abs> heights;
  for (size_t x = 0; x < m_grid.cols.size(); x++) {
    std::optional<Axes<size_t>> parent = m_grid.parent_cell_position(x, y);
    if (!parent || parent->x != x) continue;
    const Cell& cell = *m_grid.cell(parent->x, parent->y);
    // A cell spanning rows doesn't simply add its height, since other rows carry part of it. It
    // may be queued, and its growth is worked out once the plain cells have set their heights.
    if (effective_span(cell.rowspan.get()) > 1) {
      bool skip = RUNEL_TRY(measure_spanning_cell(engine, disambiguator, y, *parent, cell, can_skip,
                                                  keep_together_rows, group, resolved, queued));
      if (skip) return Measured();
      continue;
    }
    Abs width = spanned_width(x, cell.colspan.get());
    Regions pod = breakable ? later : single_region(Size(width, Abs::inf()), Abs::inf(), m_regions.expand);
    // Rows kept together are measured with endless height, so their cells show their natural
    // height and do not break.
    pod.size = Size(width, breakable ? m_regions.size.y : Abs::inf());
    pod.full = breakable ? m_regions.full : Abs::inf();
    Abs least = Abs::inf();
    Fragment fragment =
        RUNEL_TRY(layout_cell(engine, cell, x, y, disambiguator, pod, m_row_state.is_repeat, &least, true));
    const std::vector<Frame>& frames = fragment.frames();
    if (breakable) note_measured(pod.size.y, least, frames.size());
    // Nothing would show in this region while the content started in the next, as when a block too
    // tall for the last 10pt moves on. Skipping avoids leaving a blank piece of the row behind.
    if (can_skip && breakable && !frames.empty() && is_empty_frame(frames[0]) &&
        std::any_of(frames.begin() + 1, frames.end(), [](const Frame& f) { return !is_empty_frame(f); })) {
      return Measured();
    }
    heights.clear();
    for (const Frame& frame : frames) heights.push_back(frame.height());
    merge_sizes(resolved, heights);
  }
  if (!queued.empty()) {
    RUNEL_TRY(predict_rowspan_growth(engine, disambiguator, y, keep_together_rows, group, resolved, queued));
  }
  if (!breakable && resolved.size() > 1) resolved.resize(1);
  return Measured(std::move(resolved));
}

// Lays out the row's cells at a known height, in one region each. Cells spanning several rows are
// left out; they are placed when regions are finished or at the very end.
SourceResult<Frame> GridLayouter::layout_fixed_row(Engine& engine, size_t disambiguator, Abs height, size_t y) {
  if (!m_total_width.is_finite()) return Err(error("cannot create grid with infinite width"));
  if (!height.is_finite()) return Err(error("cannot create grid with infinite height"));
  Frame output = Frame::soft(Size(m_total_width, height));
  Abs offset = Abs::zero();
  for (size_t x = 0; x < m_grid.cols.size(); x++) {
    const Cell* cell = m_grid.cell(x, y);
    if (cell && effective_span(cell->rowspan.get()) == 1) {
      Abs width = spanned_width(x, cell->colspan.get());
      Abs full = height;
      // The base for relative heights must be the one used in measuring, which for a breakable
      // automatic row was the region's full height. With the row's own height here, a cell could
      // come out differently from its measurement.
      if (m_grid.rows[y].is_auto() && m_keep_together_rows == 0) full = m_regions.full;
      Regions pod = single_region(Size(width, height), full, Axes<bool>(true, true));
      Fragment fragment =
          RUNEL_TRY(layout_cell(engine, *cell, x, y, disambiguator, pod, m_row_state.is_repeat));
      Frame frame = std::move(fragment).into_frame();
      // From right to left the position is mirrored: in a table 300pt wide, a first cell of 100pt
      // sits at 200pt.
      Abs left = m_right_to_left ? m_total_width - (offset + width) : offset;
      output.push_frame(Point(left, Abs::zero()), std::move(frame));
    }
    offset += m_column_widths[x];
  }
  return output;
}

SourceResult<Fragment> GridLayouter::layout_multi_row(Engine& engine, size_t disambiguator,
                                                      const std::vector<Abs>& heights, size_t y) {
  if (!m_total_width.is_finite()) return Err(error("cannot create grid with infinite width"));
  for (Abs height : heights) {
    if (!height.is_finite()) return Err(error("cannot create grid with infinite height"));
  }
  std::vector<Frame> outputs;
  outputs.reserve(heights.size());
  for (Abs height : heights) outputs.push_back(Frame::soft(Size(m_total_width, height)));
  // This needs at least one height; layout_auto_row calls with two or more. The view points into
  // the caller's heights, which stay alive throughout the call.
  std::span<const Abs> backlog(heights.data() + 1, heights.size() - 1);
  Abs offset = Abs::zero();
  for (size_t x = 0; x < m_grid.cols.size(); x++) {
    const Cell* cell = m_grid.cell(x, y);
    if (cell && effective_span(cell->rowspan.get()) == 1) {
      Abs width = spanned_width(x, cell->colspan.get());
      Regions pod{Size(width, heights[0]), m_regions.full, Axes<bool>(true, true), backlog, std::nullopt};
      Fragment fragment =
          RUNEL_TRY(layout_cell(engine, *cell, x, y, disambiguator, pod, m_row_state.is_repeat));
      std::vector<Frame> frames = std::move(fragment).into_frames();
      Abs left = m_right_to_left ? m_total_width - (offset + width) : offset;
      // A cell may end before the row does, and its part of the later pieces then stays blank.
      for (size_t i = 0; i < std::min(frames.size(), outputs.size()); i++) {
        outputs[i].push_frame(Point(left, Abs::zero()), std::move(frames[i]));
      }
    }
    offset += m_column_widths[x];
  }
  return Fragment(std::move(outputs));
}

void GridLayouter::push_row(Frame frame, size_t y, bool is_last) {
  // A real row now follows any header rows that could have been left alone.
  if (!m_row_state.in_repeatable) flush_orphans();
  m_regions.size.y -= frame.height();
  PlacedRow placed;
  placed.frame = std::move(frame);
  placed.y = y;
  placed.is_last = is_last;
  m_current.placed_rows.push_back(std::move(placed));
}

// Settles which rows stay, adds the footer, fixes the height, resolves fractional rows and builds
// the frame; unless this is the last region, it then prepares the next one. The order matters: the
// footer must be in the list before the heights are summed.
SourceResult<void> GridLayouter::finish_region(Engine& engine, bool last) {
  std::vector<PlacedRow>& placed = m_current.placed_rows;
  // Header rows that nothing followed move on with the next row, unless no region follows.
  std::optional<size_t> snapshot = std::exchange(m_current.orphan_snapshot, std::nullopt);
  if (snapshot && !last) {
    // The snapshot is the number of rows to keep: with 5 rows and a snapshot of 3, the last two
    // go. The repeat count is lowered too, so it never exceeds the rows that remain.
    placed.resize(std::min(placed.size(), *snapshot));
    m_current.repeated_row_count = std::min(m_current.repeated_row_count, *snapshot);
    if (*snapshot == 0) m_current.repeated_header_end = 0;
  }
  // A gutter row never ends a region.
  if (m_grid.has_gutter && !placed.empty() && is_gutter_track(placed.back().y)) {
    placed.pop_back();
    m_current.repeated_row_count = std::min(m_current.repeated_row_count, placed.size());
  }
  // The repeated footer at the region's foot, unless it would stand alone in a region that could
  // be left, or the footer was placed here already.
  if (const Repeatable<Footer>* footer = repeating_footer()) {
    bool alone = placed.empty() && m_current.could_progress_at_start;
    bool placed_here = std::any_of(placed.begin(), placed.end(),
                                   [&](const PlacedRow& row) { return row.y >= footer->inner.start; });
    if (!alone && !placed_here) {
      m_regions.size.y += m_current.footer_reserve;
      m_placing_footer = true;
      SourceResult<void> laid_out = layout_footer_rows(engine, m_finished.size(), true);
      // The flag is cleared before the result is checked, so an error doesn't leave it set.
      m_placing_footer = false;
      RUNEL_TRY(std::move(laid_out));
    }
  }
  Abs used = Abs::zero();
  Fr fr = Fr::zero();
  for (const PlacedRow& row : placed) {
    if (row.fr) {
      fr = fr + *row.fr;
    } else {
      used += row.frame.height();
    }
  }
  Size size(m_total_width.min(m_current.initial.x), used.min(m_current.initial.y));
  // Fractional rows use up the region, so the frame takes its whole starting height. In an endless
  // region there is none to fill, and the frame keeps the height of the other rows.
  if (!fr.is_zero() && m_current.initial.y.is_finite()) size.y = m_current.initial.y;

  Frame output = Frame::soft(size);
  std::vector<ResolvedRow> rows;
  rows.reserve(placed.size());
  Abs offset = Abs::zero();
  Abs repeated_height = Abs::zero();
  std::vector<PlacedRow> taken = std::move(placed);
  placed.clear();
  for (size_t i = 0; i < taken.size(); i++) {
    PlacedRow& row = taken[i];
    if (row.fr) {
      // With a full height of 500pt and 200pt used by other rows, rows of 1fr and 2fr get 100pt
      // and 200pt.
      Abs height = row.fr->share(fr, m_regions.full - used);
      row.frame = RUNEL_TRY(layout_fixed_row(engine, row.disambiguator, height, row.y));
      row.is_last = true;
    }
    Abs height = row.frame.height();
    if (i < m_current.repeated_row_count) repeated_height += height;
    // The row is counted before rowspans are placed, so that a cell ending at this row includes
    // its height. The offset is still that of the row's top, as it moves on at the end of the
    // loop.
    count_rowspan_rows(row.y, height, row.is_last, offset);
    RUNEL_TRY(place_finished_rowspans(engine, row.y, row.is_last, CurrentRegion{&output, repeated_height}));
    output.push_frame(Point(Abs::zero(), offset), std::move(row.frame));
    rows.push_back(ResolvedRow{height, row.y});
    offset += height;
  }
  close_region(std::move(output), std::move(rows),
               RegionHeaderInfo{m_current.repeated_row_count, m_current.repeated_header_end, repeated_height});
  if (last) return {};
  // The next region starts with its footer reserved and the active headers at its top.
  m_current.repeated_row_count = 0;
  m_current.repeated_header_end = 0;
  m_current.repeating_height = Abs::zero();
  m_current.repeating_heights.clear();
  if (repeating_footer()) {
    // The closed region is already in m_finished, so its size is the index of the new one. The
    // footer is reserved before the headers are laid out, so they see the room without it.
    RUNEL_TRY(reserve_footer(engine, m_finished.size()));
    m_regions.size.y -= m_current.footer_reserve;
    m_current.height_after_repeats = m_regions.size.y;
  }
  if (!m_repeating_set.empty() || !m_pending_group.empty()) RUNEL_TRY(layout_active_headers(engine));
  return {};
}

void GridLayouter::close_region(Frame frame, std::vector<ResolvedRow> rows, RegionHeaderInfo info) {
  m_finished.push_back(std::move(frame));
  m_region_rows.push_back(std::move(rows));
  // Advancing comes before the fields below, which record the new region's starting room.
  // m_finished and m_region_rows grow together, and render_fills_and_lines relies on their indices
  // matching.
  m_regions.next();
  m_current.placed_rows.clear();
  m_current.initial = m_regions.size;
  m_current.height_after_repeats = m_regions.size.y;
  m_current.could_progress_at_start = m_regions.may_progress();
  if (!m_grid.headers.empty()) m_region_header_infos.push_back(info);
}

void GridLayouter::render_fills_and_lines() {
  if (m_grid.cols.empty()) return;
  for (size_t r = 0; r < m_finished.size(); r++) {
    const std::vector<ResolvedRow>& rows = m_region_rows[r];
    if (rows.empty()) continue;
    std::vector<FrameEntry> fills;
    Abs dx = Abs::zero();
    for (size_t x = 0; x < m_grid.cols.size(); x++) {
      Abs dy = Abs::zero();
      for (size_t j = 0; j < rows.size(); j++) {
        const ResolvedRow& row = rows[j];
        std::optional<Axes<size_t>> parent = m_grid.effective_parent_cell_position(x, row.y);
        bool starts = false;
        if (parent && parent->x == x) {
          // A cell whose first rows are elsewhere starts its fill at its first row here.
          size_t first_here = static_cast<size_t>(
              std::partition_point(rows.begin(), rows.end(), [&](const ResolvedRow& rr) { return rr.y < parent->y; }) -
              rows.begin());
          starts = parent->y == row.y || first_here == j;
        }
        if (starts) {
          const Cell& cell = *m_grid.cell(parent->x, parent->y);
          if (cell.fill) {
            size_t rowspan = effective_span(cell.rowspan.get());
            Abs height = Abs::zero();
            if (rowspan == 1) {
              height = row.height;
            } else {
              // Only the rows present in this region add up, so a cell broken across regions gets
              // a fill in each, as high as its part there.
              for (size_t k = j; k < rows.size() && rows[k].y < parent->y + rowspan; k++) height += rows[k].height;
            }
            Abs width = spanned_width(x, cell.colspan.get());
            Abs left = m_right_to_left ? m_total_width - (dx + width) : dx;
            Shape shape;
            shape.geometry = Geometry::rect(Size(width, height));
            shape.fill = cell.fill;
            shape.span = m_span;
            fills.emplace_back(Point(left, dy), FrameItem{std::move(shape)});
          }
        }
        dy += row.height;
      }
      dx += m_column_widths[x];
    }
    std::vector<FrameEntry> lines = region_lines(r);
    // The lines follow the fills in the list, so they are drawn over them, and prepending the list
    // puts both under the cells' contents.
    fills.insert(fills.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    if (!fills.empty()) m_finished[r].prepend_multiple(std::move(fills));
  }
}

}  // namespace runel::grid
