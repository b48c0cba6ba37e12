// The dictionary constructor and the methods of the dictionary type.
#include "runel/library/gen/foundations/dict.gen.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/func.h"

namespace runel::dict {

namespace {

// The function with its own span, or the argument's when it was made without one (library
// functions): every call and every failure about its result lands there.
Func placed(Spanned<Func> func) { return std::move(func.v).spanned(func.span); }

}  // namespace

// The cast to ToDict has already done the conversion; only the finished dictionary is moved out
// here.
Dict construct(ToDict value) { return std::move(value.dict); }

size_t len(Dict self_) { return self_.len(); }

MessageResult<Value> at(Dict self_, Str key, std::optional<Value> default_) {
  return self_.at(key.view(), std::move(default_));
}

NoneValue insert(Dict self_, Str key, Value value) {
  self_.insert(std::move(key), std::move(value));
  return {};
}

MessageResult<Value> remove(Dict self_, Str key, std::optional<Value> default_) {
  return self_.remove(key.view(), std::move(default_));
}

// Keys, values and pairs walk the dictionary in the same iteration order, so for one unchanged
// dictionary index i of each result describes the same entry.
Array keys(Dict self_) {
  Array out;
  out.reserve(self_.size());
  for (const auto& [key, value] : self_) out.push(Value(key));
  return out;
}

Array values(Dict self_) {
  Array out;
  out.reserve(self_.size());
  for (const auto& [key, value] : self_) out.push(value);
  return out;
}

Array pairs(Dict self_) {
  Array out;
  out.reserve(self_.size());
  // The inner array is wrapped in a Value so that it goes in as one element: an entry a: 1 adds
  // the single item ("a", 1), not two items.
  for (const auto& [key, value] : self_) out.push(Value(Array{Value(key), value}));
  return out;
}

// The test sees the value alone, never the key. With a: 1 and b: 5, a test for more than 2 leaves
// only b: 5. The first failing call ends the loop and the partial result is dropped.
SourceResult<Dict> filter(Engine& engine, Context& context, Dict self_, Spanned<Func> test) {
  const Func func = placed(std::move(test));
  Dict out;
  for (auto& [key, value] : std::move(self_).into_iter()) {
    // The value is passed without a move, unlike in map, because a kept entry still has to hand it
    // to the output below.
    Value verdict = RUNEL_TRY(array::call_func(func, engine, context, value));
    HintedResult<bool> keep = FromValue<bool>::from_value(std::move(verdict));
    // A verdict that does not cast to a boolean is an error at the function's span, not a silent
    // false.
    if (keep.is_err()) return Err(keep.error().into_diagnostics(func.span()));
    if (keep.value()) out.insert(std::move(key), std::move(value));
  }
  return out;
}

SourceResult<Dict> map(Engine& engine, Context& context, Dict self_, Spanned<Func> mapper) {
  const Func func = placed(std::move(mapper));
  Dict out;
  for (auto& [key, value] : std::move(self_).into_iter()) {
    // The old value may be moved into the call since the mapped one replaces it; the key stays out
    // of the call and is reused as it was.
    Value mapped = RUNEL_TRY(array::call_func(func, engine, context, std::move(value)));
    out.insert(std::move(key), std::move(mapped));
  }
  return out;
}

}  // namespace runel::dict
