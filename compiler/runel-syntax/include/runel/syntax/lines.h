// Lines: a text together with the table of its line starts, as UTF-8 byte and UTF-16 offsets.
//
// Owns the text and the table in one shared record. Copying a `Lines` costs one atomic increment
// and shares the record; `edit` makes the record private first, so earlier copies keep the old
// text and table. A shared record is never changed: any number of threads may read copies of one
// `Lines`, but one handle is edited by one thread at a time. A moved-from `Lines` may only be
// assigned to or destroyed.
//
// Line breaks are U+000A, U+000B, U+000C, U+000D, U+0085, U+2028 and U+2029; a carriage return
// followed by a line feed is one break. The first line starts at (0, 0), and every break starts a
// new line, also one that ends the text. The text is valid UTF-8 by contract; a malformed byte is
// still read safely, as one character of UTF-16 width 1.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/utils/arc.h"

namespace runel {

// Where a line starts: its byte offset and the number of UTF-16 code units before it.
struct LineStart {
  size_t byte = 0;
  size_t utf16 = 0;

  friend bool operator==(const LineStart&, const LineStart&) = default;
};

// The line-start table of a text, computed from scratch.
std::vector<LineStart> lines(std::string_view text);

class Lines {
 public:
  // The empty text, with its one line.
  Lines();

  static Lines new_(std::string text);

  std::string_view text() const { return m_repr->text; }
  size_t len_lines() const { return m_repr->starts.size(); }
  std::span<const LineStart> line_starts() const { return m_repr->starts; }

  // The line holding the offset; none beyond the text. The end of the text is a valid offset.
  std::optional<size_t> byte_to_line(size_t byte) const;
  // None beyond the text or inside a character.
  std::optional<size_t> byte_to_utf16(size_t byte) const;
  // (line, column in characters); none beyond the text or inside a character.
  std::optional<std::pair<size_t, size_t>> byte_to_line_column(size_t byte) const;
  // The offset `column` characters after the line's start. A line's break characters count as
  // columns, so the walk may reach the next line's start or the end of the text, but no further.
  std::optional<size_t> line_column_to_byte(size_t line, size_t column) const;

  // (prefix, suffix): the byte lengths of the common start and end that turn the text into
  // `new_text` by replacing only what lies between them, both on character boundaries in both
  // texts and never overlapping; none when the texts are equal.
  std::optional<std::pair<size_t, size_t>> replacement_range(std::string_view new_text) const;

  // Replaces the bytes [start, end) and updates the table from the line holding `start` on. The
  // range must lie inside the text on character boundaries; anything else is a caller bug and
  // ends the process.
  void edit(size_t start, size_t end, std::string_view replacement);

  // Makes the text equal to `new_text` with one minimal `edit`; false when it already was.
  bool replace(std::string_view new_text);

 private:
  struct Repr {
    std::string text;
    std::vector<LineStart> starts;
  };

  explicit Lines(Arc<Repr> repr) : m_repr(std::move(repr)) {}

  Arc<Repr> m_repr;
};

}  // namespace runel
