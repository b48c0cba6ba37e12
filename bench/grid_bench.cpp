// Resolving tables into their cell grids: 1,000 rows of 10 cells under a header and over a
// footer, and 10,000 cells with a fill array cycling by column and a stroke function of the
// position (a closure, so every cell makes one call). Goals: 2 ms and 5 ms.
//
// Laying tables out into pages: 1,000 rows of five one-word cells (about 25 pages), goal 60 ms on
// one thread, and 10,000 rows, within ten times that; the default strokes and a repeated header
// should add under 15% to the plain table. A table of 100 by 100 cells, a hundred automatic
// columns measured cell by cell, should take under a quarter more per cell than the 10,000 rows.
// The layout caches are emptied before each run, so every cell is laid out afresh.
//
// A table at the cell limit from one cell, 200,000 columns or 200,000 rows of empty cells (the
// latter on about 2,800 pages): goal under 1 s each, as the whole compile's layout. The same
// with every empty cell laid out alone shows what sharing their layouts saves.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/layout/cell_grid.h"
#include "runel/library/text/text_elem.h"
#include "runel/layout/grid_layout.h"
#include "runel/layout/pages.h"
#include "runel/memo/eviction.h"

namespace runel {
namespace {

TableItem text_cell(const char* text) {
  TableCell cell;
  cell.body = TextElem::packed(Str(text));
  return TableItem{pack(std::move(cell))};
}

TableElem ten_columns() {
  TableElem table;
  table.columns = TrackSizings(std::vector<Sizing>(10, Sizing::auto_()));
  return table;
}

void BM_HeaderBodyFooter(benchmark::State& state) {
  TableElem table = ten_columns();
  std::vector<TableChild> children;
  TableHeader header;
  TableFooter footer;
  for (int i = 0; i < 10; i++) header.children.push_back(text_cell("Head"));
  for (int i = 0; i < 10; i++) footer.children.push_back(text_cell("Foot"));
  children.push_back(TableChild{pack(std::move(header))});
  for (int i = 0; i < 998 * 10; i++) children.push_back(TableChild{text_cell("Cell").content});
  children.push_back(TableChild{pack(std::move(footer))});
  table.children = std::move(children);
  Content content = pack(std::move(table));
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines()};
  Styles root;
  for (auto _ : state) benchmark::DoNotOptimize(table_to_cellgrid(content, engine, StyleChain(root)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 10000));
}
BENCHMARK(BM_HeaderBodyFooter)->Unit(benchmark::kMillisecond);

void BM_ArrayFillFunctionStroke(benchmark::State& state) {
  MemoryWorld world(default_library(), "main.rnl",
                    "#let stroke(x, y) = if calc.even(x + y) { 1pt } else { (top: red) }");
  Source source = world.source(world.main()).release_value();
  Sink eval_sink;
  TraceTarget no_target;
  SourceResult<Module> module = eval(world, world.library(), no_target, eval_sink, Route::root(), source);
  if (!module.is_ok()) {
    state.SkipWithError("the stroke function does not evaluate");
    return;
  }
  Value func = module.value().scope().get("stroke")->value();

  TableElem table = ten_columns();
  std::vector<std::optional<Paint>> fills{Paint(Color(ProcessColor::rgb(1, 0, 0))), std::nullopt};
  table.fill = FillPerCell::array(std::move(fills));
  table.stroke = StrokePerCell::func(func);
  std::vector<TableChild> children;
  for (int i = 0; i < 10000; i++) children.push_back(TableChild{text_cell("Cell").content});
  table.children = std::move(children);
  Content content = pack(std::move(table));
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines(), &world, nullptr, nullptr, &world.library()};
  Styles root;
  for (auto _ : state) benchmark::DoNotOptimize(table_to_cellgrid(content, engine, StyleChain(root)));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 10000));
}
BENCHMARK(BM_ArrayFillFunctionStroke)->Unit(benchmark::kMillisecond);

// Lays `content` out as a document on every iteration, from empty caches, and counts its pages;
// false (the benchmark marked failed) when it does not lay out.
bool lay_out_cold(benchmark::State& state, MemoryWorld& world, const Content& content) {
  Styles root;
  size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    memo::evict(0);
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, routines(), &world, nullptr, nullptr, &world.library()};
    state.ResumeTiming();
    SourceResult<PagedDocument> document = create(engine, content, StyleChain(root));
    if (!document.is_ok()) {
      state.SkipWithError("the table does not lay out");
      return false;
    }
    pages = document.value().pages.size();
  }
  state.counters["pages"] = static_cast<double>(pages);
  return true;
}

// Arguments: the rows, then 0 for a table without strokes and header, 1 for one with its
// default strokes and a repeated header, then the columns.
void BM_LayoutTable(benchmark::State& state) {
  const int64_t rows = state.range(0);
  const bool dressed = state.range(1) == 1;
  const int64_t columns = state.range(2);
  MemoryWorld world(default_library(), "main.rnl", "");
  world.add_builtin_fonts();
  TableElem table;
  table.columns = TrackSizings(std::vector<Sizing>(static_cast<size_t>(columns), Sizing::auto_()));
  if (!dressed) {
    using Side = std::optional<std::optional<Stroke>>;
    table.stroke = StrokePerCell(Sides<Side>::splat(Side(std::optional<Stroke>())));
  }
  std::vector<TableChild> children;
  if (dressed) {
    TableHeader header;
    for (int64_t i = 0; i < columns; i++) header.children.push_back(text_cell("Head"));
    children.push_back(TableChild{pack(std::move(header))});
  }
  for (int64_t i = 0; i < rows * columns; i++) children.push_back(TableChild{text_cell("Word").content});
  table.children = std::move(children);
  Content content = pack(std::move(table));
  if (!lay_out_cold(state, world, content)) return;
  state.SetItemsProcessed(state.iterations() * rows * columns);
}
BENCHMARK(BM_LayoutTable)
    ->Args({1000, 0, 5})
    ->Args({1000, 1, 5})
    ->Args({10000, 1, 5})
    ->Args({100, 1, 100})
    ->Unit(benchmark::kMillisecond);

// Arguments: 0 for 200,000 columns, 1 for 200,000 rows; then 1 where empty cells share their
// layouts, 0 where each is laid out alone.
void BM_EmptyCellsAtTheLimit(benchmark::State& state) {
  const bool by_rows = state.range(0) == 1;
  share_empty_cell_layouts(state.range(1) == 1);
  MemoryWorld world(default_library(), "main.rnl", "");
  world.add_builtin_fonts();
  TableElem table;
  TrackSizings tracks(std::vector<Sizing>(200000, Sizing::auto_()));
  if (by_rows) {
    table.rows = std::move(tracks);
  } else {
    table.columns = std::move(tracks);
  }
  table.children = std::vector<TableChild>{TableChild{text_cell("a").content}};
  Content content = pack(std::move(table));
  const bool laid_out = lay_out_cold(state, world, content);
  share_empty_cell_layouts(true);
  if (!laid_out) return;
  state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_EmptyCellsAtTheLimit)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace runel
