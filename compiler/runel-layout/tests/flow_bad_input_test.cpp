// Input that could make page layout recurse, loop or take more than linear time.
#include <gtest/gtest.h>

#include <vector>

#include "document_fixture.h"
#include "runel/layout/pages.h"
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

}  // namespace runel::flow_bad_input_test
