/*
 * Judges the outcome of native calls against the expected rows of a test table. Both forms of run
 * make the calls and hand each result to check, which first settles whether an error or a value
 * was due and then compares the details. The row's name is put on the trace, so a failure deep in
 * check still tells which row it belongs to.
 */
#include "call_expect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "runel/library/foundations/decimal.h"

namespace runel::test_support {

// The fatal checks leave just this function, so run goes on with the next row after a mismatch.
void check(const SourceResult<Value>& result, const Expect& expect) {
  if (!expect.value) {
    ASSERT_TRUE(result.is_err()) << "expected \"" << expect.message << "\", got " << result.value().debug();
    ASSERT_EQ(result.error().size(), 1u);
    const CompilerDiagnostic& diag = result.error()[0];
    EXPECT_EQ(diag.message.str(), expect.message);
    EXPECT_EQ(diag.span, DiagSpan::from(expect.span));
    std::vector<std::string> hints;
    for (const Hint& hint : diag.hints) hints.push_back(hint.text.str());
    EXPECT_EQ(hints, expect.hints);
    return;
  }
  ASSERT_TRUE(result.is_ok()) << "failed with \"" << result.error()[0].message.str() << "\"";
  const Value& got = result.value();
  const Value& want = *expect.value;
  // Equality alone would let 1.0 pass for 1.
  ASSERT_EQ(got.kind(), want.kind()) << got.debug() << " vs " << want.debug();
  if (want.kind() == ValueKind::Float) {
    double g = got.as<double>(), w = want.as<double>();
    if (std::isnan(w) && !expect.exact_nan) {
      EXPECT_TRUE(std::isnan(g)) << g;
    } else {
      // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
      EXPECT_EQ(std::bit_cast<uint64_t>(g), std::bit_cast<uint64_t>(w)) << g << " vs " << w;
    }
    return;
  }
  EXPECT_TRUE(got.eq(want)) << got.debug() << " vs " << want.debug();
  if (want.kind() == ValueKind::Decimal) {
    EXPECT_EQ(got.as<Decimal>().repr(), want.as<Decimal>().repr());
  }
}

void run(const NativeFuncData& func, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check(call(func, c.items), c.expect);
  }
}

void run(const std::vector<FuncCase>& cases) {
  for (const FuncCase& c : cases) {
    SCOPED_TRACE(c.name);
    check(call(c.func, c.items), c.expect);
  }
}

}  // namespace runel::test_support
