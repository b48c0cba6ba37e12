// Calling a native function's record the way the evaluator does: a fresh engine and context, the
// call at `kCall` and each argument at `item_span` of its position. Also the small value builders
// and table runners that the call tests share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/capability.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/native_func.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/dir.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/span.h"
#include "stub_routines.h"

namespace runel::test_support {

inline const Span kCall = Span::from_raw(0x0001'0000'0000'0005);

// An engine over a fresh sink and a root route, for code that takes one.
struct EngineFixture {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, test_support::stub_routines()};
};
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

// An array of the items, an array of the integers, a string.
Value arr(std::initializer_list<Value> items);
Value ints(std::initializer_list<int64_t> values);
Value s(std::string_view text);

// Where a diagnostic landed: "call", `item` and the argument's position, or "elsewhere".
std::string place(const DiagSpan& span, std::string_view item = "arg");

// How a table shows a call's result, so that one string compares the whole outcome.
using Outcome = std::string (*)(const SourceResult<Value>& result);

// A row calling a function of its own.
struct CallCase {
  const char* name;
  const NativeFuncData* func;
  std::vector<Item> items;
  std::string expected;
};
void run_calls(const std::vector<CallCase>& cases, Outcome outcome);

// A row of a table that calls one function throughout.
struct ArgsCase {
  const char* name;
  std::vector<Item> items;
  std::string expected;
};
void run_calls(const NativeFuncData& func, const std::vector<ArgsCase>& cases, Outcome outcome);

// Records whose spans lie in a file of their own, for code that needs a span's file: the call at
// 1, item i with its argument at 10 + 2i and its value at 11 + 2i.
class FileRecords {
 public:
  explicit FileRecords(std::string_view path);

  Span at(uint64_t n) const { return Span::from_number(m_file, n); }
  Span call() const { return at(1); }
  Span arg_span(size_t i) const { return at(10 + 2 * i); }
  Span value_span(size_t i) const { return at(11 + 2 * i); }
  Args make(std::vector<Item> items) const;

 private:
  FileId m_file;
};

// The failure's message, or "(ok)".
template <class T>
std::string message_of(const HintedResult<T>& result) {
  return result.is_err() ? result.error().message().str() : "(ok)";
}

// A chain of one link onto `styles`, which are kept for the rest of the test run (chains only
// borrow their lists).
StyleChain kept_chain(Styles styles);
// Chains whose text size (what ems resolve against) or text direction is set.
StyleChain text_size_chain(Abs size);
StyleChain text_dir_chain(Dir dir);

// A dictionary of the entries, in order.
Value dict(std::vector<std::pair<const char*, Value>> entries);

// The element's field of this name (external ones included); a missing name fails the test.
const FieldVtable& field_named(const ContentVtable& element, std::string_view name);
// The element built from these arguments, and the styles of a set rule with them.
SourceResult<Content> construct_with(const ContentVtable& element, std::vector<Item> items);
SourceResult<Styles> set_with(const ContentVtable& element, std::vector<Item> items);

// An element's fields as the catalogue writes them: the name, then the kind (PR, PVR, PS, X, Y)
// unless the field is named and settable.
std::vector<std::string> catalogue_fields(const ContentVtable& element);
// The same on one line, joined with ", ".
std::string catalogue_line(const ContentVtable& element);
// The capabilities that the element answers, in declaration order.
std::vector<Capability> capabilities_of(const ContentVtable& element);

}  // namespace runel::test_support
