#include "utf16.h"

#include "runel/utils/utf8.h"

namespace runel::bridge {

namespace {

// A lead byte of four-byte UTF-8 is the one thing that takes two UTF-16 units.
uint64_t units_of(size_t width) { return width == 4 ? 2 : 1; }

size_t width_at(std::string_view text, size_t at) {
  size_t width = utf8_char_width(static_cast<unsigned char>(text[at]));
  // Valid UTF-8 never ends inside a character; the guard keeps a broken caller inside the text.
  if (width == 0 || at + width > text.size()) return 1;
  return width;
}

}  // namespace

std::vector<uint64_t> utf16_offset_table(std::string_view text) {
  std::vector<uint64_t> table(text.size() + 1, 0);
  uint64_t units = 0;
  for (size_t at = 0; at < text.size();) {
    size_t width = width_at(text, at);
    table[at] = units;
    units += units_of(width);
    at += width;
    table[at] = units;
  }
  return table;
}

uint64_t utf16_at(const std::vector<uint64_t>& table, uint64_t byte) {
  if (table.empty()) return 0;
  return byte < table.size() ? table[byte] : table.back();
}

Utf16Index::Utf16Index(std::string_view text) : m_text(text) {
  m_marks.reserve(text.size() / 64 + 1);
  uint64_t units = 0;
  size_t at = 0;
  for (size_t mark = 0; mark < text.size(); mark += 64) {
    for (; at < mark; at += width_at(text, at)) units += units_of(width_at(text, at));
    m_marks.push_back(Mark{at, units});
  }
  for (; at < text.size(); at += width_at(text, at)) units += units_of(width_at(text, at));
  m_length = units;
}

uint64_t Utf16Index::at(uint64_t byte) const {
  if (byte >= m_text.size()) return m_length;
  size_t i = static_cast<size_t>(byte / 64);
  // The mark of this stretch may lie past `byte` when a character crosses the stretch's start.
  if (m_marks[i].byte > byte) i--;
  uint64_t units = m_marks[i].units;
  for (size_t at = m_marks[i].byte; at < byte; at += width_at(m_text, at)) units += units_of(width_at(m_text, at));
  return units;
}

uint64_t utf16_length(std::string_view text) {
  uint64_t units = 0;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

uint64_t utf16_to_byte_offset(std::string_view text, uint64_t offset) {
  uint64_t units = 0;
  size_t at = 0;
  while (at < text.size() && units < offset) {
    size_t width = width_at(text, at);
    units += units_of(width);
    at += width;
  }
  return at;
}

uint32_t narrow_offset(uint64_t offset) { return offset > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(offset); }

}  // namespace runel::bridge
