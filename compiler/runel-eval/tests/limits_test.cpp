// The engine's value budget as documents meet it: every operation that grows a string, bytes, an
// array or content past it fails with one error at the expression that would grow it, before
// allocating, however huge the count.
#include <gtest/gtest.h>

#include <string>

#include "eval_fixture.h"

namespace runel {
namespace limits_test {

using test_support::CodeRun;

TEST(ValueBudget, EveryGrowingOperationFailsAtItsExpression) {
  // A kibibyte repeated makes big strings fast. Operands just over half the budget: each join or
  // sum of two is just over it.
  const std::string kib = "\"" + std::string(1024, 'a') + "\"";
  const std::string half_str = "let s = " + kib + " * 131073; ";
  const std::string mib = "let r = " + kib + " * 1024; ";
  const std::string half_array = "let a = range(4194305); ";
  const std::string half_content = "let c = [a] * 5592406; ";
  // An anchored scalar that aliases repeat a hundred thousand times: 100 KB of YAML, 10 GB of values.
  const std::string yaml_bomb =
      "let x = \"x\" * 100000; let ten(n) = \"[\" + (\"*\" + n + \",\") * 10 + \"]\"; "
      "let text = \"a: &a \" + x + \"\\nb: &b \" + ten(\"a\") + \"\\nc: &c \" + ten(\"b\") + \"\\nd: &d \" + "
      "ten(\"c\") + \"\\ne: &e \" + ten(\"d\") + \"\\nf: \" + ten(\"e\"); ";
  struct Case {
    std::string code;
    std::string at;  // the source text the error points at
  };
  const Case cases[] = {
      {"range(9223372036854775807).len()", "range(9223372036854775807)"},
      {"array.range(100000000)", "array.range(100000000)"},
      // Counts past 64 bits and negative steps are counted, not wrapped.
      {"range(-9223372036854775807 - 1, 9223372036854775807, inclusive: true)",
       "range(-9223372036854775807 - 1, 9223372036854775807, inclusive: true)"},
      {"range(9223372036854775807, 0, step: -2)", "range(9223372036854775807, 0, step: -2)"},
      {"\"a\" * 4294967297", "\"a\" * 4294967297"},
      {"4294967297 * \"a\"", "4294967297 * \"a\""},
      {"(1, 2) * 200000000", "(1, 2) * 200000000"},
      {"[a] * 20000000", "[a] * 20000000"},
      {"(1).to-bytes(size: 268435457)", "(1).to-bytes(size: 268435457)"},
      {half_str + "s + s", "s + s"},
      {half_str + "s += s", "s += s"},
      {half_str + "for i in range(2) { s }", "{ s }"},
      {half_str + "(s, s).join()", "(s, s).join()"},
      {half_str + "(s, \"b\").join(s)", "(s, \"b\").join(s)"},
      {half_str + "let b = bytes(s); b + b", "b + b"},
      {half_array + "a + a", "a + a"},
      {half_array + "(a, a).join()", "(a, a).join()"},
      {half_content + "c + c", "c + c"},
      {half_content + "c + \"b\" + c", "c + \"b\" + c"},
      {half_content + "(c, c).join()", "(c, c).join()"},
      {"(((range(1000),) * 1000,) * 1000).flatten()", "(((range(1000),) * 1000,) * 1000).flatten()"},
      {"range(100000).windows(50000)", "range(100000).windows(50000)"},
      // An empty pattern matches between every two characters.
      {mib + "(\"a\" * 300).replace(\"\", r)", "r"},
      {mib + "(\"a\" * 300).replace(\"\", m => r)", "m => r"},
      {yaml_bomb + "yaml(bytes(text))", "bytes(text)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code.substr(c.code.find_last_of(';') + 1));
    CodeRun run("/limits.rnl", c.code);
    SourceResult<Value> result = run.eval();
    ASSERT_TRUE(result.is_err());
    ASSERT_EQ(result.error().size(), 1u);
    EXPECT_NE(result.error()[0].message.str().find("value would take more than 256 MiB of memory"), std::string::npos)
        << result.error()[0].message.str();
    EXPECT_EQ(run.text_at(result.error()[0]), c.at);
  }
}

TEST(ValueBudget, ValuesWithinItPass) {
  test_support::check_reprs(
      "/limits-within.rnl",
      {
          // The last items of a range at the top of the integers, whose next step would overflow.
          {"range(9223372036854775806, 9223372036854775807, inclusive: true)",
           "(9223372036854775806, 9223372036854775807)"},
          {"range(-9223372036854775807 - 1, -9223372036854775807, inclusive: true, step: 1).len()", "2"},
          {"range(5, -4, step: -4)", "(5, 1, -3)"},
          {"(((1, 2),) * 3).flatten()", "(1, 2, 1, 2, 1, 2)"},
          {"(\"ab\" * 3, (1,) * 2, bytes(\"a\") + bytes(\"b\") == bytes(\"ab\"))", "(\"ababab\", (1, 1), true)"},
          {"(1).to-bytes(size: 268435456).len()", "268435456"},
      });
}

}  // namespace limits_test
}  // namespace runel
