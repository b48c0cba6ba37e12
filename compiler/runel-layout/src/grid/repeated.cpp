// Repeated headers and footers: headers met in the row loop (adjacent ones as one group), kept
// from being left alone at a region's foot, laid out again at the top of every later region while
// no header of the same or a lower level replaces them; a repeating footer reserved in every
// region and placed at its foot.
#include <algorithm>

#include "grid/layouter.h"

namespace runel::grid {

namespace {

// Ends are exclusive, so headers over rows 0..2 and 2..3 count as 3 rows.
size_t rows_of(std::span<const Repeatable<Header>* const> headers) {
  size_t count = 0;
  for (const Repeatable<Header>* header : headers) count += header->inner.end - header->inner.start;
  return count;
}

}  // namespace

// Settles the pending group: dropping the snapshot gives up the way back, and the repeating
// headers among the group join m_repeating_set. The set stays ascending by level, with equal
// levels in the order they came, because meet_headers searches it by level. Pending headers that
// do not repeat are forgotten here.
void GridLayouter::flush_orphans() {
  m_current.orphan_snapshot.reset();
  for (const Repeatable<Header>* header : m_pending_group) {
    if (!header->repeated) continue;
    auto at = std::upper_bound(m_repeating_set.begin(), m_repeating_set.end(), header->inner.level,
                               [](uint32_t level, const Repeatable<Header>* h) { return level < h->inner.level; });
    m_repeating_set.insert(at, header);
  }
  m_pending_group.clear();
}

// Collects adjacent headers over several calls and places them with the last one; returns the row
// to go on from. With headers at rows 0..1 and 1..3, the call at row 0 places nothing and returns
// 1, and the call at row 1 places both and returns 3. It must be called only while a header is
// left ahead, since the group is indexed without a check.
SourceResult<size_t> GridLayouter::meet_headers(Engine& engine, size_t y) {
  m_headers_met++;
  std::span<const Repeatable<Header>> ahead(m_grid.headers.data() + m_headers_ahead,
                                            m_grid.headers.size() - m_headers_ahead);
  std::span<const Repeatable<Header>> group = ahead.subspan(0, m_headers_met);
  std::span<const Repeatable<Header>> rest = ahead.subspan(m_headers_met);
  const Header& last = group.back().inner;
  // A header right after this one joins the group.
  if (!rest.empty() && !last.short_lived && rest.front().inner.start == last.end && !rest.front().inner.short_lived) {
    return std::max(y + 1, last.end);
  }
  m_headers_ahead += m_headers_met;
  m_headers_met = 0;
  // An outer header stops repeating once one of the same or a lower level is met.
  uint32_t level = group.front().inner.level;
  // Only strictly lower levels go on repeating: with levels 1, 2, 3 in the set, meeting a level 2
  // header keeps just the first.
  size_t keep = static_cast<size_t>(
      std::partition_point(m_repeating_set.begin(), m_repeating_set.end(),
                           [&](const Repeatable<Header>* h) { return h->inner.level < level; }) -
      m_repeating_set.begin());
  m_repeating_set.resize(keep);
  // The recorded heights follow the set entry by entry, so dropped headers take theirs out of the
  // sum too, and repeating_height stays the total of what still repeats.
  while (m_current.repeating_heights.size() > keep) {
    m_current.repeating_height -= m_current.repeating_heights.back();
    m_current.repeating_heights.pop_back();
  }
  std::vector<const Repeatable<Header>*> headers;
  for (const Repeatable<Header>& header : group) headers.push_back(&header);
  if (last.short_lived) {
    flush_orphans();
    RUNEL_TRY(place_headers(headers, true, engine));
  } else {
    // The group becomes pending only after its rows are laid out. A region break inside
    // place_headers therefore cannot find it among the active headers and lay it out early.
    bool snapshot = RUNEL_TRY(place_headers(headers, false, engine));
    m_pending_group = std::move(headers);
    // Without a new snapshot there is no point to return to for this group, so it is settled at
    // once.
    if (!snapshot) flush_orphans();
  }
  return std::max(y + 1, last.end);
}

// Predicts the height of the whole group, ends regions until it fits, then lays the rows out. The
// result tells whether an orphan snapshot was taken here, in which case the caller leaves the
// group pending.
SourceResult<bool> GridLayouter::place_headers(std::span<const Repeatable<Header>* const> headers, bool short_lived,
                                               Engine& engine) {
  Abs predicted = Abs::zero();
  for (const Repeatable<Header>* header : headers) {
    const Header& h = header->inner;
    predicted += RUNEL_TRY(simulate_row_group(h.start, h.end - h.start, m_regions, engine, 0)).height;
  }
  // Inside a group of rows already kept together no region is ended. When no progress is possible
  // the loop stops as well, and the headers are laid out in the room there is.
  while (m_keep_together_rows == 0 && !m_regions.size.y.fits(predicted) && may_progress_with_repeats()) {
    RUNEL_TRY(finish_region(engine, false));
  }
  bool snapshot = false;
  // An earlier snapshot is left as it is, because it marks a point further up. A new one holds the
  // number of rows placed before the first header row.
  if (!short_lived && !m_current.orphan_snapshot && may_progress_with_repeats()) {
    m_current.orphan_snapshot = m_current.placed_rows.size();
    snapshot = true;
  }
  // True while nothing but repeated content has taken height from this region.
  bool at_start = m_regions.size.y == m_current.height_after_repeats;
  // Counted before the rows are laid out: check_unbreakable_rows looks for a group of its own only
  // at zero, so the header rows stay in one region.
  m_keep_together_rows += rows_of(headers);
  for (const Repeatable<Header>* header : headers) {
    Abs height = RUNEL_TRY(layout_header_rows(header->inner, engine, 0, false));
    // Short-lived headers never repeat, so their heights are left out of the repeated total.
    if (short_lived) continue;
    if (header->repeated) {
      m_current.repeating_height += height;
      m_current.repeating_heights.push_back(height);
      // Repeating headers at a region's top count as repeated content.
      if (at_start) m_current.height_after_repeats = m_regions.size.y;
    } else {
      // After a header that does not repeat, the region holds ordinary content, and later headers
      // of the group no longer move height_after_repeats.
      at_start = false;
    }
  }
  return snapshot;
}

SourceResult<Abs> GridLayouter::layout_header_rows(const Header& header, Engine& engine, size_t disambiguator,
                                                   bool is_repeat) {
  Abs height = Abs::zero();
  for (size_t y = header.start; y < header.end && y < m_grid.rows.size(); y++) {
    RowState state = RUNEL_TRY(layout_row(y, engine, disambiguator, RowState{Abs::zero(), true, is_repeat}));
    height += state.header_row_height.value_or(Abs::zero());
  }
  return height;
}

// Opens a region with the headers in force: first the repeating ones, then the pending group,
// which is still in its first placement. Their common height is predicted beforehand so that they
// are not split over regions.
SourceResult<void> GridLayouter::layout_active_headers(Engine& engine) {
  std::vector<const Repeatable<Header>*> all = m_repeating_set;
  all.insert(all.end(), m_pending_group.begin(), m_pending_group.end());
  Abs predicted = Abs::zero();
  for (const Repeatable<Header>* header : all) {
    const Header& h = header->inner;
    predicted += RUNEL_TRY(simulate_row_group(h.start, h.end - h.start, m_regions, engine, m_finished.size())).height;
  }
  // Regions the headers fit nowhere in are left empty.
  bool skipped = false;
  while (m_keep_together_rows == 0 && !m_regions.size.y.fits(predicted) && may_progress_with_repeats()) {
    close_region(Frame::soft(Size()), {}, RegionHeaderInfo{});
    // Each region moved to must give up the footer's reserve before the headers are tested against
    // it, or they would be let into room the footer needs.
    m_regions.size.y -= m_current.footer_reserve;
    m_current.height_after_repeats = m_regions.size.y;
    skipped = true;
  }
  // The footer may have another height in the region reached, so the old reserve is given back
  // before the new one is taken: with 80 left, a reserve of 20 that becomes 30 leaves 70.
  if (skipped && repeating_footer()) {
    m_regions.size.y += m_current.footer_reserve;
    m_current.footer_reserve = RUNEL_TRY(simulate_footer_height(m_regions, engine, m_finished.size()));
    m_regions.size.y -= m_current.footer_reserve;
    m_current.height_after_repeats = m_regions.size.y;
  }
  // Read after the skipping, so that it numbers the region the headers land in.
  const size_t region_disambiguator = m_finished.size();
  m_keep_together_rows += rows_of(all);
  m_current.repeated_header_end = m_repeating_set.empty() ? 0 : m_repeating_set.back()->inner.end;
  m_current.repeating_height = Abs::zero();
  m_current.repeating_heights.clear();
  // The headers may still move on when nothing else fits after them.
  bool snapshot = false;
  if (may_progress_with_repeats()) {
    m_current.orphan_snapshot = m_current.placed_rows.size();
    snapshot = true;
  }
  for (const Repeatable<Header>* header : m_repeating_set) {
    Abs height = RUNEL_TRY(layout_header_rows(header->inner, engine, region_disambiguator, true));
    m_current.repeating_height += height;
    m_current.repeating_heights.push_back(height);
  }
  // Counted before the pending group is laid out, since those rows are not repeats.
  m_current.repeated_row_count = m_current.placed_rows.size();
  m_current.height_after_repeats = m_regions.size.y;
  // The pending headers are walked over a copy, because flush_orphans empties the original.
  // Repeating ones lower height_after_repeats, others do not: with 80 left, a pending header of 10
  // moves the mark to 70 if it repeats and leaves it at 80 if not.
  bool non_repeating = false;
  // Still their first placement.
  for (const Repeatable<Header>* header : std::vector<const Repeatable<Header>*>(m_pending_group)) {
    if (!header->repeated) {
      m_current.height_after_repeats = m_regions.size.y;
      non_repeating = true;
    }
    Abs height = RUNEL_TRY(layout_header_rows(header->inner, engine, region_disambiguator, false));
    if (header->repeated) {
      m_current.repeating_height += height;
      m_current.repeating_heights.push_back(height);
    }
  }
  if (!non_repeating) m_current.height_after_repeats = m_regions.size.y;
  if (!snapshot) flush_orphans();
  return {};
}

// Zero without a repeating footer. The end is held between the footer's start and the grid's row
// count, so the unsigned row count cannot wrap.
SourceResult<Abs> GridLayouter::simulate_footer_height(const Regions& regions, Engine& engine, size_t disambiguator) {
  const Repeatable<Footer>* footer = repeating_footer();
  if (!footer) return Abs::zero();
  size_t start = footer->inner.start;
  size_t end = std::max(start, std::min(footer->inner.end, m_grid.rows.size()));
  return RUNEL_TRY(simulate_row_group(start, end - start, regions, engine, disambiguator)).height;
}

SourceResult<Abs> GridLayouter::simulate_headers_height(const Regions& regions, Engine& engine,
                                                        size_t disambiguator) {
  Abs height = Abs::zero();
  auto add = [&](const Repeatable<Header>* header) -> SourceResult<void> {
    const Header& h = header->inner;
    height += RUNEL_TRY(simulate_row_group(h.start, h.end - h.start, regions, engine, disambiguator)).height;
    return {};
  };
  for (const Repeatable<Header>* header : m_repeating_set) RUNEL_TRY(add(header));
  for (const Repeatable<Header>* header : m_pending_group) {
    // A pending header that does not repeat takes no room in a later region, so it is left out.
    if (header->repeated) RUNEL_TRY(add(header));
  }
  return height;
}

// Moves to a region the footer fits in and records its height; the height is not taken off
// m_regions.size.y here. The loop tests the first prediction throughout, and the height is
// predicted again once if regions were skipped.
SourceResult<void> GridLayouter::reserve_footer(Engine& engine, size_t disambiguator) {
  Abs height = RUNEL_TRY(simulate_footer_height(m_regions, engine, disambiguator));
  // Regions the footer fits nowhere in are left empty.
  bool skipped = false;
  while (m_keep_together_rows == 0 && !m_regions.size.y.fits(height) && m_regions.may_progress()) {
    close_region(Frame::soft(Size()), {}, RegionHeaderInfo{});
    skipped = true;
  }
  if (skipped) height = RUNEL_TRY(simulate_footer_height(m_regions, engine, m_finished.size()));
  m_current.footer_reserve = height;
  return {};
}

SourceResult<void> GridLayouter::layout_footer_rows(Engine& engine, size_t disambiguator, bool is_repeat) {
  const Repeatable<Footer>& footer = *m_grid.footer;
  size_t end = std::min(footer.inner.end, m_grid.rows.size());
  // On its first placement the footer uses the room reserved for it, so the reserve goes back to
  // the region before its rows take their heights.
  if (!is_repeat) m_regions.size.y += m_current.footer_reserve;
  // The inner minimum keeps the difference from wrapping: a footer starting at row 7 of a 5-row
  // grid adds 0, one over rows 3..5 adds 2.
  m_keep_together_rows += end - std::min(end, footer.inner.start);
  for (size_t y = footer.inner.start; y < end; y++) {
    RUNEL_TRY(layout_row(y, engine, disambiguator, RowState{std::nullopt, true, is_repeat}));
  }
  return {};
}

}  // namespace runel::grid
