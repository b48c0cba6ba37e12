/*
 * Builds the table part of the tag tree in two phases. `make` sizes the entries from the resolved
 * cell grid and `insert` records each cell with its spans, kind and strokes as cells arrive.
 * `finish_table` then runs `TableFinisher` over the entries: it links cells to their headers,
 * settles the strokes of shared borders, picks border values for the whole table, and hangs rows
 * and cells under the table group. `build_tag` reads those border values, so it has to come after.
 * Entries refer to each other by row-major index, so their number must not change after `make`.
 */
#include "tags/context/table.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/table.gen.h"
#include "tags/groups.h"

namespace runel::pdf_export::tags {

namespace {

using Role = TableCellKind::Role;

// Clamps instead of wrapping: a position of 2^32 becomes the largest uint32_t, not 0.
uint32_t saturate(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

// Null both for content that is not a table and for a table whose grid has not been resolved; the
// callers turn it into an error.
const CellGrid* grid_of(const Content& table) {
  if (!table.is<TableElem>()) return nullptr;
  const std::optional<SharedCellGrid>& grid = unpack<TableElem>(table).grid;
  return grid ? &*grid->grid : nullptr;
}

// Tracks without gutter: content tracks sit at even indices when the grid has gutter.
size_t content_count(size_t tracks, bool gutter) { return gutter && tracks > 0 ? tracks / 2 + 1 : tracks; }
// A gutter track rounds up to the content track after it, which fits range starts and exclusive
// ends alike: with gutter, the range 0 to 3 covers tracks 0, 1 and 2 and becomes content rows 0 to
// 2, end excluded.
size_t content_index(size_t track, bool gutter) { return gutter ? (track + 1) / 2 : track; }

// None for a paint that is not a single solid colour; alpha is dropped.
std::optional<std::array<uint8_t, 3>> solid_color(const Paint& paint) {
  const Color* color = paint.solid();
  if (color == nullptr) return std::nullopt;
  auto c = color->to_rgb().to_vec4_u8();
  return std::array<uint8_t, 3>{c[0], c[1], c[2]};
}

// Two absent strokes are equal. The pointer test spares the comparison by value when both sides
// share one record.
bool same_stroke(const std::optional<ResolvedStroke>& a, const std::optional<ResolvedStroke>& b) {
  if (!a || !b) return !a && !b;
  return &**a == &**b || **a == **b;
}

FixedStroke completed(const ResolvedStroke& stroke) { return BasicStroke<Abs>(*stroke).unwrap_or_default(); }

void add_once(std::vector<uint32_t>& list, uint32_t value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// One header level met while walking a column or a row.
struct HeaderLevel {
  std::vector<uint32_t> ids;
  uint32_t level = 1;
  // The header range the ids came from; `kNone` in row walks and outside any range, where a new
  // header of the same level replaces the old ids.
  uint32_t range = kNone;
};

// The rows of the header ranges: the range each row lies in, or none.
std::vector<uint32_t> header_ranges(const CellGrid& grid, size_t rows) {
  std::vector<uint32_t> ranges(rows, kNone);
  for (size_t h = 0; h < grid.headers.size(); ++h) {
    const Header& header = grid.headers[h].inner;
    size_t end = std::min(content_index(header.end, grid.has_gutter), rows);
    for (size_t y = content_index(header.start, grid.has_gutter); y < end; ++y) ranges[y] = static_cast<uint32_t>(h);
  }
  return ranges;
}

// Works on one table and is used once. `resolve_owners` has to succeed with every position owned
// before anything calls `cell`, which indexes the entries through `m_owner`.
class TableFinisher {
 public:
  TableFinisher(Tagging& state, TableCtx& table, const CellGrid& grid)
      : m_groups(state.groups), m_t(table), m_grid(grid) {}

  SourceResult<void> run() {
    size_t n = m_t.entries.size();
    m_width = m_t.width;
    m_rows = m_width == 0 ? 0 : n / m_width;
    RUNEL_TRY(resolve_owners());
    if (std::find(m_owner.begin(), m_owner.end(), kNone) != m_owner.end()) {
      // Some position stayed unclaimed: the cells go under the table as they are.
      for (size_t i = 0; i < n; ++i)
        if (TableCellRecord* cell = std::get_if<TableCellRecord>(&m_t.entries[i])) adopt(m_t.group, cell->group);
      return {};
    }
    // The order matters. Explicit lines must be in place before neighbours settle their shared
    // borders, the table's values are counted from the settled strokes, and `rows` writes the cell
    // tags last because they depend on the header links and on the table's values.
    bool row_groups = use_row_groups();
    header_ids();
    explicit_lines();
    shared_borders();
    table_borders();
    rows(row_groups);
    return {};
  }

 private:
  // The covering cell's record, so a spanned position reads and changes the cell that spans it.
  TableCellRecord& cell(size_t index) { return std::get<TableCellRecord>(m_t.entries[m_owner[index]]); }

  SourceResult<void> resolve_owners() {
    m_owner.assign(m_t.entries.size(), kNone);
    for (size_t i = 0; i < m_t.entries.size(); ++i) {
      const auto& e = m_t.entries[i];
      if (std::holds_alternative<TableCellRecord>(e)) {
        m_owner[i] = static_cast<uint32_t>(i);
      } else if (const SpannedEntry* s = std::get_if<SpannedEntry>(&e)) {
        if (s->parent >= m_t.entries.size() || !std::holds_alternative<TableCellRecord>(m_t.entries[s->parent]))
          return Err(internal("spanned table position to belong to a cell"));
        m_owner[i] = s->parent;
      }
    }
    return {};
  }

  void adopt(uint32_t parent, uint32_t child) {
    m_groups.list[child].parent = parent;
    m_groups.list[parent].children.emplace_back(GroupRef{child});
  }

  // Every row uniform, at least one body row and one header or footer row.
  bool use_row_groups() {
    m_row_roles.assign(m_rows, Role::Data);
    bool body = false, other = false;
    for (size_t y = 0; y < m_rows; ++y) {
      // Spanned positions count with their covering cell's kind, so a header cell that spans down
      // beside data cells makes that row mixed and rules out row groups for the whole table.
      const TableCellKind first = cell(y * m_width).kind;
      if (first.role == Role::Header && first.scope != TableHeaderScope::Column) return false;
      for (size_t x = 1; x < m_width; ++x) {
        const TableCellKind& k = cell(y * m_width + x).kind;
        if (k.role != first.role) return false;
        if (first.role == Role::Header && (k.scope != TableHeaderScope::Column || k.level != first.level))
          return false;
      }
      m_row_roles[y] = first.role;
      body = body || first.role == Role::Data;
      other = other || first.role != Role::Data;
    }
    return body && other;
  }

  // A header cell's own step: levels deeper than it end, its level takes it.
  void header_step(std::vector<HeaderLevel>& stack, uint32_t index, uint32_t range) {
    // The stack runs from the outermost level to the innermost, levels strictly rising. A level 1
    // header after levels 1 and 2 pops level 2 and takes over level 1.
    TableCellRecord& c = std::get<TableCellRecord>(m_t.entries[index]);
    uint32_t level = c.kind.level;
    while (!stack.empty() && stack.back().level > level) stack.pop_back();
    if (!stack.empty() && stack.back().level == level) {
      HeaderLevel& top = stack.back();
      // Headers of one level in the same range add up: two level 1 rows of one range, with cells
      // at indices 0 and 3 in a column, leave the ids {0, 3}, and a data cell below refers to
      // both.
      if (top.range != kNone && top.range == range) {
        add_once(top.ids, index);
      } else {
        top.ids.assign(1, index);
        top.range = range;
      }
    } else {
      stack.push_back(HeaderLevel{{index}, level, range});
    }
    // A header links only to the next level out; further levels are reached through that header's
    // own links.
    if (stack.size() >= 2)
      for (uint32_t id : stack[stack.size() - 2].ids) add_once(c.headers, id);
  }

  void governed_step(const std::vector<HeaderLevel>& stack, TableCellRecord& c) {
    if (stack.empty()) return;
    // Only the innermost level is linked. `add_once` matters because a spanning cell is visited
    // once for each position it covers.
    for (uint32_t id : stack.back().ids) add_once(c.headers, id);
  }

  void header_ids() {
    std::vector<uint32_t> ranges = header_ranges(m_grid, m_rows);
    // One walk goes down each column and one along each row. A header scoped to the other
    // direction is treated like a data cell in that walk, and one scoped to neither direction
    // alone steps in both.
    std::vector<HeaderLevel> stack;
    for (size_t x = 0; x < m_width; ++x) {
      stack.clear();
      for (size_t y = 0; y < m_rows; ++y) {
        uint32_t index = m_owner[y * m_width + x];
        TableCellRecord& c = std::get<TableCellRecord>(m_t.entries[index]);
        if (c.kind.role == Role::Header && c.kind.scope != TableHeaderScope::Row)
          header_step(stack, index, ranges[y]);
        else
          governed_step(stack, c);
      }
    }
    for (size_t y = 0; y < m_rows; ++y) {
      stack.clear();
      for (size_t x = 0; x < m_width; ++x) {
        uint32_t index = m_owner[y * m_width + x];
        TableCellRecord& c = std::get<TableCellRecord>(m_t.entries[index]);
        if (c.kind.role == Role::Header && c.kind.scope != TableHeaderScope::Column)
          header_step(stack, index, kNone);
        else
          governed_step(stack, c);
      }
    }
  }

  // Explicit lines hold over the cells' strokes on both sides of their border.
  void explicit_lines() {
    for (const std::vector<Line>& list : m_grid.hlines)
      for (const Line& line : list) {
        size_t y = line.index;
        bool top = y == 0 || (y + 1 != m_rows && line.position == LineSide::After);
        size_t row = top ? y : y - 1;
        if (row >= m_rows) continue;
        size_t end = std::min<size_t>(line.end ? line.end->get() : m_width, m_width);
        for (size_t x = line.start; x < end; ++x) {
          SideStroke& side = top ? cell(row * m_width + x).sides.top : cell(row * m_width + x).sides.bottom;
          // Priority 2 beats a stroke the cell overrides itself (1) and one it does not (0) when
          // `share` compares the two sides.
          side = SideStroke{line.stroke, 2};
        }
      }
    for (const std::vector<Line>& list : m_grid.vlines)
      for (const Line& line : list) {
        size_t x = line.index;
        bool left = x == 0 || (x + 1 != m_width && line.position == LineSide::After);
        size_t col = left ? x : x - 1;
        if (col >= m_width) continue;
        size_t end = std::min<size_t>(line.end ? line.end->get() : m_rows, m_rows);
        for (size_t y = line.start; y < end; ++y) {
          SideStroke& side = left ? cell(y * m_width + col).sides.left : cell(y * m_width + col).sides.right;
          side = SideStroke{line.stroke, 2};
        }
      }
  }

  // Afterwards both sides hold the same stroke. The higher priority wins, and on a tie the second
  // side does, the cell to the right or below: 1 against 0 copies the first over, 1 against 1 the
  // second.
  static void share(SideStroke& first, SideStroke& second) {
    if (same_stroke(first.stroke, second.stroke)) return;
    if (first.priority > second.priority)
      second = first;
    else
      first = second;
  }

  void shared_borders() {
    for (size_t y = 0; y < m_rows; ++y)
      for (size_t x = 0; x + 1 < m_width; ++x) {
        size_t i = y * m_width + x;
        if (m_owner[i] != m_owner[i + 1]) share(cell(i).sides.right, cell(i + 1).sides.left);
      }
    for (size_t y = 0; y + 1 < m_rows; ++y)
      for (size_t x = 0; x < m_width; ++x) {
        size_t i = y * m_width + x;
        if (m_owner[i] != m_owner[i + m_width]) share(cell(i).sides.bottom, cell(i + m_width).sides.top);
      }
  }

  // The most frequent side stroke; on a tie the first met, row-major.
  void table_borders() {
    struct Value {
      const std::optional<ResolvedStroke>* stroke;
      size_t count;
    };
    // One value per distinct stroke, with the absent stroke as a value of its own. The pointers
    // lead into the entries, which stay put while this runs.
    std::vector<Value> values;
    // Maps a stroke record's address to its value, so the search by value runs once per record
    // rather than once per side.
    std::unordered_map<const void*, size_t> by_record;
    size_t absent = kNone;
    auto count = [&](const std::optional<ResolvedStroke>& s) {
      if (!s) {
        if (absent == kNone) {
          absent = values.size();
          values.push_back(Value{&s, 0});
        }
        ++values[absent].count;
        return;
      }
      const void* key = &**s;
      auto found = by_record.find(key);
      if (found == by_record.end()) {
        size_t v = 0;
        while (v < values.size() && !(v != absent && ***values[v].stroke == **s)) ++v;
        if (v == values.size()) values.push_back(Value{&s, 0});
        found = by_record.emplace(key, v).first;
      }
      ++values[found->second].count;
    };
    for (auto& e : m_t.entries)
      if (TableCellRecord* c = std::get_if<TableCellRecord>(&e)) {
        count(c->sides.left.stroke);
        count(c->sides.top.stroke);
        count(c->sides.right.stroke);
        count(c->sides.bottom.stroke);
      }
    if (values.empty()) return;
    size_t best = 0;
    for (size_t v = 1; v < values.size(); ++v)
      if (values[v].count > values[best].count) best = v;
    // When the absent stroke is the most frequent, the table states no border values and cells
    // with strokes state theirs.
    if (best == absent) return;
    FixedStroke stroke = completed(**values[best].stroke);
    // The thickness is set only if every cell side has this one stroke. With 12 sides black and 4
    // absent there are two values, so just the colour is set.
    if (values.size() == 1) m_t.border_thickness = static_cast<float>(stroke.thickness.to_pt());
    m_t.border_color = solid_color(stroke.paint);
  }

  const std::string& id_of(uint32_t index) {
    // Table number 0 and a cell at x = 2, y = 1 give "1x2y1". The table number keeps ids of
    // different tables apart, and the reference returned stays valid as the map grows.
    auto [it, fresh] = m_ids.try_emplace(index);
    if (fresh) {
      const TableCellRecord& c = std::get<TableCellRecord>(m_t.entries[index]);
      it->second = std::to_string(static_cast<uint64_t>(m_t.number) + 1) + "x" + std::to_string(c.x) + "y" +
                   std::to_string(c.y);
    }
    return it->second;
  }

  StandardTag cell_tag(uint32_t index) {
    TableCellRecord& c = std::get<TableCellRecord>(m_t.entries[index]);
    StandardTag tag;
    pw::StructAttrs& a = *tag.attrs;
    if (c.kind.role == Role::Header) {
      tag.kind = pw::StructKind::TH;
      a.table_scope = static_cast<uint8_t>(c.kind.scope);
      // The same string that `table_headers` holds in the cells this header governs, which is what
      // ties them together.
      a.id = id_of(index);
    } else {
      tag.kind = pw::StructKind::TD;
    }
    std::vector<std::string> headers;
    headers.reserve(c.headers.size());
    for (uint32_t h : c.headers) headers.push_back(id_of(h));
    a.table_headers = std::move(headers);
    // A span of 1 is left out, being the default in PDF.
    if (c.rowspan != 1) a.row_span = c.rowspan;
    if (c.colspan != 1) a.col_span = c.colspan;
    borders(c, a);
    a.background_color = c.fill;
    return tag;
  }

  void borders(const TableCellRecord& c, pw::StructAttrs& a) const {
    // This order, top, bottom, left, right, is the index order of all the arrays below.
    const SideStroke* sides[4] = {&c.sides.top, &c.sides.bottom, &c.sides.left, &c.sides.right};
    std::array<uint8_t, 4> style{};
    std::array<float, 4> thickness{};
    std::array<std::optional<std::array<uint8_t, 3>>, 4> color;
    bool any = false, other_thickness = false, other_color = false, any_color = false;
    for (size_t i = 0; i < 4; ++i) {
      const std::optional<ResolvedStroke>& s = sides[i]->stroke;
      if (!s) continue;
      any = true;
      bool dashed = (*s)->dash.is_custom() && (*s)->dash.custom_value().has_value();
      style[i] = dashed ? 2 : 1;
      // Most sides of a table share one stroke: completing it once serves them all.
      if (m_stroke != &**s) {
        FixedStroke f = completed(*s);
        m_stroke = &**s;
        m_stroke_thickness = static_cast<float>(f.thickness.to_pt());
        m_stroke_color = solid_color(f.paint);
      }
      thickness[i] = m_stroke_thickness;
      // An attribute is written only where some stroked side departs from the table's value, or
      // the table has none. A side without a stroke keeps thickness 0 and does not count as a
      // departure.
      other_thickness = other_thickness || !m_t.border_thickness || thickness[i] != *m_t.border_thickness;
      color[i] = m_stroke_color;
      if (!color[i]) continue;
      any_color = true;
      other_color = other_color || !m_t.border_color || *color[i] != *m_t.border_color;
    }
    if (!any) return;
    a.border_style = style;
    if (other_thickness) a.border_thickness = thickness;
    if (!any_color || !other_color) return;
    // Sides without a colour take the first one there is: left, top, right, bottom.
    std::array<uint8_t, 3> fallback{};
    for (size_t i : {2, 0, 3, 1})
      if (color[i]) {
        fallback = *color[i];
        break;
      }
    std::array<std::array<uint8_t, 3>, 4> colors{};
    for (size_t i = 0; i < 4; ++i) colors[i] = color[i].value_or(fallback);
    a.border_color = colors;
  }

  void rows(bool row_groups) {
    uint32_t open = kNone;
    Role opened_by = Role::Data;
    for (size_t y = 0; y < m_rows; ++y) {
      uint32_t parent = m_t.group;
      if (row_groups) {
        Role role = m_row_roles[y];
        if (open == kNone || role != opened_by) {
          // A header row opens THead only as the first group. Roles Header, Data, Data, Header,
          // Data give THead, TBody with two rows, TBody for the later header, and another TBody.
          pw::StructKind kind = role == Role::Footer                 ? pw::StructKind::TFoot
                                : role == Role::Header && open == kNone ? pw::StructKind::THead
                                                                        : pw::StructKind::TBody;
          open = m_groups.push_tag(m_t.group, StandardTag{kind, 1, {}});
          opened_by = role;
        }
        parent = open;
      }
      uint32_t tr = m_groups.push_tag(parent, StandardTag{pw::StructKind::TR, 1, {}});
      for (size_t x = 0; x < m_width; ++x) {
        size_t i = y * m_width + x;
        // A spanning cell is placed once, in the row of its top left position; a row covered
        // entirely from above still gets an empty TR.
        if (m_owner[i] != i) continue;
        TableCellRecord& c = std::get<TableCellRecord>(m_t.entries[i]);
        // Replaces the whole tag in the slot recorded at insertion, now that the header links and
        // border values it is built from are final.
        if (c.slot < m_groups.tags.size()) m_groups.tags[c.slot] = cell_tag(static_cast<uint32_t>(i));
        adopt(tr, c.group);
      }
    }
  }

  Groups& m_groups;
  TableCtx& m_t;
  const CellGrid& m_grid;
  size_t m_width = 0, m_rows = 0;
  // Per position: the entry of the cell covering it, or none.
  std::vector<uint32_t> m_owner;
  std::vector<Role> m_row_roles;
  std::unordered_map<uint32_t, std::string> m_ids;
  // The stroke last completed, its thickness in points and its colour.
  mutable const void* m_stroke = nullptr;
  mutable float m_stroke_thickness = 0;
  mutable std::optional<std::array<uint8_t, 3>> m_stroke_color;
};

}  // namespace

SourceResult<TableCtx> TableCtx::make(uint32_t group, uint32_t number, const Content& table) {
  const CellGrid* grid = grid_of(table);
  if (grid == nullptr) return Err(internal("table to have its resolved cell grid", table.span()));
  TableCtx t;
  t.table = table;
  t.group = group;
  t.number = number;
  size_t cols = content_count(grid->cols.size(), grid->has_gutter);
  size_t rows = content_count(grid->rows.size(), grid->has_gutter);
  t.width = saturate(cols);
  t.entries.resize(cols * rows);
  // Kinds for cells that name none themselves: data, unless a header or footer range below covers
  // the row.
  t.row_kinds.assign(rows, TableCellKind::data());
  for (const Repeatable<Header>& h : grid->headers) {
    size_t end = std::min(content_index(h.inner.end, grid->has_gutter), rows);
    for (size_t y = content_index(h.inner.start, grid->has_gutter); y < end; ++y)
      t.row_kinds[y] = TableCellKind::header(h.inner.level, TableHeaderScope::Column);
  }
  if (grid->footer) {
    size_t end = std::min(content_index(grid->footer->inner.end, grid->has_gutter), rows);
    for (size_t y = content_index(grid->footer->inner.start, grid->has_gutter); y < end; ++y)
      t.row_kinds[y] = TableCellKind::footer();
  }
  return t;
}

SourceResult<void> TableCtx::insert(const Content& cell, uint32_t slot, uint32_t group) {
  if (!cell.is<TableCell>()) return Err(internal("table cell element", cell.span()));
  const TableCell& elem = unpack<TableCell>(cell);
  StyleChain none;
  Smart<uint64_t> sx = elem.x_with(none), sy = elem.y_with(none);
  if (sx.is_auto() || sy.is_auto()) return Err(internal("table cell to have x and y", cell.span()));
  uint32_t x = saturate(sx.custom_value()), y = saturate(sy.custom_value());
  size_t rows = width == 0 ? 0 : entries.size() / width;
  if (y >= row_kinds.size()) return Err(internal("table row within the row kinds", cell.span()));
  if (x >= width || y >= rows) return Err(internal("table cell within the table", cell.span()));
  const CellGrid* grid = grid_of(table);
  if (grid == nullptr) return Err(internal("table to have its resolved cell grid", table.span()));
  // Positions count content tracks only, while the grid's own indices include gutter: (2, 1) is
  // found at (4, 2).
  size_t gx = grid->has_gutter ? size_t{x} * 2 : x, gy = grid->has_gutter ? size_t{y} * 2 : y;
  const Cell* resolved = gx < grid->cols.size() && gy < grid->rows.size() ? grid->cell(gx, gy) : nullptr;
  if (resolved == nullptr) return Err(internal("table cell in the resolved cell grid", cell.span()));
  size_t index = size_t{y} * width + x;
  if (!std::holds_alternative<std::monostate>(entries[index]))
    return Err(internal("table position to be claimed once", cell.span()));
  uint32_t rowspan = saturate(elem.rowspan_with(none).get()), colspan = saturate(elem.colspan_with(none).get());
  // Only the covered range is cut to the table; the record keeps the spans as given.
  size_t y_end = std::min<size_t>(size_t{y} + rowspan, rows), x_end = std::min<size_t>(size_t{x} + colspan, width);
  for (size_t yy = y; yy < y_end; ++yy)
    for (size_t xx = x; xx < x_end; ++xx) {
      auto& e = entries[yy * width + xx];
      if (yy * width + xx != index && !std::holds_alternative<std::monostate>(e))
        return Err(internal("table position to be claimed once", cell.span()));
      e = SpannedEntry{static_cast<uint32_t>(index)};
    }
  TableCellRecord record;
  // A kind set on the cell goes before the one its row implies.
  record.kind = elem.kind ? *elem.kind : row_kinds[y];
  // Both layers of missing stroke become none. Strokes the cell overrides get priority 1, others
  // 0.
  auto side = [](const std::optional<std::optional<ResolvedStroke>>& s, bool own) {
    return SideStroke{s ? *s : std::nullopt, static_cast<uint8_t>(own ? 1 : 0)};
  };
  record.sides = Sides<SideStroke>(side(resolved->stroke.left, resolved->stroke_overridden.left),
                                   side(resolved->stroke.top, resolved->stroke_overridden.top),
                                   side(resolved->stroke.right, resolved->stroke_overridden.right),
                                   side(resolved->stroke.bottom, resolved->stroke_overridden.bottom));
  if (resolved->fill) record.fill = solid_color(*resolved->fill);
  record.slot = slot;
  record.rowspan = rowspan;
  record.colspan = colspan;
  record.x = x;
  record.y = y;
  record.group = group;
  entries[index] = std::move(record);
  return {};
}

pdf_writer::TagNode TableCtx::build_tag() const {
  pdf_writer::TagNode node;
  node.kind = pdf_writer::StructKind::Table;
  if (table.is<TableElem>())
    if (const std::optional<SharedString>& summary = unpack<TableElem>(table).summary)
      node.attrs->summary = std::string(summary->view());
  // All four sides get the one value; cells whose strokes match it write no thickness of their
  // own.
  if (border_thickness) node.attrs->border_thickness = std::array<float, 4>{*border_thickness, *border_thickness,
                                                                            *border_thickness, *border_thickness};
  if (border_color) node.attrs->border_color = std::array<std::array<uint8_t, 3>, 4>{*border_color, *border_color,
                                                                                     *border_color, *border_color};
  return node;
}

SourceResult<void> finish_table(Tagging& state, uint32_t id) {
  if (id >= state.contexts.tables.size()) return Err(internal("table context out of range"));
  TableCtx& table = state.contexts.tables[id];
  const CellGrid* grid = grid_of(table.table);
  if (grid == nullptr) return Err(internal("table to have its resolved cell grid", table.table.span()));
  if (table.group >= state.groups.list.size()) return Err(internal("table group out of range"));
  return TableFinisher(state, table, *grid).run();
}

}  // namespace runel::pdf_export::tags
