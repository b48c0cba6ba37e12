// The failure of a highlighting step: a message in the words of the part that failed (the YAML,
// XML or JSON reader, the regular-expression compiler, or the loader itself), with the zero-based
// line and column it points at when there is one. Columns count characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace runel::highlighting {

struct Error {
  std::string message;
  std::optional<size_t> line;
  std::optional<size_t> column;
};

}  // namespace runel::highlighting
