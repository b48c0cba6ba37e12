// `target()`: the compilation target the styles carry, known only inside a context.
#include <gtest/gtest.h>

#include "runel/library/foundations/context.h"
#include "runel/library/gen/foundations/target.gen.h"

#include "native_call.h"
#include "stub_routines.h"

namespace runel {
namespace target_func_test {

using namespace test_support;

// Calls the function through its record, with no arguments and a new sink, route and engine each
// time, so only the context differs between calls.
SourceResult<Value> target_in(Context& context) {
  Args args = make_args({});
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
  return kTarget.function(engine, context, args);
}

TEST(TargetFunc, ReadsTheStylesOrFailsWithoutThem) {
  // A default context carries no styles, which is an error and not a reason to assume "paged".
  Context unknown;
  auto outside = target_in(unknown);
  ASSERT_TRUE(outside.is_err());
  EXPECT_EQ(outside.error()[0].message, "can only be used when context is known");

  // An empty style chain still makes the context known, so the target falls back to its default,
  // "paged".
  Styles none;
  Context plain(std::nullopt, StyleChain(none));
  auto paged = target_in(plain);
  ASSERT_TRUE(paged.is_ok());
  EXPECT_EQ(paged.value(), Value::str("paged"));

  Styles html = Styles::from(TargetElem::set_target(Target::Html));
  Context in_html(std::nullopt, StyleChain(html));
  auto got = target_in(in_html);
  ASSERT_TRUE(got.is_ok());
  EXPECT_EQ(got.value(), Value::str("html"));
}

}  // namespace target_func_test
}  // namespace runel
