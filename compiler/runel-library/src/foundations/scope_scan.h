// The scan of a small scope's entries by name: Scope's own lookups use it until a scope grows an
// index, and Scopes reads small scopes through it on the way out, without a call per scope.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "runel/library/foundations/scope.h"

namespace runel::scope_scan {

// Most scopes are a function's or a block's few locals: up to this many entries a scan beats
// hashing the name, and a scope's index stays empty until it grows past it.
inline constexpr size_t kLinearEntries = 8;

// The position of `name` among `entries`.
inline std::optional<size_t> find(std::span<const Scope::Entry> entries, std::string_view name) {
  for (size_t i = 0; i < entries.size(); i++) {
    // Names mostly differ in length or first byte: tested inline before the library compare.
    const std::string_view key = entries[i].first.view();
    if (key.size() != name.size() || (!name.empty() && key[0] != name[0])) continue;
    if (key == name) return i;
  }
  return std::nullopt;
}

}  // namespace runel::scope_scan
