// Where in a reader's input a node came from: a half-open range of byte offsets, and the line and
// column of a byte for messages. Plain values; they point into text the caller keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runel::formats {

struct ByteRange {
  size_t start = 0, end = 0;
  bool operator==(const ByteRange&) const = default;
};

// 0-based; the column counts characters, not bytes.
struct LineColumn {
  uint64_t line = 0, column = 0;
};

// The line and column of `byte` in UTF-8 `text` (clamped to its end). Walks from the start.
LineColumn line_column_at(std::string_view text, size_t byte);

}  // namespace runel::formats
