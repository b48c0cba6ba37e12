#include <type_traits>
#include <utility>

#include "runel/library/foundations/block.h"
#include "runel/library/layout/cell_grid.h"
#include "runel/utils/fatal.h"

namespace runel {

// The entry list grows while the grid is resolved; copying each cell there would cost a count
// bump per paint and stroke.
static_assert(std::is_nothrow_move_constructible_v<GridEntry>);

namespace {

// Track i of a list that repeats its last sizing, or `missing` when the list is empty.
Sizing track(const std::vector<Sizing>& list, size_t i, Sizing missing) {
  if (list.empty()) return missing;
  return i < list.size() ? list[i] : list.back();
}

std::vector<Sizing> build_tracks(const std::vector<Sizing>& sizes, const std::vector<Sizing>& gutter, size_t count,
                                 bool has_gutter) {
  std::vector<Sizing> out;
  out.reserve(has_gutter && count > 0 ? 2 * count - 1 : count);
  for (size_t i = 0; i < count; i++) {
    out.push_back(track(sizes, i, Sizing::auto_()));
    if (has_gutter && i + 1 < count) out.push_back(track(gutter, i, Sizing(Rel<Length>())));
  }
  return out;
}

std::string side_debug(const std::optional<std::optional<ResolvedStroke>>& side) {
  if (!side) return "None";
  if (!*side) return "Some(None)";
  return "Some(Some(" + (**side)->debug() + "))";
}

template <class T>
std::string list_debug(const std::vector<T>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); i++) out += (i > 0 ? ", " : "") + items[i].debug();
  return out + "]";
}

std::string entry_debug(const GridEntry& e) {
  if (const Cell* c = std::get_if<Cell>(&e)) return "Cell(" + c->debug() + ")";
  return "Merged { parent: " + std::to_string(std::get<Merged>(e).parent) + " }";
}

}  // namespace

void TableCellKind::hash(StableHasher& h) const {
  h.write_u8(static_cast<uint8_t>(role));
  if (role == Role::Header) {
    h.write_u32(level);
    h.write_u8(static_cast<uint8_t>(scope));
  }
}

std::string TableCellKind::debug() const {
  static constexpr const char* kScopes[] = {"Both", "Column", "Row"};
  switch (role) {
    case Role::Header: return "Header(" + std::to_string(level) + ", " + kScopes[static_cast<size_t>(scope)] + ")";
    case Role::Footer: return "Footer";
    case Role::Data: return "Data";
  }
  return {};
}

std::string Cell::debug() const {
  return "Cell { body: " + body.debug() + ", fill: " + debug_of(fill) + ", colspan: " + std::to_string(colspan.get()) +
         ", rowspan: " + std::to_string(rowspan.get()) + ", stroke: Sides { left: " + side_debug(stroke.left) +
         ", top: " + side_debug(stroke.top) + ", right: " + side_debug(stroke.right) +
         ", bottom: " + side_debug(stroke.bottom) + " }, stroke_overridden: Sides { left: " +
         debug_of(stroke_overridden.left) + ", top: " + debug_of(stroke_overridden.top) +
         ", right: " + debug_of(stroke_overridden.right) + ", bottom: " + debug_of(stroke_overridden.bottom) +
         " }, breakable: " + debug_of(breakable) + " }";
}

std::string Line::debug() const {
  std::string end_text = end ? "Some(" + std::to_string(end->get()) + ")" : "None";
  std::string stroke_text = stroke ? "Some(" + (*stroke)->debug() + ")" : "None";
  return "Line { index: " + std::to_string(index) + ", start: " + std::to_string(start) + ", end: " + end_text +
         ", stroke: " + stroke_text + ", position: " + (position == LineSide::Before ? "Before" : "After") + " }";
}

std::string Header::debug() const {
  return "Header { range: " + std::to_string(start) + ".." + std::to_string(end) + ", level: " +
         std::to_string(level) + ", short_lived: " + (short_lived ? "true" : "false") + " }";
}

std::string Footer::debug() const {
  return "Footer { start: " + std::to_string(start) + ", end: " + std::to_string(end) + ", level: " +
         std::to_string(level) + " }";
}

