// Empty cells that share one body layout: the pages must be those of laying every cell out alone,
// tags and their locations included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runel/layout/grid_layout.h"
#include "runel/memo/enabled.h"
#include "runel/memo/eviction.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/frame_dump.h"

namespace runel::grid_empty_cells_test {

// Every tag's hash (its element with the location, or the end's location and key) in drawing
// order: the dump names the elements only.
void tags(const Frame& frame, std::string& out) {
  for (const FrameEntry& entry : frame.items()) {
    const FrameItem& item = entry.second;
    if (const Tag* tag = item.as_tag()) {
      StableHasher h;
      tag->hash(h);
      out += std::to_string(static_cast<uint64_t>(h.finish128())) + "\n";
    } else if (const GroupItem* group = item.as_group()) {
      tags(group->frame, out);
    }
  }
}

std::string pages(const std::string& markup, bool shared, bool memo = true) {
  share_empty_cell_layouts(shared);
  memo::set_enabled(memo);
  memo::evict(0);
  test_support::DocumentRun run("/grid/empty.rnl", markup);
  SourceResult<PagedDocument> document = run.create();
  share_empty_cell_layouts(true);
  memo::set_enabled(true);
  if (document.is_err()) return "error: " + run.error();
  std::string out = test_support::dump_pages(document.value());
  for (const Page& page : document.value().pages) tags(page.frame, out);
  return out;
}

// Each case against laying every cell out alone with memoisation off, which nothing cached can
// sway: the fragment memo gave the rows after an empty cell broken at a page's foot the broken
// height before.
TEST(GridEmptyCells, SharedLayoutsGiveThePagesOfSeparateOnes) {
  const char* kCases[] = {
      // Rows broken across pages, the last one at a page's foot.
      "#set page(height: 160pt)\n#table(rows: 40, [a])",
      "#table(columns: 4, [a], [b], [c], [d], [e])",
      // A repeated header with empty cells: their copies are tagged as repeated.
      "#set page(height: 120pt)\n#table(columns: 3, table.header([H]), ..range(20).map(i => [#i]))",
      // Settings per position: a row of empty cells as wide, their heights by their insets.
      "#table(columns: (20pt,) * 3, rows: 2, inset: (x, y) => if x == 0 { 2pt } else { (x: 8pt, y: 3pt) },\n"
      "  align: (x, y) => if y == 0 { right } else { bottom }, fill: (x, y) => if calc.even(x + y) { red },\n"
      "  [a], [b], [c])",
      "#set page(height: 100pt)\n#table(columns: (50%, auto), inset: 10%, rows: 8, [a])",
      "#set page(height: 200pt)\n#table(columns: 2, rows: (20pt, auto, 1fr), [a])",
      "#grid(columns: 3, column-gutter: 4pt, row-gutter: 2pt, grid.cell(rowspan: 2)[a], [b])",
      "#set table.cell(inset: 12pt, align: center)\n#table(columns: 2, [a], table.cell[], [c])",
      // Rules that reach an empty cell: each cell is laid out alone.
      "#show table.cell: it => [(#it.x, #it.y)]\n#table(columns: 3, [a])",
      "#show grid.cell.where(x: 2): it => [z]\n#grid(columns: 3, [a])",
      "#show selector.or(heading, pad): it => [p]\n#table(columns: 3, [a])",
      "#show block: set block(fill: red)\n#table(columns: 3, [a])",
  };
  for (const char* markup : kCases) {
    SCOPED_TRACE(markup);
    std::string truth = pages(markup, false, false);
    ASSERT_EQ(truth.rfind("error", 0), std::string::npos) << truth;
    EXPECT_EQ(pages(markup, true), truth);
  }
}

}  // namespace runel::grid_empty_cells_test
