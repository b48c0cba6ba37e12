// Placing a grid's or table's children: one resolver over both element families.
#include <limits>
#include <type_traits>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/limits.h"
#include "runel/library/engine/trace.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/text/text.gen.h"
#include "runel/library/layout/cell_grid.h"
#include "runel/library/layout/grid.h"
#include "runel/timing/timing.h"
#include "runel/utils/bitset.h"

namespace runel {

namespace {

struct GridFamily {
  using Elem = GridElem;
  using CellElem = GridCell;
  using HeaderElem = GridHeader;
  using FooterElem = GridFooter;
  using HLineElem = GridHLine;
  using VLineElem = GridVLine;
  static constexpr const char* kTiming = "grid_to_cellgrid";
  static constexpr const char* kName = "grid";
};

struct TableFamily {
  using Elem = TableElem;
  using CellElem = TableCell;
  using HeaderElem = TableHeader;
  using FooterElem = TableFooter;
  using HLineElem = TableHLine;
  using VLineElem = TableVLine;
  static constexpr const char* kTiming = "table_to_cellgrid";
  static constexpr const char* kName = "table";
};

Diagnostics fail(Span span, std::string message, std::optional<std::string_view> hint = std::nullopt) {
  HintedString text = HintedString::new_(SharedString(message));
  if (hint) text = std::move(text).and_hint_str(*hint);
  return text.into_diagnostics(span);
}

Diagnostics too_large(Span span) { return fail(span, "cell position too large"); }

bool add_ok(size_t a, size_t b, size_t& out) { return !__builtin_add_overflow(a, b, &out); }
bool mul_ok(size_t a, size_t b, size_t& out) { return !__builtin_mul_overflow(a, b, &out); }

std::vector<Sizing> tracks_of(const TrackSizings& t) { return std::vector<Sizing>(t.tracks().begin(), t.tracks().end()); }

// Track i of a list repeating its last entry, `missing` when empty.
Sizing nth(const std::vector<Sizing>& list, size_t i, Sizing missing) {
  if (list.empty()) return missing;
  return i < list.size() ? list[i] : list.back();
}

template <class T>
SourceResult<T> resolve_per_cell(const PerCell<T>& setting, Engine& engine, StyleChain styles, size_t x, size_t y) {
  switch (setting.kind()) {
    case PerCell<T>::Kind::Value: return setting.value();
    case PerCell<T>::Kind::Array: {
      const std::vector<T>& items = setting.items();
      if (items.empty()) return T{};
      return items[x % items.size()];
    }
    case PerCell<T>::Kind::Func: break;
  }
  const Func& func = setting.func_value().template as<Func>();
  SharedVec<Arg> items;
  auto number = [](size_t n) { return Value(static_cast<int64_t>(std::min<size_t>(n, INT64_MAX))); };
  items.push(Arg{std::nullopt, Spanned<Value>(number(x), func.span()), func.span()});
  items.push(Arg{std::nullopt, Spanned<Value>(number(y), func.span()), func.span()});
  Context context(std::nullopt, styles);
  Value result = RUNEL_TRY(func.call_impl(engine, context, Args(func.span(), std::move(items))));
  HintedResult<T> cast = FromValue<T>::from_value(std::move(result));
  if (cast.is_err()) return Err(cast.error().into_diagnostics(func.span()));
  return cast.release_value();
}

using CellStrokes = Sides<std::optional<std::optional<ResolvedStroke>>>;

std::optional<std::optional<ResolvedStroke>> resolve_side(const std::optional<std::optional<Stroke>>& side,
                                                          StyleChain styles) {
  if (!side) return std::nullopt;
  if (!*side) return std::optional<ResolvedStroke>();
  return std::optional<ResolvedStroke>(ResolvedStroke::make((**side).resolve(styles)));
}

// Equal neighbouring sides (a single value given for all four) share one resolved record.
CellStrokes resolve_strokes(const Sides<std::optional<std::optional<Stroke>>>& s, StyleChain styles) {
  CellStrokes out;
  out.left = resolve_side(s.left, styles);
  out.top = s.top == s.left ? out.left : resolve_side(s.top, styles);
  out.right = s.right == s.top ? out.top : resolve_side(s.right, styles);
  out.bottom = s.bottom == s.right ? out.right : resolve_side(s.bottom, styles);
  return out;
}

// Unset and none alike become none; the cell side wins over the grid side as strokes fold.
std::optional<std::optional<ResolvedStroke>> share_side(std::optional<std::optional<ResolvedStroke>> cell,
                                                        std::optional<std::optional<ResolvedStroke>> grid) {
  std::optional<std::optional<ResolvedStroke>> folded = fold_side(std::move(cell), std::move(grid));
  return std::optional<ResolvedStroke>(folded ? std::move(*folded) : std::nullopt);
}

// Resolved sides back into the cell's own stroke setting: every side set, unset ones as none.
Sides<std::optional<std::optional<Stroke>>> unresolve_side_strokes(const CellStrokes& strokes) {
  auto side = [](const std::optional<std::optional<ResolvedStroke>>& s) {
    return std::optional<std::optional<Stroke>>(s && *s ? std::optional<Stroke>(unresolve_stroke(***s))
                                                        : std::optional<Stroke>());
  };
  return Sides<std::optional<std::optional<Stroke>>>(side(strokes.left), side(strokes.top), side(strokes.right),
                                                     side(strokes.bottom));
}

// What the settings of the grid give one position, before the cell's own settings apply.
struct GridSettings {
  std::optional<Paint> fill;
  Smart<Alignment> align;
  Sides<std::optional<Rel<Length>>> inset;
  CellStrokes stroke;
  bool breakable = true;
};

// The settings that the last resolved cell of a grid was given, as its fields hold them.
template <class CellElem>
struct LastCellSettings {
  decltype(CellElem::inset) inset;
  decltype(CellElem::align) align;
  decltype(CellElem::fill) fill;
  decltype(CellElem::stroke) stroke;
  decltype(CellElem::breakable) breakable;
};

// Sets `slot` to `value`, sharing the last cell's record where the value is the same: the cells of
// a grid mostly get the very settings of their neighbours, and a record per cell and field would
// make the strokes and insets alone about as large as the rest of a small table.
template <class T>
void set_like_last(FieldSlot<T>& slot, T value, FieldSlot<T>& last) {
  if constexpr (std::is_same_v<FieldSlot<T>, Sparse<T>>) {
    // Read through a constant view: the mutable one would give `last` a record of its own.
    if (last && *std::as_const(last) == value) {
      slot = last;
      return;
    }
    slot = std::move(value);
    last = slot;
  } else {
    slot = std::move(value);
  }
}

template <class CellElem>
Cell resolve_cell(Content content, size_t x, size_t y, GridSettings grid, std::optional<TableCellKind> kind,
                  StyleChain styles, LastCellSettings<CellElem>& last) {
  CellElem& cell = unpack_mut<CellElem>(content);
  NonZero<uint64_t> colspan = cell.colspan_with(styles);
  NonZero<uint64_t> rowspan = cell.rowspan_with(styles);
  Smart<bool> own_breakable = cell.breakable_with(styles);
  bool breakable = own_breakable.is_custom() ? own_breakable.custom_value() : grid.breakable;
  Smart<std::optional<Paint>> own_fill = cell.fill_with(styles);
  std::optional<Paint> fill = own_fill.is_custom() ? own_fill.custom_value() : grid.fill;

  CellStrokes own = resolve_strokes(cell.stroke_with(styles), styles);
  auto holds = [](const std::optional<std::optional<ResolvedStroke>>& s) { return s && *s; };
  Sides<bool> overridden(holds(own.left), holds(own.top), holds(own.right), holds(own.bottom));
  CellStrokes stroke(share_side(std::move(own.left), std::move(grid.stroke.left)),
                     share_side(std::move(own.top), std::move(grid.stroke.top)),
                     share_side(std::move(own.right), std::move(grid.stroke.right)),
                     share_side(std::move(own.bottom), std::move(grid.stroke.bottom)));

  Smart<Alignment> own_align = cell.align_with(styles);
  Smart<Alignment> align = own_align;
  if (grid.align.is_custom()) {
    align = Smart<Alignment>::custom(own_align.is_auto()
                                         ? grid.align.custom_value()
                                         : Alignment::fold(own_align.custom_value(), grid.align.custom_value()));
  }
  Smart<Sides<std::optional<Rel<Length>>>> own_inset = cell.inset_with(styles);
  Sides<std::optional<Rel<Length>>> inset =
      own_inset.is_auto() ? grid.inset : fold_sides(own_inset.custom_value(), grid.inset);

  cell.x = Smart<uint64_t>::custom(x);
  cell.y = Smart<uint64_t>::custom(y);
  set_like_last(cell.fill, Smart<std::optional<Paint>>::custom(fill), last.fill);
  set_like_last(cell.align, align, last.align);
  set_like_last(cell.inset, Smart<Sides<std::optional<Rel<Length>>>>::custom(inset), last.inset);
  set_like_last(cell.stroke, unresolve_side_strokes(stroke), last.stroke);
  set_like_last(cell.breakable, Smart<bool>::custom(breakable), last.breakable);
  if constexpr (std::is_same_v<CellElem, TableCell>) {
    if (!cell.kind) cell.kind = kind;
  } else {
    (void)kind;
  }
  return Cell{std::move(content), std::move(fill), colspan, rowspan, std::move(stroke), overridden, breakable};
}

struct PendingLine {
  Span span;
  Line line;
  bool auto_y = false;
  bool horizontal = true;
};

struct FooterRecord {
  Span span;
  size_t start = 0;
  size_t end = 0;
};

template <class F>
class Resolver {
 public:
  using Elem = typename F::Elem;
  using CellElem = typename F::CellElem;

