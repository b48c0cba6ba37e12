// Figure synthesis on bodies no document would write by hand: a kind found far down.
#include <gtest/gtest.h>

#include <utility>

#include "native_call.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/model/figure.gen.h"
#include "runel/library/gen/model/table.gen.h"
#include "runel/library/introspection/counter.h"

namespace runel {
namespace figure_test {

// The search for the kind walks an explicit stack: a table under 100,000 blocks is found without
// the thread's stack growing with the depth.
TEST(FigureSynthesis, AKindIsFoundUnderDeepNesting) {
  Content body = pack(TableElem{});
  for (int i = 0; i < 100000; i++) {
    BlockElem block;
    block.body = BlockBody(std::move(body));
    body = pack(std::move(block));
  }
  FigureElem figure;
  figure.body = std::move(body);
  Content elem = pack(std::move(figure));
  test_support::EngineFixture fixture;
  ASSERT_TRUE(FigureElem::synthesize(elem, fixture.engine, StyleChain()).is_ok());
  const FigureElem& out = unpack<FigureElem>(elem);
  ASSERT_TRUE(out.kind && out.kind->is_custom());
  EXPECT_EQ(out.kind->custom_value(), FigureKind::elem(TableElem::vtable()));
  // Its counter counts the figures of that kind alone.
  ASSERT_TRUE(out.counter && *out.counter);
  EXPECT_EQ((*out.counter)->repr().str(), "counter(figure.where(kind: table))");
}

}  // namespace figure_test
}  // namespace runel
