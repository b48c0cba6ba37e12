/*
 * Covers strong and emphasis elements on three routes: wrapping existing content, reading a field
 * that a set rule changed, and constructing from call arguments. The wrapper takes over the span
 * of the content it wraps, and the printed form shows that content as the body.
 */
#include "runel/library/model/strong.h"

#include <gtest/gtest.h>

#include "native_call.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/model/emph.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace strong_test {

using test_support::make_args;
using test_support::named;
using test_support::pos;

TEST(StrongElem, WrapsContentWithItsSpanAndReadsTheDeltaFromSetRules) {
  Content text = TextElem::packed(SharedString("World"));
  text.set_span(test_support::kCall);
  Content strong = Content(text).strong();
  ASSERT_TRUE(strong.is<StrongElem>());
  EXPECT_EQ(strong.span(), test_support::kCall);
  EXPECT_EQ(Value(strong).repr().view(), "strong(body: [World])");

  test_support::EngineFixture f;
  Engine& engine = f.engine;
  Styles styles = Element(StrongElem::vtable()).set(engine, make_args({named("delta", Value(int64_t{200}))})).value();
  // With no entry in the chain the read gives the default of 300; the set rule's 200 replaces it
  // in the second read.
  EXPECT_EQ(StrongElem::get_delta(StyleChain()), 300);
  EXPECT_EQ(StrongElem::get_delta(StyleChain(styles)), 200);

  // The text goes in as the only positional argument, and the constructor stores it as the body.
  Args call = make_args({pos(Value(text))});
  Content emph = EmphElem::vtable().construct(engine, call).value();
  EXPECT_EQ(Value(emph).repr().view(), "emph(body: [World])");
  EXPECT_TRUE(Element(EmphElem::vtable()).can(Capability::Locatable));
}

}  // namespace strong_test
}  // namespace runel