  Resolver(const Content& elem, Engine& engine, StyleChain styles)
      : m_elem(unpack<Elem>(elem)), m_span(elem.span()), m_engine(engine), m_styles(styles) {}

  SourceResult<CellGrid> run() {
    m_cols = tracks_of(m_elem.columns_with(m_styles));
    m_rows = tracks_of(m_elem.rows_with(m_styles));
    m_col_gutter = tracks_of(m_elem.column_gutter_with(m_styles));
    m_row_gutter = tracks_of(m_elem.row_gutter_with(m_styles));
    m_c = m_cols.empty() ? 1 : m_cols.size();
    m_has_gutter = !m_col_gutter.empty() || !m_row_gutter.empty();
    // The rows given fill up with default cells: that count is known before any cell is made.
    size_t given;
    if (mul_ok(m_c, m_rows.size(), given) && given > limits::MAX_GRID_CELLS) return Err(too_many_cells());
    m_fill = m_elem.fill_with(m_styles);
    m_align = m_elem.align_with(m_styles);
    m_inset = m_elem.inset_with(m_styles);
    m_stroke = m_elem.stroke_with(m_styles);
    // Plain strokes are resolved once; a function's results are resolved per cell.
    if (m_stroke.kind() == StrokePerCell::Kind::Value) {
      m_resolved_strokes.push_back(resolve_strokes(m_stroke.value(), m_styles));
    } else if (m_stroke.kind() == StrokePerCell::Kind::Array) {
      for (const auto& sides : m_stroke.items()) m_resolved_strokes.push_back(resolve_strokes(sides, m_styles));
    }
    m_rtl = TextElem::resolved_dir(m_styles).kind() == Dir::RTL;

    size_t reserve = 0;
    // Items inside headers and footers count too: the list then never moves while it grows.
    size_t n = 0;
    for (const auto& child : m_elem.children) {
      const Content& c = child.content;
      if (c.is<typename F::HeaderElem>()) {
        n += unpack<typename F::HeaderElem>(c).children.size() + 1;
      } else if (c.is<typename F::FooterElem>()) {
        n += unpack<typename F::FooterElem>(c).children.size() + 1;
      } else {
        n += 1;
      }
    }
    if (!add_ok(n, m_c - 1, reserve)) return Err(fail(m_span, "too many cells or lines were given"));
    reserve = reserve / m_c * m_c;
    m_entries.reserve(std::min(reserve, limits::MAX_GRID_CELLS));

    for (const auto& child : m_elem.children) {
      const Content& c = child.content;
      if (c.is<typename F::HeaderElem>() || c.is<typename F::FooterElem>()) {
        RUNEL_TRY(group(c));
      } else {
        Context ctx;
        RUNEL_TRY(item(c, ctx));
      }
    }
    RUNEL_TRY(fill_absent());
    size_t r = m_entries.size() / m_c;
    auto lines = RUNEL_TRY(collect_lines(r));
    std::optional<Repeatable<Footer>> footer = RUNEL_TRY(finalize_headers_and_footers(r));

    return CellGrid::new_internal(Axes(std::move(m_cols), std::move(m_rows)),
                                  Axes(std::move(m_col_gutter), std::move(m_row_gutter)), std::move(lines.second),
                                  std::move(lines.first), std::move(m_headers), std::move(footer),
                                  std::move(m_entries));
  }