CellGrid CellGrid::new_internal(Axes<std::vector<Sizing>> tracks, Axes<std::vector<Sizing>> gutter,
                                std::vector<std::vector<Line>> vlines, std::vector<std::vector<Line>> hlines,
                                std::vector<Repeatable<Header>> headers, std::optional<Repeatable<Footer>> footer,
                                std::vector<GridEntry> entries) {
  CellGrid grid;
  size_t c = tracks.x.empty() ? 1 : tracks.x.size();
  size_t r = std::max((entries.size() + c - 1) / c, tracks.y.size());
  grid.has_gutter = !gutter.x.empty() || !gutter.y.empty();
  grid.cols = build_tracks(tracks.x, gutter.x, c, grid.has_gutter);
  grid.rows = build_tracks(tracks.y, gutter.y, r, grid.has_gutter);
  grid.entries = std::move(entries);
  grid.vlines = std::move(vlines);
  grid.hlines = std::move(hlines);
  grid.headers = std::move(headers);
  grid.footer = std::move(footer);
  return grid;
}

std::optional<size_t> CellGrid::entry_index(size_t x, size_t y) const {
  if (!(x < cols.size())) fatal("assertion failed: x < self.cols.len()");
  if (!(y < rows.size())) fatal("assertion failed: y < self.rows.len()");
  size_t index;
  if (has_gutter) {
    if (x % 2 != 0 || y % 2 != 0) return std::nullopt;
    index = (y / 2) * content_cols() + x / 2;
  } else {
    index = y * cols.size() + x;
  }
  if (index >= entries.size()) return std::nullopt;
  return index;
}

const GridEntry* CellGrid::entry(size_t x, size_t y) const {
  std::optional<size_t> i = entry_index(x, y);
  return i ? &entries[*i] : nullptr;
}

const Cell* CellGrid::cell(size_t x, size_t y) const {
  const GridEntry* e = entry(x, y);
  return e ? std::get_if<Cell>(e) : nullptr;
}

std::optional<Axes<size_t>> CellGrid::parent_cell_position(size_t x, size_t y) const {
  const GridEntry* e = entry(x, y);
  if (!e) return std::nullopt;
  const Merged* merged = std::get_if<Merged>(e);
  if (!merged) return Axes<size_t>(x, y);
  size_t n = content_cols();
  size_t factor = has_gutter ? 2 : 1;
  return Axes<size_t>(merged->parent % n * factor, merged->parent / n * factor);
}

std::optional<Axes<size_t>> CellGrid::effective_parent_cell_position(size_t x, size_t y) const {
  if (!has_gutter) return parent_cell_position(x, y);
  size_t x2 = x + x % 2, y2 = y + y % 2;
  std::optional<Axes<size_t>> candidate = parent_cell_position(x2, y2);
  if (!candidate || candidate->x > x || candidate->y > y) return std::nullopt;
  return candidate;
}

std::string CellGrid::debug() const {
  std::string out = "CellGrid { entries: [";
  for (size_t i = 0; i < entries.size(); i++) out += (i > 0 ? ", " : "") + entry_debug(entries[i]);
  out += "], cols: " + list_debug(cols) + ", rows: " + list_debug(rows) + ", vlines: [";
  for (size_t i = 0; i < vlines.size(); i++) out += (i > 0 ? ", " : "") + list_debug(vlines[i]);
  out += "], hlines: [";
  for (size_t i = 0; i < hlines.size(); i++) out += (i > 0 ? ", " : "") + list_debug(hlines[i]);
  out += "], headers: [";
  for (size_t i = 0; i < headers.size(); i++) {
    out += std::string(i > 0 ? ", " : "") + "Repeatable { inner: " + headers[i].inner.debug() +
           ", repeated: " + (headers[i].repeated ? "true" : "false") + " }";
  }
  out += "], footer: ";
  out += footer ? "Some(Repeatable { inner: " + footer->inner.debug() + ", repeated: " +
                      (footer->repeated ? "true" : "false") + " })"
                : std::string("None");
  return out + ", has_gutter: " + (has_gutter ? "true" : "false") + " }";
}

}  // namespace runel
