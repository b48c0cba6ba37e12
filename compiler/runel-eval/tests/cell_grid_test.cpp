// Grid and table options, children and the resolved cell grid, from source text.
#include "runel/library/layout/cell_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "eval_fixture.h"
#include "runel/library/foundations/block.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/plain_text.h"
#include "runel/library/gen/layout/grid.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/gen/pdf/accessibility.gen.h"
#include "runel/library/layout/sides_value.h"

namespace runel {
namespace cell_grid_test {

using test_support::check_reprs;
using test_support::CodeRun;

// The grid or table that `code` builds, resolved; or the first error as "error: message | hint".
struct Resolved {
  // Filled only when both evaluation and resolution succeed; otherwise the two strings below
  // describe the first error.
  std::optional<CellGrid> grid;
  std::string error;
  std::string error_text;  // the source the error points at
};

// Runs the code, then resolves the content it yields with the same engine, so that functions given
// as settings can still be called. The code must produce a grid or a table if it succeeds.
Resolved resolve(std::string_view code) {
  CodeRun run("cell_grid_test.typ", code);
  SourceResult<Value> value = run.eval();
  Resolved out;
  Diagnostics errors;
  if (value.is_ok()) {
    Content content = value.value().as<Content>();
    Engine& engine = run.vm().engine;
    // Content that is not a table is taken to be a grid, without a further check.
    SourceResult<CellGrid> grid = content.is<TableElem>() ? table_to_cellgrid(content, engine, StyleChain())
                                                          : grid_to_cellgrid(content, engine, StyleChain());
    if (grid.is_ok()) {
      out.grid = grid.release_value();
      return out;
    }
    // Errors from resolving and from evaluating meet in one variable, so both are formatted the
    // same way below.
    errors = grid.error();
  } else {
    errors = value.error();
  }
  const CompilerDiagnostic& diag = errors[0];
  out.error = "error: " + diag.message.str();
  // Hints follow the message in order, each after a bar, so a case can check message and hints
  // with one string.
  for (const Hint& hint : diag.hints) out.error += " | " + hint.text.str();
  // The text is copied out now because the run that holds the source ends with this function.
  out.error_text = run.text_at(diag);
  return out;
}

// Looks up a cell by track position, counting gutter tracks: with gutter, the second column is x =
// 2. The position must hold a cell of its own, and the reference stays valid only as long as the
// grid does.
const Cell& cell_at(const CellGrid& grid, size_t x, size_t y) {
  const Cell* cell = grid.cell(x, y);
  EXPECT_NE(cell, nullptr) << x << ", " << y;
  return *cell;
}

// E must be the element the grid was built from: TableCell for a table, GridCell for a grid.
template <class E>
std::string body_of(const Cell& cell) {
  return plain_text(unpack<E>(cell.body).body).str();
}

// Pairs an expression with the repr of its value or with its error. A plain number of columns
// becomes that many auto tracks, a single length becomes an array of one, and column-gutter wins
// over gutter while row-gutter still takes the general value.
TEST(GridOptions, CastsTracksSettingsAndChildren) {
  check_reprs("cell_grid_casts.typ",
              {
                  {"grid(columns: 3).columns", "(auto, auto, auto)"},
                  {"grid(columns: (1fr, auto, 20%)).columns", "(1fr, auto, 20% + 0pt)"},
                  {"grid(columns: 2pt).columns", "(0% + 2pt,)"},
                  {"grid(columns: 0)", "error: number must be positive"},
                  {"grid(columns: (1fr, \"a\"))", "error: expected auto, relative length, or fraction, found string"},
                  {"grid(columns: 100000000000)", "error: too many tracks (at most 1048576)"},
                  {"table(gutter: 2pt, column-gutter: 5pt).column-gutter", "(0% + 5pt,)"},
                  {"table(gutter: 2pt, column-gutter: 5pt).row-gutter", "(0% + 2pt,)"},
                  {"grid(fill: (red, blue)).fill", "(rgb(\"#ff4136\"), rgb(\"#0074d9\"))"},
                  {"grid(fill: none).fill", "none"},
                  {"grid(fill: \"a\")", "error: expected color, gradient, tiling, none, array, or function, found string"},
                  {"table(columns: 3, [a], [b], [c], [d]).children.len()", "4"},
                  {"table([a]).children.first().func() == table.cell", "true"},
                  {"table(grid.cell[a])", "error: cannot use `grid.cell` as a table cell"},
                  {"grid(table.cell[a])", "error: cannot use `table.cell` as a grid cell"},
                  {"grid(table.header[a])", "error: cannot use `table.header` as a grid header"},
                  {"table(grid.hline())", "error: cannot use `grid.hline` as a table line"},
                  {"grid(grid.header(grid.header[a]))",
                   "error: cannot place a grid header within another header or footer"},
                  {"table(table.footer(table.header[a]))",
                   "error: cannot place a table header within another header or footer"},
              });
}

TEST(GridOptions, ChildErrorsPointAtTheChildWithTheirHint) {
  // The first child is valid, so the error has to single out the second one and not the whole
  // table.
  Resolved r = resolve("table([x], grid.cell[a])");
  EXPECT_EQ(r.error, "error: cannot use `grid.cell` as a table cell | use `table.cell` instead");
  EXPECT_EQ(r.error_text, "grid.cell[a]");
}

TEST(CellGrid, PlacesAutomaticCellsRowByRow) {
  // Row 0 takes a, b and c, which leaves d at column 0 of row 1.
  Resolved r = resolve("table(columns: 3, [a], [b], [c], [d])");
  ASSERT_TRUE(r.grid) << r.error;
  EXPECT_EQ(body_of<TableCell>(cell_at(*r.grid, 0, 1)), "d");
  // The two positions nobody claimed hold default cells placed where they are.
  const Cell& blank = cell_at(*r.grid, 2, 1);
  EXPECT_EQ(unpack<TableCell>(blank.body).x, Smart<uint64_t>::custom(2));
  // Three columns by two rows make six entries, the two blanks included; without gutter no further
  // tracks are added.
  EXPECT_EQ(r.grid->entries.size(), 6u);
}

TEST(CellGrid, TableCellsTakeTheirRoleFromWhereTheySit) {
  CodeRun run("cell_grid_kind.typ", "table([a]).children.first()");
  SourceResult<Value> child = run.eval();
  ASSERT_TRUE(child.is_ok());
  const TableCell& plain = unpack<TableCell>(child.value().as<Content>());
  // Before resolution the cell does not know where it sits, so both fields are unset and not
  // merely data.
  EXPECT_EQ(plain.kind, std::nullopt);
  EXPECT_EQ(plain.is_repeated, std::nullopt);

  // Each part takes one row: the header row 0, the plain cell row 1 and the footer row 2. The
  // level given to the header must reach its cell.
  Resolved r = resolve("table(table.header(level: 2)[h], [a], table.footer[f])");
  ASSERT_TRUE(r.grid) << r.error;
  auto kind = [&](size_t y) { return unpack<TableCell>(cell_at(*r.grid, 0, y).body).kind; };
  EXPECT_EQ(kind(0), TableCellKind::header(2, TableHeaderScope::Column));
  EXPECT_EQ(kind(1), TableCellKind::data());
  EXPECT_EQ(kind(2), TableCellKind::footer());
}

// The accessibility functions, bound under plain names (their module is not built here).
SourceResult<Value> marked(std::string_view code) {
  CodeRun run("cell_grid_access.typ", code);
  run.define("header-cell", Value(Func::native(kHeaderCell)));
  run.define("data-cell", Value(Func::native(kDataCell)));
  run.define("table-summary", Value(Func::native(kTableSummary)));
  return run.eval();
}

TEST(CellGrid, AccessibilityFunctionsMarkCellsAndTables) {
  // A failed evaluation is reported and gives nullopt, so the comparison fails too and no missing
  // value is unpacked.
  auto kind = [](std::string_view code) -> std::optional<TableCellKind> {
    SourceResult<Value> v = marked(code);
    EXPECT_TRUE(v.is_ok()) << code;
    if (!v.is_ok()) return std::nullopt;
    return unpack<TableCell>(v.value().as<Content>()).kind;
  };
  // Plain content is wrapped in a cell, with level 1 and column scope as the defaults.
  EXPECT_EQ(kind("header-cell[a]"), TableCellKind::header(1, TableHeaderScope::Column));
  EXPECT_EQ(kind("header-cell(level: 2, scope: \"row\", table.cell(x: 1)[a])"),
            TableCellKind::header(2, TableHeaderScope::Row));
  EXPECT_EQ(kind("data-cell[a]"), TableCellKind::data());
  // An existing table.cell is marked in place: the x it was given survives, and the fields it left
  // out remain unset, so they can still take the table's settings.
  SourceResult<Value> unpacked = marked("header-cell(table.cell(x: 1)[a])");
  ASSERT_TRUE(unpacked.is_ok());
  const TableCell& cell = unpack<TableCell>(unpacked.value().as<Content>());
  EXPECT_TRUE(cell.x.has_value());
  EXPECT_FALSE(cell.y || cell.fill || cell.stroke || cell.inset);

  SourceResult<Value> scope = marked("header-cell(scope: \"x\")[a]");
  ASSERT_TRUE(scope.is_err());
  EXPECT_EQ(scope.error()[0].message.str(), "expected \"both\", \"column\", or \"row\"");
  // The summary is stored on the table itself, which is why other content is refused below.
  SourceResult<Value> summary = marked("table-summary(summary: \"s\", table[a])");
  ASSERT_TRUE(summary.is_ok());
  EXPECT_EQ(unpack<TableElem>(summary.value().as<Content>()).summary, std::optional<SharedString>("s"));
  SourceResult<Value> not_table = marked("table-summary[a]");
  ASSERT_TRUE(not_table.is_err());
  EXPECT_EQ(not_table.error()[0].message.str(), "expected table");
}

TEST(CellGrid, TracksRepeatTheLastSizingWithGutterBetween) {
  // The six strings "0" to "5" fill two columns and so make three rows, though no row sizes are
  // given.
  Resolved r = resolve("grid(columns: (1fr, 2fr), column-gutter: 5pt, ..range(6).map(str))");
  ASSERT_TRUE(r.grid) << r.error;
  std::string cols, rows;
  for (const Sizing& s : r.grid->cols) cols += s.debug() + " ";
  for (const Sizing& s : r.grid->rows) rows += s.debug() + " ";
  EXPECT_EQ(cols, "Fr(Fr(1.0)) Rel(5.0pt) Fr(Fr(2.0)) ");
  // Setting only the column gutter still inserts row gutter tracks, of zero size, so that content
  // sits at even positions on both axes: three rows and two gutters give five tracks.
  EXPECT_EQ(rows, "Auto Rel(0.0pt) Auto Rel(0.0pt) Auto ");
  EXPECT_TRUE(r.grid->has_gutter);
  // Gutter positions have no entry; a merged gutter position reports its cell.
  EXPECT_EQ(r.grid->entry(1, 0), nullptr);
  // Position 2 is the second content column, past the gutter at 1, so it holds the second child,
  // "1".
  EXPECT_EQ(body_of<GridCell>(cell_at(*r.grid, 2, 0)), "1");

  // The two columns and their gutter give x positions 0 to 2. The first cell covers 0 to 2 on both
  // axes, including the gutter it crosses, and b and c land in row track 4.
  Resolved span = resolve("grid(columns: 2, gutter: 1pt, grid.cell(colspan: 2, rowspan: 2)[a], [b], [c])");
  ASSERT_TRUE(span.grid) << span.error;
  // Position (1, 1) is gutter on both axes but lies inside the merged cell, so it reports that
  // cell's origin.
  EXPECT_EQ(span.grid->effective_parent_cell_position(1, 1), std::optional(Axes<size_t>(0, 0)));
  EXPECT_EQ(span.grid->parent_cell_position(2, 2), std::optional(Axes<size_t>(0, 0)));
  // Position (1, 4) is the gutter between b and c, which no cell spans.
  EXPECT_EQ(span.grid->effective_parent_cell_position(1, 4), std::nullopt);
}

TEST(CellGrid, CellSettingsFoldOntoTheGrids) {
  // An explicit none on the cell removes the table's fill instead of falling back to it. No
  // columns are given, so there is one column and b sits at (0, 1).
  Resolved fill = resolve("table(fill: blue, table.cell(fill: none)[a], [b])");
  ASSERT_TRUE(fill.grid) << fill.error;
  EXPECT_EQ(cell_at(*fill.grid, 0, 0).fill, std::nullopt);
  EXPECT_TRUE(cell_at(*fill.grid, 0, 1).fill.has_value());

  // The cell names only a paint for its top side; the 2pt thickness comes from the table's stroke.
  Resolved red = resolve("table(stroke: 2pt + black, table.cell(stroke: (top: red))[a])");
  ASSERT_TRUE(red.grid) << red.error;
  const Cell& top = cell_at(*red.grid, 0, 0);
  // The outer optional tells whether the side was set at all, the inner one whether it has a
  // stroke or none.
  ASSERT_TRUE(top.stroke.top && *top.stroke.top);
  EXPECT_EQ((**top.stroke.top)->debug(), "Stroke { paint: rgb(\"#ff4136\"), thickness: 2.0pt, cap: Auto, join: Auto, dash: Auto, miter_limit: Auto }");
  EXPECT_TRUE(top.stroke_overridden.top);
  // Only the side written on the cell counts as overridden; the left one comes from the table.
  EXPECT_FALSE(top.stroke_overridden.left);

  Resolved none = resolve("table(stroke: 1pt, table.cell(stroke: (top: none))[a])");
  ASSERT_TRUE(none.grid) << none.error;
  const Cell& bare = cell_at(*none.grid, 0, 0);
  // Here the side is set, but to none: the outer optional holds a value and the inner one is
  // empty. Such a side is not flagged as overridden.
  ASSERT_TRUE(bare.stroke.top);
  EXPECT_FALSE(bare.stroke.top->has_value());
  EXPECT_FALSE(bare.stroke_overridden.top);

  // The two alignments are on different axes, so they combine: center from the grid and top from
  // the cell.
  Resolved align = resolve("grid(align: center, grid.cell(align: top)[a])");
  ASSERT_TRUE(align.grid) << align.error;
  EXPECT_EQ(debug_of(unpack<GridCell>(cell_at(*align.grid, 0, 0).body).align), "Some(Custom(Both(Center, Top)))");

  // The last size repeats for further rows, so row 5 is 2pt high. A cell in an auto row may break,
  // while one in a row of fixed height may not.
  Resolved rows = resolve("grid(rows: (auto, 2pt), ..range(6).map(str))");
  ASSERT_TRUE(rows.grid) << rows.error;
  EXPECT_TRUE(cell_at(*rows.grid, 0, 0).breakable);
  EXPECT_FALSE(cell_at(*rows.grid, 0, 5).breakable);

  // The array cycles over the columns: red, blue, then red again for column 2.
  Resolved per_column = resolve("table(columns: 3, fill: (red, blue), [a], [b], [c])");
  ASSERT_TRUE(per_column.grid) << per_column.error;
  EXPECT_EQ(cell_at(*per_column.grid, 0, 0).fill, cell_at(*per_column.grid, 2, 0).fill);
  EXPECT_NE(cell_at(*per_column.grid, 0, 0).fill, cell_at(*per_column.grid, 1, 0).fill);
}

// What a show rule on the cell reads as its stroke after resolution.
std::string written_stroke(std::string_view code) {
  // Only the cell at (0, 0) is read. The grid is kept in a local because the cell looked at below
  // belongs to it.
  Resolved resolved = resolve(code);
  EXPECT_TRUE(resolved.grid) << resolved.error;
  if (!resolved.grid) return "";
  const TableCell& cell = unpack<TableCell>(cell_at(*resolved.grid, 0, 0).body);
  // A stroke that was never written back shows as "unset", which keeps it apart from the "none" of
  // a stroke that was switched off.
  if (!cell.stroke) return "unset";
  return IntoValue<Sides<std::optional<std::optional<Stroke>>>>::into_value(*cell.stroke).repr().str();
}

TEST(CellGrid, ResolvedStrokeIsWrittenBackIntoTheCell) {
  // Lengths at the text size (11pt), dash entries and phase included; every side set.
  EXPECT_EQ(written_stroke("table(stroke: (thickness: 1em, dash: (array: (2em, \"dot\"), phase: 1em)), [a])"),
            "(thickness: 11pt, dash: (array: (22pt, \"dot\"), phase: 11pt))");
  // The sides differ, so each is printed: the top keeps the 2pt thickness with its new paint, the
  // left is off, and the other two have the table's black, printed as luma(0%).
  EXPECT_EQ(written_stroke("table(stroke: 2pt + black, table.cell(stroke: (top: red, left: none))[a])"),
            "(\n  left: none,\n  top: 2pt + rgb(\"#ff4136\"),\n  right: 2pt + luma(0%),\n  bottom: 2pt + luma(0%),\n)");
  EXPECT_EQ(written_stroke("table(stroke: none, [a])"), "none");
}

// Cells given the same settings as the cell before them share its records; a cell given other
// settings keeps its own, and what the one after it shares is then that cell's.
TEST(CellGrid, CellsWithTheSameSettingsShareTheirRecords) {
  // With two columns, a and b fill row 0, c and d row 1, and e starts row 2.
  Resolved resolved = resolve("table(columns: 2, [a], [b], table.cell(inset: 1pt, fill: red)[c], [d], [e])");
  ASSERT_TRUE(resolved.grid) << resolved.error;
  auto cell = [&](size_t x, size_t y) -> const TableCell& {
    return unpack<TableCell>(cell_at(*resolved.grid, x, y).body);
  };
  // Compares the addresses of the records, not their contents, so two equal but separate records
  // count as different. Two unset fields do not count as shared either.
  auto same = [](const auto& a, const auto& b) { return a && b && &*a == &*b; };
  EXPECT_TRUE(same(cell(0, 0).stroke, cell(1, 0).stroke));
  EXPECT_TRUE(same(cell(0, 0).inset, cell(1, 0).inset));
  EXPECT_TRUE(same(cell(0, 0).fill, cell(1, 0).fill));
  // Its own inset and fill, the grid's stroke.
  EXPECT_FALSE(same(cell(1, 0).inset, cell(0, 1).inset));
  EXPECT_FALSE(same(cell(1, 0).fill, cell(0, 1).fill));
  EXPECT_TRUE(same(cell(1, 0).stroke, cell(0, 1).stroke));
  // After c, the cell d returns to the table's inset. Only its content is compared with that of a,
  // because d need not share the record of a cell further back.
  EXPECT_EQ(debug_of(cell(1, 1).inset), debug_of(cell(0, 0).inset));
  EXPECT_TRUE(same(cell(1, 1).inset, cell(0, 2).inset));
  // The stroke is the same for all five cells, so even d still shares the record of a.
  EXPECT_TRUE(same(cell(1, 1).stroke, cell(0, 0).stroke));
}

TEST(CellGrid, PerCellFunctionsGetThePositionAndFailAtTheFunction) {
  // The if has no else, so outside row 1 the function yields none, which means no fill.
  Resolved by_row = resolve("table(columns: 2, fill: (x, y) => if y == 1 { red }, [a], [b], [c])");
  ASSERT_TRUE(by_row.grid) << by_row.error;
  EXPECT_FALSE(cell_at(*by_row.grid, 1, 0).fill.has_value());
  // Only three cells are given, so (1, 1) is a blank added by the grid; the function is called for
  // it as well.
  EXPECT_TRUE(cell_at(*by_row.grid, 1, 1).fill.has_value());

  Resolved wrong = resolve("table(fill: (x, y) => \"a\", [a])");
  EXPECT_EQ(wrong.error, "error: expected color, gradient, tiling, or none, found string");
  // The error covers the function as written in the call, so its text starts with the parameter
  // list.
  EXPECT_EQ(wrong.error_text.substr(0, 6), "(x, y)");

  // The function calls itself without end. The depth limit must turn this into an ordinary error,
  // even though the call comes from grid resolution and not from the code itself.
  Resolved deep = resolve("{ let f(x, y) = f(x, y); table(fill: f, [a]) }");
  EXPECT_NE(deep.error.find("maximum function call depth"), std::string::npos) << deep.error;
}

// The error is written as resolve joins it, message first and then the hints; at is the exact
// source text the error covers.
struct ErrorCase {
  const char* code;
  const char* error;
  const char* at;
};

TEST(CellGrid, PlacementLineAndGroupErrorsPointAtTheirChild) {
  // Column 2 plus a colspan of 3 would need five columns where four exist. A rowspan of 2 starting
  // in row 0 runs into the cell already at row 1. In the limit cases, 200001 children in 1000
  // columns need 201 rows, or 201000 cells, while 100000000 rows already fail as a track count and
  // so point at the number alone.
  const ErrorCase cases[] = {
      {"table(columns: 4, table.cell(x: 2, colspan: 3)[a])",
       "error: cell's colspan would cause it to exceed the available column(s) | try placing the cell in another "
       "position or reducing its colspan",
       "table.cell(x: 2, colspan: 3)[a]"},
      {"table(columns: 2, table.cell(x: 1, y: 0)[a], table.cell(x: 1, y: 0)[b])",
       "error: attempted to place a second cell at column 1, row 0 | try specifying your cells in a different order",
       "table.cell(x: 1, y: 0)[b]"},
      {"table(columns: 2, [a], [b], table.cell(y: 0)[c])",
       "error: cell could not be placed in row 0 because it was full | try specifying your cells in a different order",
       "table.cell(y: 0)[c]"},
      {"table(columns: 2, table.cell(x: 2)[a])", "error: cell could not be placed at invalid column 2",
       "table.cell(x: 2)[a]"},
      {"table(table.cell(y: 1, x: 0)[b], table.cell(rowspan: 2)[a])",
       "error: cell would span a previously placed cell at column 0, row 1 | try specifying your cells in a "
       "different order or reducing the cell's rowspan or colspan",
       "table.cell(rowspan: 2)[a]"},
      {"table(columns: 2, table.cell(y: 9223372036854775807, x: 0)[a])", "error: cell position too large",
       "table.cell(y: 9223372036854775807, x: 0)[a]"},
      // Past the cell limit, whether by columns, rows or a far position, the table itself fails.
      {"table(table.cell(y: 5000000)[a])", "error: table would have more than 200000 cells | try fewer columns or rows",
       "table(table.cell(y: 5000000)[a])"},
      {"table(columns: 2, rows: 600000, [a])",
       "error: table would have more than 200000 cells | try fewer columns or rows",
       "table(columns: 2, rows: 600000, [a])"},
      {"table(columns: 1000000, [a])", "error: table would have more than 200000 cells | try fewer columns or rows",
       "table(columns: 1000000, [a])"},
      {"grid(rows: 1000000, [a])", "error: grid would have more than 200000 cells | try fewer columns or rows",
       "grid(rows: 1000000, [a])"},
      {"table(columns: 1000, ..range(200001).map(str))",
       "error: table would have more than 200000 cells | try fewer columns or rows",
       "table(columns: 1000, ..range(200001).map(str))"},
      {"table(rows: 100000000, [a])", "error: too many tracks (at most 1048576)", "100000000"},
      {"table([a], table.hline(y: 1, position: bottom))",
       "error: cannot place horizontal line at the 'bottom' position of the bottom border (y = 1) | set the "
       "line's position to 'top' or place it at a smaller 'y' index",
       "table.hline(y: 1, position: bottom)"},
      {"table([a], table.hline(y: 2))", "error: cannot place horizontal line at invalid row 2", "table.hline(y: 2)"},
      {"table([a], table.vline(start: 2, end: 1))", "error: line cannot end before it starts",
       "table.vline(start: 2, end: 1)"},
      {"table([a], table.header(table.cell(x: 0, y: 0)[b]))",
       "error: cell would cause header to expand to non-empty row 0 | try moving its cells to available rows",
       "table.cell(x: 0, y: 0)[b]"},
      {"table(table.footer[a], table.footer[b])", "error: cannot have more than one footer", "table.footer[b]"},
      {"table(table.footer[a], [b])", "error: footer must end at the last row", "table.footer[a]"},
      {"table(table.header[h], table.cell(y: 0)[a])",
       "error: cell would conflict with header also spanning row 0 | try moving the cell or the header",
       "table.cell(y: 0)[a]"},
  };
  for (const ErrorCase& c : cases) {
    Resolved r = resolve(c.code);
    EXPECT_EQ(r.error, c.error) << c.code;
    EXPECT_EQ(r.error_text, c.at) << c.code;
  }
}

TEST(CellGrid, ResolvesAsManyCellsAsTheLimit) {
  // 1000 columns by 200 rows is exactly 200000 cells, so the limit itself is still allowed. One
  // child is enough, as blanks fill the rest and count as entries.
  Resolved full = resolve("table(columns: 1000, rows: 200, [a])");
  ASSERT_TRUE(full.grid) << full.error;
  EXPECT_EQ(full.grid->entries.size(), 200000u);
}

TEST(CellGrid, LinesLandOnTheirBoundary) {
  // A single row has boundaries 0 and 1, so y: 1 is the bottom border, and the line goes into the
  // second list.
  Resolved border = resolve("table([a], table.hline(y: 1))");
  ASSERT_TRUE(border.grid) << border.error;
  ASSERT_EQ(border.grid->hlines.size(), 2u);
  EXPECT_EQ(border.grid->hlines[1].size(), 1u);

  Resolved gutter = resolve(
      "table(gutter: 1pt, [a], [b], [c], table.hline(y: 0, position: bottom), table.hline(y: 2, position: bottom))");
  ASSERT_TRUE(gutter.grid) << gutter.error;
  // Rows 0 and 2 each have a line at their bottom, stored under boundaries 1 and 3, so four lists
  // are needed.
  ASSERT_EQ(gutter.grid->hlines.size(), 4u);
  ASSERT_EQ(gutter.grid->hlines[1].size(), 1u);
  // Gutter follows row 0, so the line must remember that it belongs to the row's side of it.
  EXPECT_EQ(gutter.grid->hlines[1][0].position, LineSide::After);
  ASSERT_EQ(gutter.grid->hlines[3].size(), 1u);
  // No gutter follows the last row, so its bottom and the grid's border are the same place, and
  // the line is stored as lying before that border.
  EXPECT_EQ(gutter.grid->hlines[3][0].position, LineSide::Before);

  // Lines without a position follow the cells placed so far: the first hline is at the top, the
  // second below the row that a and b have begun.
  Resolved automatic = resolve("table(columns: 3, table.hline(), [a], [b], table.hline(), table.vline())");
  ASSERT_TRUE(automatic.grid) << automatic.error;
  EXPECT_EQ(automatic.grid->hlines.size(), 2u);
  EXPECT_EQ(automatic.grid->hlines[0].size(), 1u);
  // The vline comes after b, so it lands at column boundary 2, and the lists run from 0 to 2.
  EXPECT_EQ(automatic.grid->vlines.size(), 3u);
}

TEST(CellGrid, HeadersAndFootersTakeWholeRows) {
  // A header without cells still takes a row of its own, so it ends at 1 and a is pushed down to
  // row 1.
  Resolved empty = resolve("table(columns: 2, table.header(), [a])");
  ASSERT_TRUE(empty.grid) << empty.error;
  ASSERT_EQ(empty.grid->headers.size(), 1u);
  EXPECT_EQ(empty.grid->headers[0].inner.end, 1u);
  EXPECT_EQ(body_of<TableCell>(cell_at(*empty.grid, 0, 1)), "a");

  Resolved two = resolve("table(table.header[h], table.header[i], [a])");
  ASSERT_TRUE(two.grid) << two.error;
  ASSERT_EQ(two.grid->headers.size(), 2u);
  // The first header is followed directly by another of the same level, which replaces it, so it
  // is short-lived; the second has data after it.
  EXPECT_TRUE(two.grid->headers[0].inner.short_lived);
  EXPECT_FALSE(two.grid->headers[1].inner.short_lived);

  // In track positions h is 0, i is 2, a is 4, b is 6 and f is 8, with gutter at the odd numbers.
  Resolved gutter = resolve(
      "table(gutter: 1pt, table.header([h], [i]), [a], [b], table.footer[f])");
  ASSERT_TRUE(gutter.grid) << gutter.error;
  EXPECT_EQ(gutter.grid->headers[0].inner.start, 0u);
  // The end is exclusive and takes in the gutter at 3 below the header's last row.
  EXPECT_EQ(gutter.grid->headers[0].inner.end, 4u);
  ASSERT_TRUE(gutter.grid->footer);
  // The footer likewise includes the gutter above it, so it starts at 7 although its cell is at 8.
  EXPECT_EQ(gutter.grid->footer->inner.start, 7u);
  EXPECT_EQ(gutter.grid->footer->inner.end, 9u);
  EXPECT_TRUE(gutter.grid->footer->repeated);

  Resolved only = resolve("table(table.header[h], table.footer[f])");
  ASSERT_TRUE(only.grid) << only.error;
  ASSERT_TRUE(only.grid->footer);
  // With no rows between header and footer, the footer is not repeated.
  EXPECT_FALSE(only.grid->footer->repeated);
}

}  // namespace cell_grid_test
}  // namespace runel