 private:
  // The row group being filled, or the grid itself.
  struct Context {
    size_t* auto_index = nullptr;
    size_t start_index = 0;
    size_t first_row = 0;
    bool in_group = false;
    bool is_header = false;
    std::optional<std::pair<size_t, size_t>> range;
    size_t top_lines_start = 0;
    std::optional<size_t> top_lines_end;
    bool move_auto = false;
  };

  // Positions not yet taken hold a placeholder, so the entries become the grid's without a copy.
  static GridEntry placeholder() { return GridEntry(Merged{kAbsent}); }
  bool absent(size_t i) const {
    if (i >= m_entries.size()) return true;
    const Merged* m = std::get_if<Merged>(&m_entries[i]);
    return m && m->parent == kAbsent;
  }

  Diagnostics too_many_cells() const {
    return fail(m_span, fmt::format("{} would have more than {} cells", F::kName, limits::MAX_GRID_CELLS),
                "try fewer columns or rows");
  }

  bool row_empty(size_t row) const {
    size_t start;
    if (!mul_ok(row, m_c, start) || start >= m_entries.size()) return true;
    for (size_t i = start; i < start + m_c; i++) {
      if (!absent(i)) return false;
    }
    return true;
  }

  SourceResult<void> grow_to(size_t last, Span span) {
    if (last < m_entries.size()) return {};
    size_t len;
    if (!add_ok(last, m_c, len)) return Err(too_large(span));
    len = len / m_c * m_c;
    // A huge explicit position or column count is refused, never allocated.
    if (len > limits::MAX_GRID_CELLS) return Err(too_many_cells());
    m_entries.resize(len, placeholder());
    return {};
  }

