/*
 * Carries out array and dictionary calls that change a value in place or hand out a pointer to an
 * element inside it. The two entry points check the kind of `place` and the method name, then take
 * arguments off their own `args` one by one. Leftover arguments are rejected only after the
 * operation has succeeded, so an error from the operation itself is the one reported. Plain error
 * messages get the span of the call on the way out.
 */
#include "methods.h"

#include <optional>
#include <string>
#include <utility>

#include "code.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/str.h"

namespace runel {

namespace {

template <class T>
SourceResult<T> at_span(MessageResult<T> result, Span span) {
  if (result.is_err()) return Err(error_at(span, result.release_error()));
  return result.release_value();
}

// A name other than `pop`, `push` or `insert` is run as `remove`, so the caller must let through
// only names that `is_mutating_method` accepts.
SourceResult<Value> array_method(Array& array, std::string_view name, Args& args, Span span) {
  if (name == "pop") return at_span(array.pop(), span);
  if (name == "push") {
    Value value = RUNEL_TRY(args.expect_positional<Value>("value"));
    array.push(std::move(value));
    return Value::none();
  }
  if (name == "insert") {
    int64_t index = RUNEL_TRY(args.expect_positional<int64_t>("index"));
    Value value = RUNEL_TRY(args.expect_positional<Value>("value"));
    MessageResult<void> inserted = array.insert(index, std::move(value));
    if (inserted.is_err()) return Err(error_at(span, inserted.release_error()));
    return Value::none();
  }
  int64_t index = RUNEL_TRY(args.expect_positional<int64_t>("index"));
  std::optional<Value> default_ = RUNEL_TRY(args.take_named<Value>("default"));
  return at_span(array.remove(index, std::move(default_)), span);
}

SourceResult<Value> dict_method(Dict& dict, std::string_view name, Args& args, Span span) {
  // Both methods start with the key, so it is taken before the name is looked at; a name other
  // than `insert` is run as `remove`.
  Str key = RUNEL_TRY(args.expect_positional<Str>("key"));
  if (name == "insert") {
    Value value = RUNEL_TRY(args.expect_positional<Value>("value"));
    dict.insert(std::move(key), std::move(value));
    return Value::none();
  }
  std::optional<Value> default_ = RUNEL_TRY(args.take_named<Value>("default"));
  return at_span(dict.remove(key.view(), std::move(default_)), span);
}

}  // namespace

bool is_mutating_method(std::string_view name) {
  // Asked for every method call: the length rules out most names before any compare.
  switch (name.size()) {
    case 3: return name == "pop";
    case 4: return name == "push";
    case 6: return name == "insert" || name == "remove";
    default: return false;
  }
}

SharedString missing_method_error(Type type, std::string_view name) {
  return SharedString("type " + std::string(type.long_name()) + " has no method `" + std::string(name) + "`");
}

SourceResult<Value> call_mutating_method(Value& place, std::string_view name, Args args, Span span) {
  // The missing-method error is the starting value, so `push` on a dictionary, or a call on a
  // number, ends with it and leaves `place` untouched.
  SourceResult<Value> result = Err(error_at(span, missing_method_error(place.ty(), name)));
  if (place.is<Array>() && is_mutating_method(name)) {
    result = array_method(place.as_mut<Array>(), name, args, span);
  } else if (place.is<Dict>() && (name == "insert" || name == "remove")) {
    result = dict_method(place.as_mut<Dict>(), name, args, span);
  } else {
    return result;
  }
  if (result.is_err()) return result;
  // For an array of two, `push(3, 4)` appends 3, then 4 is rejected here: the call fails, but the
  // array has three elements.
  RUNEL_TRY(std::move(args).finish());
  return result;
}

SourceResult<Value*> access_method_place(Value& place, std::string_view name, Args args, Span span) {
  Value* found = nullptr;
  if (place.is<Array>() && (name == "at" || name == "first" || name == "last")) {
    Array& array = place.as_mut<Array>();
    if (name == "at") {
      int64_t index = RUNEL_TRY(args.expect_positional<int64_t>("index"));
      found = RUNEL_TRY(at_span(array.at_mut(index), span));
    } else {
      found = RUNEL_TRY(at_span(name == "first" ? array.first_mut() : array.last_mut(), span));
    }
  } else if (place.is<Dict>() && name == "at") {
    Str key = RUNEL_TRY(args.expect_positional<Str>("key"));
    HintedResult<Value*> entry = place.as_mut<Dict>().at_mut(key.view());
    if (entry.is_err()) return Err(entry.error().into_diagnostics(span));
    found = entry.value();
  } else {
    // The type may well have the method; it just answers a fresh value, not a place.
    if (place.ty().scope().get(name) != nullptr) return Err(error_at(span, SharedString("cannot mutate a temporary value")));
    return Err(error_at(span, missing_method_error(place.ty(), name)));
  }
  // Only the index or key was taken, so `at(0, default: 1)` finds its element and is then rejected
  // for the leftover `default`.
  RUNEL_TRY(std::move(args).finish());
  return found;
}

}  // namespace runel
