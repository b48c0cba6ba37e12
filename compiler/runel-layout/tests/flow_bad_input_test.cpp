// Input that could make page layout recurse, loop or take more than linear time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document_fixture.h"
#include "runel/layout/pages.h"
#include "runel/library/engine/trace.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel::flow_bad_input_test {

using test_support::DocumentRun;

// Released from the outside in, so that dropping the chain costs no stack.
void release_nested(Content content) {
  std::vector<Content> chain;
  while (content.is<BlockElem>()) {
    std::optional<BlockBody> body = unpack<BlockElem>(content).body_with(StyleChain());
    Content inner = body && body->content() ? *body->content() : Content();
    chain.push_back(std::move(content));
    content = std::move(inner);
  }
  while (!chain.empty()) chain.pop_back();
}

TEST(FlowBadInput, DeepNestingStopsAtTheDepthLimit) {
  DocumentRun run("/bad/deep.rnl", "");
  Content content = TextElem::packed(Str("deep"));
  for (int i = 0; i < 100000; i++) content = BlockElem::packed(std::move(content));
  std::string message;
  {
    Content document = content;
    SourceResult<PagedDocument> result = runel::create(run.engine(), document, StyleChain());
    ASSERT_FALSE(result.is_ok());
    message = result.error()[0].message.str();
  }
  EXPECT_EQ(message, "maximum layout depth exceeded");
  release_nested(std::move(content));
}

TEST(FlowBadInput, ManyPageBreaksMakeOnePageEach) {
  DocumentRun run("/bad/breaks.rnl", "");
  std::vector<Content> children;
  for (int i = 0; i < 100000; i++) children.push_back(pack(PagebreakElem{}));
  Content content = Content::sequence(std::move(children));
  SourceResult<PagedDocument> result = runel::create(run.engine(), content, StyleChain());
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result.value().pages.size(), 100001u);
}

TEST(FlowBadInput, ContentTallerThanEveryPageOverflowsOnePage) {
  DocumentRun run("/bad/tall.rnl", "#set page(height: 100pt)\n#block(height: 2000pt, breakable: false)\nAfter");
  SourceResult<PagedDocument> result = run.create();
  ASSERT_TRUE(result.is_ok());
  EXPECT_EQ(result.value().pages.size(), 2u);
}

// A fixed height spread over the pages stops at the bound on the regions a layout may make, at the
// block, before it lays anything out; a tall one below the bound still gets its pages.
TEST(FlowBadInput, AFixedHeightThatNeedsTooManyPagesFailsAtTheBlock) {
  DocumentRun huge("/bad/huge-block.rnl", "Before.\n\n#block(height: 1e300pt, fill: red)[x]\n");
  SourceResult<PagedDocument> failed = huge.create();
  ASSERT_FALSE(failed.is_ok());
  ASSERT_EQ(failed.error().size(), 1u);
  EXPECT_EQ(failed.error()[0].message, "layout would make more than 200000 pages or regions");
  std::optional<IndexRange> range = diag_span_range(&huge.world(), failed.error()[0].span);
  ASSERT_TRUE(range);
  EXPECT_EQ(huge.world().source(huge.world().main()).value().text().substr(range->first, range->second - range->first),
            "block(height: 1e300pt, fill: red)[x]");

  DocumentRun tall("/bad/tall-block.rnl", "#set page(height: 100pt, margin: 0pt)\n#block(height: 1e5pt)[x]\n");
  SourceResult<PagedDocument> laid_out = tall.create();
  ASSERT_TRUE(laid_out.is_ok()) << tall.error();
  EXPECT_EQ(laid_out.value().pages.size(), 1000u);
}

// Whether a size or position in the frame, or in any frame inside it, is not a number.
bool holds_nan(const Frame& frame) {
  if (std::isnan(frame.width().to_raw()) || std::isnan(frame.height().to_raw())) return true;
  for (const FrameEntry& entry : frame.items()) {
    if (std::isnan(entry.first.x.to_raw()) || std::isnan(entry.first.y.to_raw())) return true;
    if (const GroupItem* group = entry.second.as_group(); group && holds_nan(group->frame)) return true;
  }
  return false;
}

// Huge lengths lay out or fail with a message; a page never ends up smaller than its margins or
// with a size that is not a number.
TEST(FlowBadInput, HugeLengthsNeverShrinkAPageOrMakeNaN) {
  struct Case {
    const char* markup;
    const char* outcome;  // "ok", or the first error's message
  };
  const std::string too_many = "layout would make more than 200000 pages or regions";
  const Case cases[] = {
      {"#place(bottom, float: true, clearance: 1e300pt)[F]\nx", "ok"},
      {"#place(top, float: true, clearance: 1e300pt)[F]\nx", "ok"},
      {"#place(top, float: true, clearance: -1e300pt)[F]\nx", "ok"},
      {"#place(bottom, float: true, block(height: 1e300pt))\nx", "ok"},
      {"#place(dx: 1e300pt, dy: -1e300pt)[F] x", "ok"},
      {"a #v(1e300pt) b", "ok"},
      {"a #v(-1e300pt) b", "ok"},
      {"a #h(1e300pt) b #h(-1e300pt) c", "ok"},
      {"#block(spacing: 1e300pt)[a] b", "ok"},
      {"#set par(spacing: 1e300pt, leading: 1e300pt)\na\n\nb", "ok"},
      {"#block(inset: 1e300pt)[x]", "ok"},
      {"#block(inset: -1e300pt)[x]", "ok"},
      {"#block(outset: 1e300pt, fill: red)[x]", "ok"},
      {"#block(width: 1e300pt)[x]", "ok"},
      {"#pad(1e300pt)[x] #pad(-1e300pt)[y]", "ok"},
      {"#stack(spacing: 1e300pt, [a], [b])", "ok"},
      {"#columns(2, gutter: 1e300pt)[x #colbreak() y]", "ok"},
      {"#columns(2, gutter: -1e300pt)[x #colbreak() y]", "ok"},
      {"#set page(columns: 3)\n#set columns(gutter: 1e300pt)\nx", "ok"},
      {"#set page(margin: 1e300pt)\nx", "ok"},
      {"#set page(margin: -1e300pt)\nx", "ok"},
      {"#set page(margin: (left: 1e300pt, top: -1e300pt))\nx", "ok"},
      {"#set page(header: [H], header-ascent: 1e300pt, footer: [F], footer-descent: -1e300pt)\nx", "ok"},
      {"#set page(columns: 1000000000)\nx", too_many.c_str()},
      {"#columns(1000000000)[x]", too_many.c_str()},
      {"#block(height: 1e300pt)[x]", too_many.c_str()},
      {"#columns(2)[#block(height: 1e300pt)[x]]", too_many.c_str()},
      {"#for i in range(200001) { pagebreak() }", too_many.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markup);
    DocumentRun run("/bad/huge-lengths.rnl", c.markup);
    SourceResult<PagedDocument> result = run.create();
    ASSERT_EQ(result.is_ok() ? std::string("ok") : result.error()[0].message.str(), c.outcome);
    if (!result.is_ok()) continue;
    for (const Page& page : result.value().pages) {
      EXPECT_FALSE(holds_nan(page.frame));
      // The default page: A4.
      EXPECT_NEAR(page.frame.width().to_pt(), 595.28, 0.01);
      EXPECT_NEAR(page.frame.height().to_pt(), 841.89, 0.01);
    }
  }
}

}  // namespace runel::flow_bad_input_test