  SourceResult<void> group(const Content& c) {
    bool is_header = c.is<typename F::HeaderElem>();
    if (!is_header && m_footer) return Err(fail(c.span(), "cannot have more than one footer"));
    size_t row = (m_auto_index + m_c - 1) / m_c;
    while (!row_empty(row)) row++;
    size_t group_auto = row * m_c;
    Context ctx;
    ctx.auto_index = &group_auto;
    ctx.start_index = group_auto;
    ctx.first_row = row;
    ctx.in_group = true;
    ctx.is_header = is_header;
    ctx.top_lines_start = m_lines.size();
    if (is_header) {
      const auto& header = unpack<typename F::HeaderElem>(c);
      m_group_level = header.level_with(m_styles).get();
      for (const auto& it : header.children) RUNEL_TRY(item(it.content, ctx));
    } else {
      const auto& footer = unpack<typename F::FooterElem>(c);
      for (const auto& it : footer.children) RUNEL_TRY(item(it.content, ctx));
    }
    if (!ctx.range) {
      RUNEL_TRY(grow_to(row * m_c, c.span()));
      CellElem blank;
      blank.body = Content::empty();
      TableCellKind kind = is_header ? TableCellKind::header(1, TableHeaderScope::Column) : TableCellKind::footer();
      m_entries[row * m_c] = GridEntry(RUNEL_TRY(resolve_at(pack(std::move(blank)), 0, row, 1, kind)));
      ctx.range = std::pair(row, row + 1);
      ctx.move_auto = true;
    }
    size_t top_end = ctx.top_lines_end.value_or(m_lines.size());
    for (size_t i = ctx.top_lines_start; i < top_end; i++) {
      if (m_lines[i].horizontal && m_lines[i].auto_y) m_lines[i].line.index = ctx.range->first;
    }
    if (ctx.move_auto) m_auto_index = ctx.range->second * m_c;
    if (is_header) {
      bool repeat = unpack<typename F::HeaderElem>(c).repeat_with(m_styles);
      m_headers.push_back(Repeatable<Header>{Header{ctx.range->first, ctx.range->second, m_group_level, false}, repeat});
      for (size_t r = ctx.range->first; r < ctx.range->second; r++) m_header_rows.insert(r);
    } else {
      m_footer_repeat = unpack<typename F::FooterElem>(c).repeat_with(m_styles);
      m_footer = FooterRecord{c.span(), ctx.range->first, ctx.range->second};
    }
    return {};
  }

