// Calling a native function's record the way the evaluator does: a fresh engine and context, the
// call at `kCall` and each argument at `item_span` of its position.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "runel/library/diag.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/span.h"

namespace runel::test_support {

inline const Span kCall = Span::from_raw(0x0001'0000'0000'0005);
inline Span item_span(size_t i) { return Span::from_raw(0x0001'0000'0000'0010 + i); }

// One argument: positional when `name` is null.
struct Item {
  const char* name;
  Value value;
};

inline Item pos(Value v) { return {nullptr, std::move(v)}; }
inline Item named(const char* name, Value v) { return {name, std::move(v)}; }

SourceResult<Value> call(const NativeFuncData& func, std::vector<Item> items);
// The argument record such a call hands over, for code that reads records directly.
Args make_args(std::vector<Item> items);

// A record with nothing but a name and an entry (one that returns none by default): enough to build
// function values whose identity, text or hash is under test.
NativeFuncData bare_native(std::string_view name, NativeFuncData::Entry entry = nullptr);
// Checks that the call failed with exactly one error, `message` at `span`.
void expect_one_error(const Diagnostics& errors, std::string_view message, Span span);
template <class T>
void expect_one_error(const SourceResult<T>& result, std::string_view message, Span span) {
  ASSERT_TRUE(result.is_err());
  expect_one_error(result.error(), message, span);
}

// Only positional arguments.
SourceResult<Value> call_positional(const NativeFuncData& func, std::vector<Value> values);

}  // namespace runel::test_support
