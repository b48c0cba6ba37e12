// The exact match of a raw value against an enumeration's table of names, shared by the settings'
// enumerations. Included by their sources only.
#pragma once

#include <QLatin1String>
#include <QStringView>
#include <cstddef>
#include <optional>

namespace raw_values {

template <class E, std::size_t N>
std::optional<E> find(QStringView raw, const E (&cases)[N], const char* const (&names)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (raw == QLatin1String(names[i])) return cases[i];
  }
  return std::nullopt;
}

}  // namespace raw_values