  SourceResult<void> item(const Content& c, Context& ctx) {
    size_t* auto_index = ctx.auto_index ? ctx.auto_index : &m_auto_index;
    if (c.is<typename F::HLineElem>()) return hline(unpack<typename F::HLineElem>(c), c.span(), *auto_index);
    if (c.is<typename F::VLineElem>()) {
      return vline(unpack<typename F::VLineElem>(c), c.span(), *auto_index, ctx.start_index);
    }
    if (!ctx.in_group) m_at_least_one_cell = true;
    return place(c, ctx, *auto_index);
  }

  SourceResult<void> hline(const typename F::HLineElem& l, Span span, size_t& auto_index) {
    Smart<uint64_t> y = l.y_with(m_styles);
    size_t index;
    if (y.is_custom()) {
      index = y.custom_value();
    } else {
      size_t i = auto_index;
      if (i % m_c == 0) {
        while (i + m_c <= m_entries.size() && all_merged(i)) {
          auto_index = i + m_c;
          i = auto_index;
        }
      }
      index = i == 0 ? 0 : (i - 1) / m_c + 1;
    }
    Line line = RUNEL_TRY(make_line(l, span, index));
    line.position = l.position_with(m_styles) == OuterVAlignment::Bottom ? LineSide::After : LineSide::Before;
    m_lines.push_back(PendingLine{span, std::move(line), y.is_auto(), true});
    return {};
  }

  SourceResult<void> vline(const typename F::VLineElem& l, Span span, size_t auto_index, size_t start_index) {
    Smart<uint64_t> x = l.x_with(m_styles);
    size_t index = x.is_custom() ? x.custom_value() : auto_index > start_index ? (auto_index - 1) % m_c + 1 : 0;
    Line line = RUNEL_TRY(make_line(l, span, index));
    OuterHAlignment pos = l.position_with(m_styles);
    bool after = pos == OuterHAlignment::Right || (pos == OuterHAlignment::Start && m_rtl) ||
                 (pos == OuterHAlignment::End && !m_rtl);
    line.position = after ? LineSide::After : LineSide::Before;
    m_lines.push_back(PendingLine{span, std::move(line), false, false});
    return {};
  }

  template <class L>
  SourceResult<Line> make_line(const L& l, Span span, size_t index) {
    Line line;
    line.index = index;
    line.start = l.start_with(m_styles);
    line.end = l.end_with(m_styles);
    if (line.end && line.end->get() < line.start) return Err(fail(span, "line cannot end before it starts"));
    if (std::optional<Stroke> stroke = l.stroke_with(m_styles)) {
      line.stroke = ResolvedStroke::make(stroke->resolve(m_styles));
    }
    return line;
  }

  bool all_merged(size_t start) const {
    for (size_t i = start; i < start + m_c; i++) {
      if (absent(i) || !std::holds_alternative<Merged>(m_entries[i])) return false;
    }
    return true;
  }

  bool in_footer(size_t row) const { return m_footer && row >= m_footer->start && row < m_footer->end; }

  SourceResult<void> check_group_conflict(size_t y, size_t rowspan, Span span) const {
    if (!m_headers.empty()) {
      for (size_t r = y; r < y + rowspan; r++) {
        if (m_header_rows.contains(r)) {
          return Err(fail(span, "cell would conflict with header also spanning row " + std::to_string(r),
                          "try moving the cell or the header"));
        }
      }
    }
    if (m_footer && y < m_footer->end && y + rowspan > m_footer->start) {
      return Err(fail(span, "cell would conflict with footer also spanning row " + std::to_string(std::max(y, m_footer->start)),
                      "try reducing the cell's rowspan or moving the footer"));
    }
    return {};
  }

