// Tables of native calls and the outcome each must have, for the tests of the number types and the
// calculation functions.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/span.h"

#include "native_call.h"

namespace runel::test_support {

// What a call should give. A value compares kind and value exactly: floats by their bits, so the
// sign of zero counts, and any NaN with any NaN unless `exact_nan`; decimals also by their text,
// so the scale counts. A failure is exactly one error, compared by message, place and hints.
struct Expect {
  std::optional<Value> value;
  std::string message;
  Span span = kCall;
  std::vector<std::string> hints;
  bool exact_nan = false;
};

inline Expect gives(Value v) { return Expect{std::move(v), {}, kCall, {}, false}; }
// The same, with a NaN compared by its payload and sign as well.
inline Expect gives_bits(Value v) { return Expect{std::move(v), {}, kCall, {}, true}; }
inline Expect fails(std::string message, Span span = kCall, std::vector<std::string> hints = {}) {
  return Expect{std::nullopt, std::move(message), span, std::move(hints), false};
}

void check(const SourceResult<Value>& result, const Expect& expect);

// A row of a table that calls one function throughout.
struct Case {
  const char* name;
  std::vector<Item> items;
  Expect expect;
};
void run(const NativeFuncData& func, const std::vector<Case>& cases);

// A row that names its own function.
struct FuncCase {
  const char* name;
  const NativeFuncData& func;
  std::vector<Item> items;
  Expect expect;
};
void run(const std::vector<FuncCase>& cases);

}  // namespace runel::test_support
