// Args: the argument record of one call, and the typed extraction of parameters from it.
//
// The record holds the span of the call and a copy-on-write SharedVec of items in source order,
// positional and named ones interleaved as written. Copying a record costs one atomic increment;
// every removal first makes the items unique. The callee owns the record, shrinks it while it takes
// its parameters, and ends with `finish`, which rejects the first item left over.
//
// The same record is the language's `arguments` value: a sink parameter captures one, `arguments(..)`
// builds one, and its methods (defs/foundations/args.toml) read, filter and map it.
//
// Errors land by one rule: a failed cast on the item's value span, an unexpected or misplaced
// argument on the item's own span, a missing argument on the record's span.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/errors.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/span.h"
#include "runel/syntax/spanned.h"
#include "runel/utils/relocatable.h"
#include "runel/utils/shared_vec.h"

namespace runel {

class Array;
class Context;
class Dict;
class Func;
struct Engine;

// One argument: an optional name, the value with the span of its expression, the span of the whole
// argument (for a named one: name, colon and value).
struct Arg {
  std::optional<Str> name;
  Spanned<Value> value;
  Span span;

  std::string debug() const;
};

class Args {
 public:
  Args() = default;
  explicit Args(Span span) : m_span(span) {}
  Args(Span span, SharedVec<Arg> items) : m_span(span), m_items(std::move(items)) {}

  Span span() const { return m_span; }
  void set_span(Span span) { m_span = span; }
  const SharedVec<Arg>& items() const { return m_items; }
  SharedVec<Arg>& items_mut() { return m_items; }
  bool empty() const { return m_items.empty(); }
  // The number of items, positional and named.
  size_t len() const { return m_items.size(); }

  // Inserts a positional item at `index` (0 to the number of items) whose argument span is the
  // record's own span.
  void insert(size_t index, Span span, Value value);
  // Copies of the positional values, in order.
  Array to_pos() const;
  // Copies of the named values by name, in order of first appearance; a later value of a repeated
  // name replaces the earlier one.
  Dict to_named() const;
  // Removes and returns the first `n` positional items, skipping named ones; "not enough arguments"
  // at the record's span when there are fewer (the ones found are removed all the same).
  SourceResult<std::vector<Arg>> consume(size_t n);

  // A copy of the positional value at the index or of the last named value of the name; else the
  // default, else "no positional argument at index 3 and no default value was specified" or
  // "no named argument "x" and no default value was specified".
  MessageResult<Value> at(const ArgumentKey& key, std::optional<Value> default_) const;
  // Field access: the last named value of the name, else "no named argument "x"".
  MessageResult<Value> field(std::string_view name) const;
  // The items whose value `test` maps to true, unchanged and in order. The test is called with the
  // value alone; a result that is no boolean fails at the test's span.
  SourceResult<Args> filter(Engine& engine, Context& context, const Func& test) const;
  // Each item with its name and argument span, and the value `mapper` returns for it (detached).
  SourceResult<Args> map(Engine& engine, Context& context, const Func& mapper) const;

  // The extraction families. Each removes what it takes, also an item whose conversion fails.
  // The templates are thin: the scanning lives in the non-template cores below, which call back
  // into one small converter per type.

  // The first positional item, if any.
  template <class T>
  SourceResult<std::optional<T>> take_positional();
  // The first positional item; "missing argument: what" when there is none.
  template <class T>
  SourceResult<T> expect_positional(std::string_view what);
  // Every item of that name; the last one wins, the first failed conversion stops.
  template <class T>
  SourceResult<std::optional<T>> take_named(std::string_view name);
  // The first positional item that T finds castable, wherever it stands.
  template <class T>
  SourceResult<std::optional<T>> find_positional();
  // A named item if there is one, else a castable positional one.
  template <class T>
  SourceResult<std::optional<T>> take_named_or_find(std::string_view name);
  // Every positional item; every failed conversion is reported.
  template <class T>
  SourceResult<std::vector<T>> take_all();

  // Converts a value with its span into the object at `out`: it fills an `std::optional<T>`, or
  // appends to an `std::vector<T>` for `take_all`.
  using Converter = HintedResult<void> (*)(Value value, Span span, void* out);
  using Castable = bool (*)(const Value& value);
  // The cores: whether an item was taken, or the failure of its conversion at its value's span.
  SourceResult<bool> take_positional_into(Converter convert, void* out);
  SourceResult<void> expect_positional_into(std::string_view what, Converter convert, void* out);
  SourceResult<bool> take_named_into(std::string_view name, Converter convert, void* out);
  SourceResult<bool> find_positional_into(Castable castable, Converter convert, void* out);
  SourceResult<void> take_all_into(Converter convert, void* out);