  SourceResult<size_t> position(Smart<uint64_t> x, Smart<uint64_t> y, size_t colspan, size_t rowspan, Context& ctx,
                                size_t& auto_index, Span span) {
    if (x.is_auto() && y.is_auto()) {
      size_t i = auto_index;
      while (true) {
        while (!absent(i)) i++;
        size_t row = i / m_c;
        if (m_header_rows.contains(row)) {
          i = (row + 1) * m_c;
        } else if (in_footer(row)) {
          i = m_footer->end * m_c;
        } else {
          break;
        }
      }
      auto_index = i + (colspan == m_c ? colspan * rowspan : colspan);
      return i;
    }
    if (x.is_custom() && x.custom_value() >= m_c) {
      return Err(fail(span, "cell could not be placed at invalid column " + std::to_string(x.custom_value())));
    }
    if (x.is_custom() && y.is_auto()) {
      size_t col = x.custom_value();
      size_t i;
      if (!mul_ok(ctx.first_row, m_c, i) || !add_ok(i, col, i)) return Err(too_large(span));
      while (true) {
        size_t row = i / m_c;
        if (!absent(i) || m_header_rows.contains(row)) {
          if (!add_ok(i, m_c, i)) return Err(too_large(span));
        } else if (in_footer(row)) {
          i = m_footer->end * m_c + col;
        } else {
          return i;
        }
      }
    }
    size_t row = y.custom_value();
    if (!ctx.in_group) RUNEL_TRY(check_group_conflict(row, rowspan, span));
    size_t start;
    if (!mul_ok(row, m_c, start)) return Err(too_large(span));
    if (x.is_custom()) {
      size_t i;
      if (!add_ok(start, x.custom_value(), i)) return Err(too_large(span));
      return i;
    }
    size_t end;
    if (!add_ok(start, m_c, end)) return Err(too_large(span));
    for (size_t i = start; i < end; i++) {
      if (absent(i)) return i;
    }
    return Err(fail(span, "cell could not be placed in row " + std::to_string(row) + " because it was full",
                    "try specifying your cells in a different order"));
  }

  SourceResult<void> place(const Content& content, Context& ctx, size_t& auto_index) {
    const CellElem& cell = unpack<CellElem>(content);
    Span span = content.span();
    size_t colspan = cell.colspan_with(m_styles).get();
    size_t rowspan = cell.rowspan_with(m_styles).get();
    Smart<uint64_t> x = cell.x_with(m_styles);
    Smart<uint64_t> y = cell.y_with(m_styles);
    size_t index = RUNEL_TRY(position(x, y, colspan, rowspan, ctx, auto_index, span));
    size_t col = index % m_c, row = index / m_c;
    if (colspan > m_c - col) {
      return Err(fail(span, "cell's colspan would cause it to exceed the available column(s)",
                      "try placing the cell in another position or reducing its colspan"));
    }
    size_t last;
    if (!mul_ok(m_c, rowspan - 1, last) || !add_ok(last, index, last) || !add_ok(last, colspan - 1, last)) {
      return Err(fail(span, "cell would span an exceedingly large position",
                      "try reducing the cell's rowspan or colspan"));
    }
    if (ctx.in_group) {
      RUNEL_TRY(expand_group(ctx, row, rowspan, span));
      if (!ctx.top_lines_end && *ctx.auto_index > ctx.start_index) ctx.top_lines_end = m_lines.size();
      if (x.is_auto() && y.is_auto()) ctx.move_auto = true;
    }
    TableCellKind kind = !ctx.in_group   ? TableCellKind::data()
                         : ctx.is_header ? TableCellKind::header(m_group_level, TableHeaderScope::Column)
                                         : TableCellKind::footer();
    Cell resolved = RUNEL_TRY(resolve_at(content, col, row, rowspan, kind));
    RUNEL_TRY(grow_to(last, span));
    if (!absent(index)) {
      return Err(fail(span, "attempted to place a second cell at column " + std::to_string(col) + ", row " +
                                std::to_string(row),
                      "try specifying your cells in a different order"));
    }
    m_entries[index] = GridEntry(std::move(resolved));
    for (size_t dy = 0; dy < rowspan; dy++) {
      for (size_t dx = 0; dx < colspan; dx++) {
        if (dx == 0 && dy == 0) continue;
        size_t i = index + dy * m_c + dx;
        if (!absent(i)) {
          return Err(fail(span, "cell would span a previously placed cell at column " + std::to_string(col + dx) +
                                    ", row " + std::to_string(row + dy),
                          "try specifying your cells in a different order or reducing the cell's rowspan or colspan"));
        }
        m_entries[i] = GridEntry(Merged{index});
      }
    }
    return {};
  }

