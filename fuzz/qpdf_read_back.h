// Reading an exported file back with qpdf, for the PDF fuzzers. qpdf's headers only compile as
// C++17 with clang, so the fuzzers see them through this header of plain types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fuzz_read_back {

struct ReadBack {
  size_t pages = 0;
  // The information dictionary's text strings as UTF-8, empty when missing or not a string.
  std::string title;
  std::string author;
  std::string keywords;
  // Marked-content sequences the parent tree gives no element.
  size_t unowned = 0;
  // Link annotations of the pages, those with a key in the parent tree, and those of them whose
  // key does not lead to an element with an /OBJR naming the annotation.
  size_t annotations = 0;
  size_t tagged_annotations = 0;
  size_t unresolved_annotations = 0;
};

// What qpdf reads of the file; nothing when it fails to read it.
std::optional<ReadBack> read_back(const uint8_t* data, size_t size);

}  // namespace fuzz_read_back