  // "missing argument: what" at the record's span, or, when the argument was given by name,
  // "the argument `what` is positional" at that item.
  CompilerDiagnostic missing_argument(std::string_view what) const;
  // Rejects the first item left over: "unexpected argument: name" or "unexpected argument".
  SourceResult<void> finish() &&;

  // The left items without the named ones that the right overrides, then all right items.
  friend Args operator+(Args a, Args b);

  // The arguments value's equality: positional values in order, named values by name, spans and the
  // interleaving ignored.
  friend bool operator==(const Args& a, const Args& b);

 private:
  Span m_span = Span::detached();
  SharedVec<Arg> m_items;
};

template <>
inline constexpr bool kTriviallyRelocatable<Args> = true;

static_assert(sizeof(Args) == 16);

// The key of `at` (errors.h): an integer is a positional index, negative ones counting from the end;
// a string, or a symbol's text, is a name.
template <>
struct Reflect<ArgumentKey> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return v.kind() == ValueKind::Int || Reflect<Str>::castable(v); }
};
template <>
struct FromValue<ArgumentKey> {
  static HintedResult<ArgumentKey> from_value(Value v);
};

namespace detail {

template <class T>
struct SpannedCast {
  static HintedResult<T> convert(Value value, Span) { return FromValue<T>::from_value(std::move(value)); }
  static bool castable(const Value& value) { return Reflect<T>::castable(value); }
};
// A Spanned parameter converts to the inner type and keeps the value's span.
template <class U>
struct SpannedCast<Spanned<U>> {
  static HintedResult<Spanned<U>> convert(Value value, Span span) {
    auto inner = FromValue<U>::from_value(std::move(value));
    if (inner.is_err()) return Err(inner.release_error());
    return Spanned<U>(inner.release_value(), span);
  }
  static bool castable(const Value& value) { return Reflect<U>::castable(value); }
};

template <class T>
SourceResult<T> convert_arg(Spanned<Value> value) {
  auto converted = SpannedCast<T>::convert(std::move(value.v), value.span);
  if (converted.is_err()) return Err(converted.error().into_diagnostics(value.span));
  return converted.release_value();
}

// The converters of the cores: into an optional, or onto the end of a vector.
template <class T>
HintedResult<void> convert_into_optional(Value value, Span span, void* out) {
  auto converted = SpannedCast<T>::convert(std::move(value), span);
  if (converted.is_err()) return Err(converted.release_error());
  static_cast<std::optional<T>*>(out)->emplace(converted.release_value());
  return {};
}
template <class T>
HintedResult<void> convert_onto_vector(Value value, Span span, void* out) {
  auto converted = SpannedCast<T>::convert(std::move(value), span);
  if (converted.is_err()) return Err(converted.release_error());
  static_cast<std::vector<T>*>(out)->push_back(converted.release_value());
  return {};
}

}  // namespace detail

template <class T>
SourceResult<std::optional<T>> Args::take_positional() {
  std::optional<T> found;
  RUNEL_TRY(take_positional_into(&detail::convert_into_optional<T>, &found));
  return found;
}

template <class T>
SourceResult<T> Args::expect_positional(std::string_view what) {
  std::optional<T> found;
  RUNEL_TRY(expect_positional_into(what, &detail::convert_into_optional<T>, &found));
  return std::move(*found);
}

template <class T>
SourceResult<std::optional<T>> Args::take_named(std::string_view name) {
  std::optional<T> found;
  // Set rules ask for every field by name, most of them after the given ones are all taken.
  if (m_items.empty()) return found;
  RUNEL_TRY(take_named_into(name, &detail::convert_into_optional<T>, &found));
  return found;
}

template <class T>
SourceResult<std::optional<T>> Args::find_positional() {
  std::optional<T> found;
  RUNEL_TRY(find_positional_into(&detail::SpannedCast<T>::castable, &detail::convert_into_optional<T>, &found));
  return found;
}

template <class T>
SourceResult<std::optional<T>> Args::take_named_or_find(std::string_view name) {
  std::optional<T> found;
  if (m_items.empty()) return found;
  bool named = RUNEL_TRY(take_named_into(name, &detail::convert_into_optional<T>, &found));
  if (!named) RUNEL_TRY(find_positional_into(&detail::SpannedCast<T>::castable, &detail::convert_into_optional<T>, &found));
  return found;
}

template <class T>
SourceResult<std::vector<T>> Args::take_all() {
  std::vector<T> values;
  RUNEL_TRY(take_all_into(&detail::convert_onto_vector<T>, &values));
  return values;
}

}  // namespace runel