  SourceResult<void> expand_group(Context& ctx, size_t y, size_t rowspan, Span span) {
    size_t new_start = ctx.range ? std::min(ctx.range->first, y) : y;
    size_t new_end = ctx.range ? std::max(ctx.range->second, y + rowspan) : y + rowspan;
    const char* kind = ctx.is_header ? "header" : "footer";
    auto conflict = [&](size_t row) {
      return fail(span, std::string("cell would cause ") + kind + " to expand to non-empty row " + std::to_string(row),
                  "try moving its cells to available rows");
    };
    if (new_start < ctx.first_row) return Err(conflict(ctx.first_row - 1));
    auto check = [&](size_t from, size_t to) -> SourceResult<void> {
      for (size_t r = from; r < to; r++) {
        if (r * m_c >= m_entries.size()) break;
        if (!row_empty(r)) return Err(conflict(r));
      }
      return {};
    };
    if (ctx.range) {
      RUNEL_TRY(check(new_start, ctx.range->first));
      RUNEL_TRY(check(ctx.range->second, new_end));
    } else {
      RUNEL_TRY(check(new_start, new_end));
    }
    ctx.range = std::pair(new_start, new_end);
    return {};
  }

  SourceResult<Cell> resolve_at(Content content, size_t x, size_t y, size_t rowspan,
                                std::optional<TableCellKind> kind) {
    GridSettings settings;
    bool breakable = false;
    for (size_t i = 0; i < rowspan && !breakable; i++) breakable = nth(m_rows, y + i, Sizing::auto_()).is_auto();
    for (size_t i = 0; i + 1 < rowspan && !breakable; i++) {
      breakable = nth(m_row_gutter, y + i, Sizing(Rel<Length>())).is_auto();
    }
    settings.breakable = breakable;
    settings.fill = RUNEL_TRY(resolve_per_cell(m_fill, m_engine, m_styles, x, y));
    settings.align = RUNEL_TRY(resolve_per_cell(m_align, m_engine, m_styles, x, y));
    settings.inset = RUNEL_TRY(resolve_per_cell(m_inset, m_engine, m_styles, x, y));
    switch (m_stroke.kind()) {
      case StrokePerCell::Kind::Value: settings.stroke = m_resolved_strokes[0]; break;
      case StrokePerCell::Kind::Array:
        if (!m_resolved_strokes.empty()) settings.stroke = m_resolved_strokes[x % m_resolved_strokes.size()];
        break;
      case StrokePerCell::Kind::Func:
        settings.stroke = resolve_strokes(RUNEL_TRY(resolve_per_cell(m_stroke, m_engine, m_styles, x, y)), m_styles);
        break;
    }
    return resolve_cell<CellElem>(std::move(content), x, y, std::move(settings), kind, m_styles, m_last_cell);
  }

  SourceResult<void> fill_absent() {
    size_t expected;
    if (!mul_ok(m_c, m_rows.size(), expected)) return Err(fail(m_span, "too many rows were specified"));
    if (m_entries.size() < expected) m_entries.resize(expected, placeholder());
    for (size_t i = 0; i < m_entries.size(); i++) {
      if (!absent(i)) continue;
      CellElem blank;
      blank.body = Content::empty();
      m_entries[i] = GridEntry(RUNEL_TRY(resolve_at(pack(std::move(blank)), i % m_c, i / m_c, 1, std::nullopt)));
    }
    return {};
  }

  SourceResult<std::pair<std::vector<std::vector<Line>>, std::vector<std::vector<Line>>>> collect_lines(size_t r) {
    std::vector<std::vector<Line>> hlines, vlines;
    for (bool horizontal : {true, false}) {
      size_t limit = horizontal ? r : m_c;
      std::vector<std::vector<Line>>& out = horizontal ? hlines : vlines;
      for (PendingLine& p : m_lines) {
        if (p.horizontal != horizontal) continue;
        Line& line = p.line;
        if (line.index > limit) {
          return Err(fail(p.span, std::string(horizontal ? "cannot place horizontal line at invalid row "
                                                         : "cannot place vertical line at invalid column ") +
                                      std::to_string(line.index)));
        }
        if (line.position == LineSide::After) {
          if (line.index == limit) {
            if (horizontal) {
              return Err(fail(p.span,
                              "cannot place horizontal line at the 'bottom' position of the bottom border (y = " +
                                  std::to_string(line.index) + ")",
                              "set the line's position to 'top' or place it at a smaller 'y' index"));
            }
            return Err(fail(p.span,
                            "cannot place vertical line at the 'end' position of the end border (x = " +
                                std::to_string(line.index) + ")",
                            "set the line's position to 'start' or place it at a smaller 'x' index"));
          }
          line.index += 1;
          if (!(m_has_gutter && line.index != limit)) line.position = LineSide::Before;
        }
        if (out.size() <= line.index) out.resize(line.index + 1);
        out[line.index].push_back(std::move(line));
      }
    }
    return std::pair(std::move(hlines), std::move(vlines));
  }

