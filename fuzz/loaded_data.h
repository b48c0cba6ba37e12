// The data loaders' fuzz targets read their input as detached data, and a failed read must be
// exactly one error that names its format.
#pragma once

#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "loading/mod.h"

namespace fuzz {

inline runel::LoadedData loaded(runel::Bytes bytes) {
  return runel::LoadedData{runel::Span::detached(), std::nullopt, std::move(bytes)};
}

inline runel::LoadedData loaded(std::string_view text) { return loaded(runel::Bytes::from_string(text)); }

// Aborts unless `result` failed with one error; when `prefix` is given, its text starts so.
template <typename Result>
void expect_one_error(const Result& result, std::string_view prefix = {}) {
  if (result.error().size() != 1 || !result.error()[0].message.view().starts_with(prefix)) std::abort();
}

}  // namespace fuzz
