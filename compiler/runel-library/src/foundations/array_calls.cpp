// The array methods that call the functions a document passes in or combine items with operators.
//
// A failing function call ends the method with its diagnostics, unchanged; results gathered before
// it are dropped and items not yet reached are never passed on.
#include <utility>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/compare.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/logic.h"
#include "runel/library/foundations/ops.h"
#include "runel/library/gen/foundations/array.gen.h"

namespace runel::array {

// Builds a one-item argument list placed at the function's span, so the argument carries the
// function's position. The value is handed over; callers that need it afterwards must pass a copy.
// The filter and map of arguments go through here too.
SourceResult<Value> call_func(const Func& func, Engine& engine, Context& context, Value first) {
  Args args(func.span());
  args.insert(0, func.span(), std::move(first));
  return func.call_impl(engine, context, std::move(args));
}

// The order is part of the contract: `fold` and `reduce` pass the accumulated value first and the
// next item second.
SourceResult<Value> call_func(const Func& func, Engine& engine, Context& context, Value first, Value second) {
  Args args(func.span());
  args.insert(0, func.span(), std::move(first));
  args.insert(1, func.span(), std::move(second));
  return func.call_impl(engine, context, std::move(args));
}

namespace {

// Whether the test accepts the item; a result that is no boolean fails at the test function.
SourceResult<bool> passes(const Func& test, Engine& engine, Context& context, Value item) {
  Value result = RUNEL_TRY(call_func(test, engine, context, std::move(item)));
  // The cast is checked by hand because its error has no source position yet; a failed call above
  // already comes with complete diagnostics.
  HintedResult<bool> answer = FromValue<bool>::from_value(std::move(result));
  if (answer.is_err()) return Err(answer.error().into_diagnostics(test.span()));
  return answer.release_value();
}

// The value that decides whether two items are duplicates: the key's result, or the item.
SourceResult<Value> dedup_value(const std::optional<Func>& key, Engine& engine, Context& context, Value item) {
  // Without a key no function runs, so this path cannot fail.
  if (!key) return item;
  return call_func(*key, engine, context, std::move(item));
}

}  // namespace

// The searches stop early, so they read the items in place: taking them all out first would copy
// the whole array whenever it is shared.
SourceResult<std::optional<Value>> find(Engine& engine, Context& context, Array self_, Func searcher) {
  for (const Value& item : self_) {
    // The test receives a copy, as the item itself is still needed for the result.
    if (RUNEL_TRY(passes(searcher, engine, context, item))) return std::optional<Value>(item);
  }
  return std::optional<Value>();
}

// Yields the zero-based place of the first accepted item, or an empty optional when the test
// accepts none. The test is not called again after a match.
SourceResult<std::optional<int64_t>> position(Engine& engine, Context& context, Array self_, Func searcher) {
  int64_t i = 0;
  for (const Value& item : self_) {
    if (RUNEL_TRY(passes(searcher, engine, context, item))) return std::optional<int64_t>(i);
    i++;
  }
  return std::optional<int64_t>();
}

SourceResult<Array> filter(Engine& engine, Context& context, Array self_, Func test) {
  Array out;
  for (Value& item : std::move(self_).into_values()) {
    // The item is copied into the test and moved to the output only once accepted; moving it into
    // the call would leave nothing to keep.
    if (RUNEL_TRY(passes(test, engine, context, item))) out.push(std::move(item));
  }
  return out;
}

SourceResult<Array> map(Engine& engine, Context& context, Array self_, Func mapper) {
  Array out;
  // The size must be read before the loop, since `into_values` empties `self_`.
  out.reserve(self_.size());
  for (Value& item : std::move(self_).into_values()) {
    out.push(RUNEL_TRY(call_func(mapper, engine, context, std::move(item))));
  }
  return out;
}

// Each call consumes the accumulator and its result replaces it. Adding up `(1, 2, 3)` from 0 goes
// through 1, 3 and 6. An empty array returns `init` without a call.
SourceResult<Value> fold(Engine& engine, Context& context, Array self_, Value init, Func folder) {
  Value acc = std::move(init);
  for (Value& item : std::move(self_).into_values()) {
    acc = RUNEL_TRY(call_func(folder, engine, context, std::move(acc), std::move(item)));
  }
  return acc;
}

// The first item serves as the start value, so n items cause n - 1 calls. A single item comes back
// untouched without a call, and an empty array gives none instead of an error.
SourceResult<Value> reduce(Engine& engine, Context& context, Array self_, Func reducer) {
  std::vector<Value> items = std::move(self_).into_values();
  if (items.empty()) return Value::none();
  Value acc = std::move(items.front());
  for (size_t i = 1; i < items.size(); i++) {
    acc = RUNEL_TRY(call_func(reducer, engine, context, std::move(acc), std::move(items[i])));
  }
  return acc;
}

// Stops at the first accepted item, so later ones are never tested. An empty array gives false.
SourceResult<bool> any(Engine& engine, Context& context, Array self_, Func test) {
  for (Value& item : std::move(self_).into_values()) {
    if (RUNEL_TRY(passes(test, engine, context, std::move(item)))) return true;
  }
  return false;
}

// Stops at the first rejected item. An empty array gives true, as nothing in it fails the test.
SourceResult<bool> all(Engine& engine, Context& context, Array self_, Func test) {
  for (Value& item : std::move(self_).into_values()) {
    if (!RUNEL_TRY(passes(test, engine, context, std::move(item)))) return false;
  }
  return true;
}

namespace {

using Combine = HintedResult<Value> (*)(Value, Value);

// Folds from the left with `combine`, so `(1, 2, 3)` with addition gives 3 and then 6. The default
// stands in for an empty array only and is never combined with items. A single item is returned
// without calling `combine`, hence without a check that the operator accepts it.
HintedResult<Value> combine_all(Array self_, std::optional<Value> default_, Combine combine, const char* empty) {
  std::vector<Value> items = std::move(self_).into_values();
  if (items.empty()) {
    if (default_) return std::move(*default_);
    return Err(HintedString(SharedString(empty)));
  }
  Value acc = std::move(items.front());
  for (size_t i = 1; i < items.size(); i++) acc = RUNEL_TRY(combine(std::move(acc), std::move(items[i])));
  return acc;
}

}  // namespace

HintedResult<Value> sum(Array self_, std::optional<Value> default_) {
  return combine_all(std::move(self_), std::move(default_), ops::add,
                     "cannot calculate sum of empty array with no default");
}

HintedResult<Value> product(Array self_, std::optional<Value> default_) {
  return combine_all(std::move(self_), std::move(default_), ops::mul,
                     "cannot calculate product of empty array with no default");
}

// `last` replaces the separator in the final gap: joining "a", "b" and "c" with ", " and " and "
// gives "a, b and c". With two items the only gap is also the final one, so `last` is used and the
// separator is not. An empty array returns the default, or none, before any joining.
MessageResult<Value> join(Array self_, std::optional<Value> separator, std::optional<Value> last,
                          std::optional<Value> default_) {
  if (self_.empty()) return default_ ? std::move(*default_) : Value::none();
  Value sep = separator ? std::move(*separator) : Value::none();
  std::vector<Value> items = std::move(self_).into_values();
  Value result;
  for (size_t i = 0; i < items.size(); i++) {
    if (i > 0) {
      bool final_gap = last && i + 1 == items.size();
      // `last` may be moved because the final gap comes once; `sep` is copied because it can serve
      // several gaps.
      result = RUNEL_TRY(ops::join(std::move(result), final_gap ? std::move(*last) : sep));
    }
    result = RUNEL_TRY(ops::join(std::move(result), std::move(items[i])));
  }
  return result;
}

// Keeps the first of equal items and the original order. Candidates are compared with the kept
// items only, so the work grows with the square of the number of distinct ones. With a key and
// three distinct items there are three calls for the probes and 0 + 1 + 2 for the comparisons, six
// in all.
SourceResult<Array> dedup(Engine& engine, Context& context, Array self_, std::optional<Func> key) {
  Array kept;
  for (Value& candidate : std::move(self_).into_values()) {
    // The key gets a copy, because the candidate itself is stored if it proves new.
    Value probe = RUNEL_TRY(dedup_value(key, engine, context, candidate));
    bool duplicate = false;
    // Comparison values are recomputed for every pair: a key may not be called fewer times.
    for (const Value& other : kept) {
      Value against = RUNEL_TRY(dedup_value(key, engine, context, other));
      if (ops::equal(probe, against)) {
        duplicate = true;
        break;
      }
    }
    if (!duplicate) kept.push(std::move(candidate));
  }
  return kept;
}

}  // namespace runel::array