  SourceResult<std::optional<Repeatable<Footer>>> finalize_headers_and_footers(size_t r) {
    std::stable_sort(m_headers.begin(), m_headers.end(),
                     [](const auto& a, const auto& b) { return a.inner.start < b.inner.start; });
    size_t next_start = m_footer ? m_footer->start : r;
    uint32_t next_level = 0;
    for (size_t i = m_headers.size(); i-- > 0;) {
      Header& h = m_headers[i].inner;
      if (h.end == next_start && h.level >= next_level) {
        h.short_lived = true;
      } else {
        next_level = h.level;
      }
      next_start = h.start;
    }
    size_t max_end = r == 0 ? 0 : 2 * r - 1;
    if (m_has_gutter) {
      for (auto& h : m_headers) {
        h.inner.start *= 2;
        h.inner.end = std::min(h.inner.end * 2, max_end);
      }
    }
    if (!m_footer) return std::optional<Repeatable<Footer>>();
    if (m_footer->end != r) return Err(fail(m_footer->span, "footer must end at the last row"));
    Footer footer{m_footer->start, m_footer->end, 1};
    if (m_has_gutter) {
      size_t start = footer.start * 2;
      bool header_above = !m_headers.empty() && m_headers.back().inner.end == start;
      footer.start = header_above || start == 0 ? start : start - 1;
      footer.end = footer.end == 0 ? 0 : footer.end * 2 - 1;
    }
    return std::optional(Repeatable<Footer>{footer, m_footer_repeat && m_at_least_one_cell});
  }

  static constexpr size_t kAbsent = std::numeric_limits<size_t>::max();

  const Elem& m_elem;
  Span m_span;
  Engine& m_engine;
  StyleChain m_styles;
  std::vector<Sizing> m_cols, m_rows, m_col_gutter, m_row_gutter;
  size_t m_c = 1;
  bool m_has_gutter = false;
  bool m_rtl = false;
  FillPerCell m_fill = FillPerCell(std::nullopt);
  AlignPerCell m_align = AlignPerCell(Smart<Alignment>());
  InsetPerCell m_inset = InsetPerCell(Sides<std::optional<Rel<Length>>>());
  StrokePerCell m_stroke = StrokePerCell(Sides<std::optional<std::optional<Stroke>>>());
  std::vector<CellStrokes> m_resolved_strokes;
  LastCellSettings<CellElem> m_last_cell;
  std::vector<GridEntry> m_entries;
  size_t m_auto_index = 0;
  SmallBitSet m_header_rows;
  std::vector<PendingLine> m_lines;
  std::vector<Repeatable<Header>> m_headers;
  std::optional<FooterRecord> m_footer;
  bool m_footer_repeat = true;
  bool m_at_least_one_cell = false;
  uint32_t m_group_level = 1;
};

}  // namespace

SourceResult<CellGrid> grid_to_cellgrid(const Content& grid, Engine& engine, StyleChain styles) {
  TimingScope timing(GridFamily::kTiming, grid.span().raw());
  return add_trace(Resolver<GridFamily>(grid, engine, styles).run(), engine.world,
                   TracePoint{TracePoint::Kind::Call, SharedString("grid")}, grid.span());
}

SourceResult<CellGrid> table_to_cellgrid(const Content& table, Engine& engine, StyleChain styles) {
  TimingScope timing(TableFamily::kTiming, table.span().raw());
  return add_trace(Resolver<TableFamily>(table, engine, styles).run(), engine.world,
                   TracePoint{TracePoint::Kind::Call, SharedString("table")}, table.span());
}

}  // namespace runel
