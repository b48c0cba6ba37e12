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

// The first character boundary whose UTF-16 offset is at least `offset`; the text's length past it.
uint64_t utf16_to_byte_offset(std::string_view text, uint64_t offset);

// The offset as the interface carries it, saturated.
uint32_t narrow_offset(uint64_t offset);

}  // namespace runel::bridge
