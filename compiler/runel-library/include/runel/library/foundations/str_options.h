// Settings that are one of a few fixed strings ("butt", "round", "square"): the table shape and the
// cast steps they share.
//
// A table lists its options in the order of the enum's variants, so a variant indexes its own row;
// the order is also the order in which the mismatch message lists them. Tables are constexpr
// statics; these helpers only read them.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "runel/library/foundations/cast.h"

namespace runel {

template <class E>
struct StrOption {
  E variant;
  std::string_view name;   // the string in the language
  std::string_view debug;  // the variant's name in debug texts
  std::string_view docs;   // one documentation line per accepted string
};

// The accepted strings with their documentation, in table order.
template <class E, size_t N>
CastInfo str_options_input(const StrOption<E> (&options)[N]) {
  CastInfo info = CastInfo::value(Value::str(options[0].name), options[0].docs);
  for (size_t i = 1; i < N; i++) info = std::move(info) + CastInfo::value(Value::str(options[i].name), options[i].docs);
  return info;
}

// The row whose string equals the value exactly, or null.
template <class E, size_t N>
const StrOption<E>* find_str_option(const StrOption<E> (&options)[N], const Value& v) {
  if (v.kind() != ValueKind::Str) return nullptr;
  for (const StrOption<E>& option : options) {
    if (v.as<Str>().view() == option.name) return &option;
  }
  return nullptr;
}

template <class E, size_t N>
const StrOption<E>& str_option_of(const StrOption<E> (&options)[N], E variant) {
  return options[static_cast<size_t>(variant)];
}

// The variant of a string in the table; anything else fails with the mismatch listing them all.
template <class E, size_t N>
HintedResult<E> str_option_from_value(const StrOption<E> (&options)[N], const Value& v) {
  if (const StrOption<E>* option = find_str_option(options, v)) return option->variant;
  return Err(str_options_input(options).error(v));
}

}  // namespace runel
