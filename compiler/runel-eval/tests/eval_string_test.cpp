// String evaluation in each mode, with the extra bindings beneath its own.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "eval_fixture.h"
#include "runel/eval/eval.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/scope.h"
#include "runel/syntax/linked_node.h"

namespace runel {
namespace eval_string_test {

// Evaluates a piece of text that belongs to no file and reduces the outcome to one string, so a
// value and an error compare alike. Each call starts with a fresh sink and context, and a failure
// shows only its first message behind "error: ".
std::string eval_repr(std::string_view text, SyntaxMode mode, const Scope& scope = Scope()) {
  Sink sink;
  Context context;
  SourceResult<Value> result =
      eval_string(nullptr, test_support::test_library(), sink, nullptr, context, text, StringSpan(Span::detached()), mode, scope);
  if (result.is_err()) return "error: " + result.error()[0].message.str();
  return result.value().repr().str();
}

TEST(EvalString, CodeGivesTheValueAndBindingsAreVisible) {
  EXPECT_EQ(eval_repr("1 + 2", SyntaxMode::Code), "3");
  Scope scope;
  scope.define_value("x", Value(int64_t{4}));
  EXPECT_EQ(eval_repr("x * 2", SyntaxMode::Code, scope), "8");
  // The text's own `x` hides the 4 passed in, giving 1.
  EXPECT_EQ(eval_repr("let x = 1; x", SyntaxMode::Code, scope), "1");
  EXPECT_EQ(eval_repr("y", SyntaxMode::Code), "error: unknown variable: y");
}

}  // namespace eval_string_test
}  // namespace runel
