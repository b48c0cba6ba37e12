// Documents laid out with memoisation on and off must give the same pages: a reused layout stands
// only where laying out afresh would give it.
#include <gtest/gtest.h>

#include <string>

#include "runel/layout/grid_layout.h"
#include "runel/memo/enabled.h"
#include "runel/memo/eviction.h"
#include "runel/test_support/document_run.h"
#include "runel/test_support/frame_dump.h"

namespace runel::memo_off_agreement_test {

std::string pages_of(const std::string& markup, bool memo, bool shared_empty_cells) {
  memo::set_enabled(memo);
  share_empty_cell_layouts(shared_empty_cells);
  memo::evict(0);
  test_support::DocumentRun run("/memo/agreement.rnl", markup);
  SourceResult<PagedDocument> document = run.create();
  memo::set_enabled(true);
  share_empty_cell_layouts(true);
  if (document.is_err()) return "error: " + run.error();
  return test_support::dump_pages(document.value());
}

// Equal bodies, one of them cut at a page's foot: a nested flow that needed more than its region
// was cut to the region's height, and its entry must not stand for the roomier regions after it.
TEST(MemoOffAgreement, BodiesAfterOneCutAtAPageFootKeepTheirHeight) {
  const char* kCases[] = {
      "#set page(height: 160pt)\n#table(..range(40).map(_ => v(2pt)))",
      "#set page(height: 160pt)\n#grid(columns: 2, gutter: 3pt, ..range(60).map(_ => pad(y: 3pt, v(4pt))))",
      "#set page(height: 120pt)\n#table(columns: 3, table.header[H], ..range(45).map(_ => v(6pt)))",
      // Empty cells, each laid out alone: rows after the cut one took its 4.7pt, not 10pt.
      "#set page(height: 160pt)\n#table(rows: 40, [a])",
      // Items and blocks of a page flow.
      "#set page(height: 100pt)\n#for i in range(30) [- #v(7pt)\n]",
      "#set page(height: 100pt)\n#for i in range(12) [#block(v(9pt))]",
      "#set page(height: 100pt)\n#for i in range(12) [#block(inset: 2pt, stroke: 1pt, v(9pt))]",
  };
  for (const char* markup : kCases) {
    SCOPED_TRACE(markup);
    const std::string truth = pages_of(markup, false, false);
    ASSERT_EQ(truth.rfind("error", 0), std::string::npos) << truth;
    EXPECT_EQ(pages_of(markup, true, false), truth);
    EXPECT_EQ(pages_of(markup, true, true), truth);
  }
}

}  // namespace runel::memo_off_agreement_test
