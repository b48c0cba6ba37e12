// Fuzzes the line index: a text and a few edits from the input. After every edit the table must
// equal a rebuild and earlier copies must keep their state; every lookup at every offset must
// answer without crashing and agree with its inverse.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/syntax/lines.h"
#include "runel/utils/utf8.h"

namespace {

// Consumes the input front to back; reads past its end give zeros.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  size_t u16() { return byte() | static_cast<size_t>(byte()) << 8; }
  bool done() const { return m_pos >= m_size; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

// Raw bytes reach malformed UTF-8; the alphabet packs breaks and multi-byte characters densely
// enough to hit the carriage-return seam and the UTF-16 counts.
const char* const kAlphabet[] = {"\r", "\n", "\r\n", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                 "\v", "\f", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "a"};

std::string piece(Reader& in, size_t len, bool alphabet) {
  std::string s;
  for (size_t i = 0; i < len && !in.done(); i++) {
    uint8_t b = in.byte();
    if (alphabet) {
      s += kAlphabet[b % std::size(kAlphabet)];
    } else {
      s += static_cast<char>(b);
    }
  }
  return s;
}

bool is_valid(std::string_view text) { return runel::validate_utf8(text).is_ok(); }

bool is_boundary(std::string_view text, size_t i) {
  return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "lines fuzz: %s\n", what);
  std::abort();
}

bool table_equals(const runel::Lines& l, const std::vector<runel::LineStart>& expected) {
  auto starts = l.line_starts();
  return std::equal(starts.begin(), starts.end(), expected.begin(), expected.end());
}

void probe(const runel::Lines& l) {
  const size_t len = l.text().size();
  for (size_t i = 0; i <= len + 1; i++) {
    auto line = l.byte_to_line(i);
    auto utf16 = l.byte_to_utf16(i);
    auto lc = l.byte_to_line_column(i);
    check(line.has_value() == (i <= len), "byte_to_line range");
    check(utf16.has_value() == lc.has_value(), "utf16 and line/column disagree");
    if (!lc) continue;
    check(lc->first == *line, "line/column line");
    check(l.line_column_to_byte(lc->first, lc->second) == i, "line/column round trip");
    // A column counted in bytes overshoots on multi-byte lines; it must still answer safely.
    (void)l.line_column_to_byte(*line, i - l.line_starts()[*line].byte);
  }
  (void)l.line_column_to_byte(l.len_lines(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  uint8_t flags = in.byte();
  bool alphabet = flags & 1;
  size_t edits = (flags >> 1) % 8;

  std::string initial = piece(in, in.u16() % 257, alphabet);
  runel::Lines l = runel::Lines::new_(initial);
  check(table_equals(l, runel::lines(initial)), "new_ differs from lines");
  probe(l);

  for (size_t k = 0; k < edits; k++) {
    std::string_view text = l.text();
    std::vector<size_t> boundaries;
    for (size_t i = 0; i <= text.size(); i++) {
      if (is_boundary(text, i)) boundaries.push_back(i);
    }
    size_t start = boundaries[in.u16() % boundaries.size()];
    size_t end = boundaries[in.u16() % boundaries.size()];
    if (start > end) std::swap(start, end);
    std::string replacement = piece(in, in.byte() % 32, alphabet);

    const runel::Lines before = l;
    const std::string old_text(text);
    const std::vector<runel::LineStart> old_table(before.line_starts().begin(),
                                                  before.line_starts().end());
    std::string expected = old_text;
    expected.replace(start, end - start, replacement);

    l.edit(start, end, replacement);
    check(l.text() == expected, "edited text");
    // The table follows a rebuild for the valid UTF-8 the index is made for; malformed bytes may
    // decode differently around the seam, and there only the absence of crashes is checked.
    if (is_valid(old_text) && is_valid(expected)) {
      check(table_equals(l, runel::lines(expected)), "edit table");
    } else {
      // Outside valid UTF-8 the table may follow another decoding around the seam, and later edits
      // keep what they do not rescan; start the next edit from a table of the text as it is.
      l = runel::Lines::new_(std::string(l.text()));
    }
    check(before.text() == old_text && table_equals(before, old_table), "copy disturbed");
  }
  probe(l);

  // The minimal replacement back to the first text always starts on a boundary of both texts.
  bool differed = l.text() != initial;
  bool valid = is_valid(l.text()) && is_valid(initial);
  check(l.replace(initial) == differed, "replace result");
  check(l.text() == initial, "replace text");
  if (valid) check(table_equals(l, runel::lines(initial)), "replace table");
  return 0;
}
