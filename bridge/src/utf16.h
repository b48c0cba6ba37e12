// Positions cross the C interface in UTF-16 code units, the editor's unit; the compiler counts
// UTF-8 bytes. Both conversions expect valid UTF-8.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace runel::bridge {

// One entry per byte offset and one for the end: entry b is the UTF-16 offset of the character
// that starts at byte b (entries inside a character hold 0); the last entry is the text's UTF-16
// length.
std::vector<uint64_t> utf16_offset_table(std::string_view text);

// The entry at `byte`, or the last one at or past the table's end; 0 for an empty table.
uint64_t utf16_at(const std::vector<uint64_t>& table, uint64_t byte);

// The table's lookups at character boundaries, in a sixteenth of its memory: the UTF-16 offset of
// the first boundary at or after every 64th byte, and a walk of at most 67 bytes from there. For the
// files that diagnostics point into, which may be as large as a document gets.
class Utf16Index {
 public:
  explicit Utf16Index(std::string_view text);
  // The UTF-16 offset at the boundary `byte`; the text's UTF-16 length at or past its end.
  uint64_t at(uint64_t byte) const;

 private:
  struct Mark {
    uint64_t byte;
    uint64_t units;
  };
  std::string_view m_text;
  std::vector<Mark> m_marks;  // mark i: the first boundary at or after byte 64 i
  uint64_t m_length = 0;
};

// The first character boundary whose UTF-16 offset is at least `offset`; the text's length past it.
uint64_t utf16_to_byte_offset(std::string_view text, uint64_t offset);

// The text's length in UTF-16 units: one per character, two for those that take four bytes.
uint64_t utf16_length(std::string_view text);

// The offset as the interface carries it, saturated.
uint32_t narrow_offset(uint64_t offset);

}  // namespace runel::bridge
