// A counter update whose function reads the same counter: computing the counter's sequence calls
// the function, which asks for the sequence again. The call-depth limit ends it with an error.
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"
#include "runel/library/foundations/content.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/location_value.h"

namespace runel {
namespace counter_recursion_test {

// A document of exactly one element.
class OneElement final : public EmptyIntrospector {
 public:
  explicit OneElement(Content elem) : m_elem(std::move(elem)) {}
  QueryResult query(const Selector& selector) const override {
    QueryResult out;
    if (selector.matches(m_elem)) out.push(m_elem);
    return out;
  }
  size_t query_count_before(const Selector& selector, Location) const override {
    return selector.matches(m_elem) ? 1 : 0;
  }

 private:
  Content m_elem;
};

TEST(CounterRecursion, AnUpdateReadingItsOwnCounterHitsTheCallDepthLimit) {
  const Location here(u128{7});
  test_support::CodeRun setup("/counter_recursion/setup.rnl",
                              "let c = counter(\"x\")\nc.update((..n) => c.at(here).first() + 1)");
  setup.define("here", IntoValue<Location>::into_value(here));
  SourceResult<Value> update = setup.eval();
  ASSERT_TRUE(update.is_ok());
  Content elem = update->as<Content>();
  OneElement doc(std::move(elem).located(here));

  test_support::CodeRun read("/counter_recursion/read.rnl", "counter(\"x\").at(here)");
  read.define("here", IntoValue<Location>::into_value(here));
  read.vm().engine.introspector = &doc;
  SourceResult<Value> value = read.eval();
  ASSERT_TRUE(value.is_err());
  EXPECT_EQ(value.error()[0].message, "maximum function call depth exceeded");
}

}  // namespace counter_recursion_test
}  // namespace runel
