// Grids that could make layout recurse, loop or produce sizes that are not numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runel/layout/pages.h"
#include "runel/test_support/document_run.h"

namespace runel::grid_bad_input_test {

using test_support::DocumentRun;

bool finite(const Frame& frame) {
  if (!frame.width().is_finite() || !frame.height().is_finite()) return false;
  for (const FrameEntry& entry : frame.items()) {
    if (!std::isfinite(entry.first.x.to_raw()) || !std::isfinite(entry.first.y.to_raw())) return false;
    if (const GroupItem* group = entry.second.as_group(); group && !finite(group->frame)) return false;
  }
  return true;
}

// Each level passes the grid's and the cell's rules while its cell is realized, so the show rule
// limit comes before the layout depth one.
TEST(GridBadInput, GridsNestedInCellsStopAtADepthLimit) {
  DocumentRun deep("/bad/nested-grids.rnl", "#let g = [x]\n#for i in range(100) { g = grid(g) }\n#g\n");
  EXPECT_EQ(deep.error(), "maximum show rule depth exceeded");
  DocumentRun shallow("/bad/nested-grids.rnl", "#let g = [x]\n#for i in range(20) { g = table(g) }\n#g\n");
  EXPECT_EQ(shallow.error(), "ok");
}

// Lengths that lay out, or fail with the grid's own errors; never a size that is not a number,
// never a loop over the pages.
TEST(GridBadInput, HugeAndTallCellsLayOutOrFail) {
  struct Case {
    const char* markup;
    const char* outcome;
    size_t pages;
  };
  const Case kCases[] = {
      // Taller than every page: placed once, overflowing.
      {"#set page(height: 100pt)\n#grid(rect(height: 300pt))\nAfter", "ok", 2},
      {"#set page(height: 100pt)\n#table(columns: 2, table.cell(rowspan: 2, rect(height: 300pt)), [a], [b])", "ok", 1},
      {"#set page(height: 100pt)\n#grid(grid.cell(breakable: false, rect(height: 300pt)))", "ok", 1},
      // A row that fits no page leaves the first one empty once, then overflows the next.
      {"#grid(columns: (1e300pt, 1e300pt), rows: 1e300pt, gutter: 1e300pt, [a], [b], [c])", "ok", 2},
      {"#grid(columns: 2, gutter: 1e300pt, grid.cell(rowspan: 2)[a], [b], [c])", "ok", 2},
      {"#grid(columns: (1e308pt, 1e308pt), [a])", "cannot create grid with infinite width", 0},
      {"#grid(rows: (1e308pt + 1e308pt,), [a])", "cannot create grid with infinite height", 0},
      {"#grid(columns: (-1e300pt, auto, 1fr), [a], [b], [c])", "ok", 1},
      {"#grid(rows: (1fr, 1e300fr), [a], [b])", "ok", 1},
      // A header or footer taller than every page overflows where it stands: the first page is left
      // once, then each body row comes on a page of its own under it.
      {"#set page(height: 100pt)\n#table(table.header(rect(height: 300pt)), [a], [b])", "ok", 3},
      {"#set page(height: 100pt)\n#table([a], [b], table.footer(rect(height: 300pt)))", "ok", 3},
      {"#set page(height: 100pt)\n#table(table.header(rect(height: 60pt)), ..range(10).map(i => rect(height: 30pt)), "
       "table.footer(rect(height: 60pt)))",
       "ok", 11},
      // Lines past the grid's tracks are clipped by the walk.
      {"#table(columns: 2, table.hline(y: 1, start: 1, end: 100), table.vline(x: 2, end: 50), [a], [b], [c])", "ok", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.markup);
    DocumentRun run("/bad/huge-grid.rnl", c.markup);
    SourceResult<PagedDocument> result = run.create();
    ASSERT_EQ(result.is_ok() ? std::string("ok") : result.error()[0].message.str(), c.outcome);
    if (!result.is_ok()) continue;
    EXPECT_EQ(result.value().pages.size(), c.pages);
    for (const Page& page : result.value().pages) EXPECT_TRUE(finite(page.frame));
  }
}

// Many headers of alternating levels, each replacing or nesting under the one before.
TEST(GridBadInput, ManyHeadersLayOut) {
  std::string markup = "#set page(height: 200pt)\n#table(";
  for (int i = 0; i < 1000; i++) {
    markup += "table.header(level: " + std::to_string(1 + i % 2) + ")[h" + std::to_string(i) + "], [b], ";
  }
  markup += "[end])";
  DocumentRun run("/bad/many-headers.rnl", markup);
  SourceResult<PagedDocument> result = run.create();
  ASSERT_TRUE(result.is_ok()) << run.error();
  EXPECT_GT(result.value().pages.size(), 1u);
  for (const Page& page : result.value().pages) EXPECT_TRUE(finite(page.frame));
}

}  // namespace runel::grid_bad_input_test
