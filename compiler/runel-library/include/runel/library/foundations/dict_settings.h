// Reading structured settings out of a dictionary key by key: margins, per-side and per-corner
// values. Each key is removed as it is read, so that `Dict::finish` can name the keys left over.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/dict.h"

namespace runel {

// The key's value cast as T, removed from the dictionary; absent when the key is.
template <class T>
HintedResult<std::optional<T>> take_optional(Dict& dict, std::string_view key) {
  std::optional<Value> value = dict.remove(key);
  if (!value) return std::optional<T>();
  T entry = RUNEL_TRY(from_value<T>(std::move(*value)));
  return std::optional<T>(std::move(entry));
}

// `first` when it is present, else the wider setting it falls back to.
template <class T>
std::optional<T> or_else(std::optional<T> first, const std::optional<T>& fallback) {
  return first ? std::move(first) : fallback;
}

}  // namespace runel
