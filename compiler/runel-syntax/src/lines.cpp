#include "runel/syntax/lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>

#include "runel/utils/fatal.h"

namespace runel {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

bool is_boundary(std::string_view text, size_t i) {
  return i == 0 || i >= text.size() || !is_continuation(static_cast<unsigned char>(text[i]));
}

// An editor sends the whole text for a keystroke: the unchanged ends are found a block at a time,
// which on a long document costs a twentieth of comparing byte by byte. Long blocks first, as each
// compare is a library call that pays its way only over thousands of bytes; the long block that
// differs is then searched in short ones.
constexpr size_t kCompareBlock = 64;
constexpr size_t kLongCompareBlock = 4096;

// The length of the common prefix of `a` and `b`.
size_t common_prefix(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  for (size_t block : {kLongCompareBlock, kCompareBlock}) {
    while (i + block <= n && std::memcmp(a.data() + i, b.data() + i, block) == 0) i += block;
  }
  while (i < n && a[i] == b[i]) i++;
  return i;
}

// The length of the common suffix of `a` and `b`, at most `limit`.
size_t common_suffix(std::string_view a, std::string_view b, size_t limit) {
  const char* a_end = a.data() + a.size();
  const char* b_end = b.data() + b.size();
  size_t i = 0;
  for (size_t block : {kLongCompareBlock, kCompareBlock}) {
    while (i + block <= limit && std::memcmp(a_end - i - block, b_end - i - block, block) == 0) i += block;
  }
  while (i < limit && *(a_end - 1 - i) == *(b_end - 1 - i)) i++;
  return i;
}

// One character: its byte length, its UTF-16 width and whether it breaks the line.
struct Step {
  size_t len;
  size_t utf16;
  bool is_break;
};

// Decodes the character at `pos < text.size()`. A byte that does not start a complete, well-formed
// sequence is taken alone with width 1. The decoder only ever takes continuation bytes after a lead
// byte, so every other byte starts a character, whatever precedes it; the incremental update relies
// on that to restart the walk at any character boundary.
Step step(std::string_view text, size_t pos) {
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b = at(pos);
  if (b < 0x80) return {1, 1, b >= 0x0A && b <= 0x0D};
  size_t rest = text.size() - pos;
  if (b >= 0xC2 && b <= 0xDF) {
    if (rest < 2 || !is_continuation(at(pos + 1))) return {1, 1, false};
    return {2, 1, b == 0xC2 && at(pos + 1) == 0x85};
  }
  if (b >= 0xE0 && b <= 0xEF) {
    if (rest < 3 || !is_continuation(at(pos + 1)) || !is_continuation(at(pos + 2))) {
      return {1, 1, false};
    }
    unsigned char b1 = at(pos + 1);
    // Overlong forms and surrogates are not characters.
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0)) return {1, 1, false};
    return {3, 1, b == 0xE2 && b1 == 0x80 && (at(pos + 2) == 0xA8 || at(pos + 2) == 0xA9)};
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (rest < 4 || !is_continuation(at(pos + 1)) || !is_continuation(at(pos + 2)) ||
        !is_continuation(at(pos + 3))) {
      return {1, 1, false};
    }
    unsigned char b1 = at(pos + 1);
    if ((b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90)) return {1, 1, false};
    return {4, 2, false};
  }
  return {1, 1, false};
}

// The count of plain bytes (ASCII other than 0x0A-0x0D) that `text` starts with, eight at a time,
// stopping within eight bytes of the end. Each byte's high bit is set in `a` when it is at least
// 0x0A and in `b` when at least 0x0E: exact for the bytes before the first one at or above 0x80,
// the only ones that can carry into the byte above, and that byte stops the run itself.
size_t plain_words(const char* text, size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x8080808080808080;
  size_t at = 0;
  while (at + sizeof(uint64_t) <= size) {
    uint64_t word;
    std::memcpy(&word, text + at, sizeof word);
    const uint64_t a = word + kOnes * (0x80 - 0x0A);
    const uint64_t b = word + kOnes * (0x80 - 0x0E);
    const uint64_t stop = (word | (a & ~b)) & kHigh;
    if (stop != 0) return at + static_cast<size_t>(std::countr_zero(stop)) / 8;
    at += sizeof(uint64_t);
  }
  return at;
}

// Walks `text` from `pos` (a character boundary whose UTF-16 offset is `utf16`) up to `limit` and
// appends every line start found; returns where it stopped, which is one byte past `limit` when a
// carriage return just before it pairs with a line feed at it.
std::pair<size_t, size_t> scan(std::string_view text, size_t pos, size_t utf16, size_t limit,
                               std::vector<LineStart>& out) {
  const size_t len = text.size();
  while (pos < limit) {
    // Most of a source text is plain ASCII: it is passed over a word at a time.
    const size_t plain = plain_words(text.data() + pos, limit - pos);
    pos += plain;
    utf16 += plain;
    if (pos == limit) break;
    unsigned char b = static_cast<unsigned char>(text[pos]);
    // Plain ASCII within the last word's reach; keep it off the decoder too.
    if (b < 0x80 && (b < 0x0A || b > 0x0D)) {
      pos++;
      utf16++;
      continue;
    }
    Step s = step(text, pos);
    pos += s.len;
    utf16 += s.utf16;
    if (!s.is_break) continue;
    if (b == '\r' && pos < len && text[pos] == '\n') {
      pos++;
      utf16++;
    }
    out.push_back({pos, utf16});
  }
  return {pos, utf16};
}

}  // namespace

std::vector<LineStart> lines(std::string_view text) {
  std::vector<LineStart> out;
  out.reserve(4);
  out.push_back({0, 0});
  scan(text, 0, 0, text.size(), out);
  return out;
}

Lines::Lines() : Lines(new_(std::string())) {}

Lines Lines::new_(std::string text) {
  std::vector<LineStart> starts = lines(text);
  return Lines(Arc<Repr>::make(Repr{std::move(text), std::move(starts)}));
}

std::optional<size_t> Lines::byte_to_line(size_t byte) const {
  if (byte > text().size()) return std::nullopt;
  const auto& starts = m_repr->starts;
  auto it = std::upper_bound(starts.begin(), starts.end(), byte,
                             [](size_t b, const LineStart& s) { return b < s.byte; });
  // The first start is 0, so `it` is never the first entry.
  return static_cast<size_t>(it - starts.begin()) - 1;
}

std::optional<size_t> Lines::byte_to_utf16(size_t byte) const {
  auto line = byte_to_line(byte);
  if (!line) return std::nullopt;
  std::string_view t = text();
  const LineStart& start = m_repr->starts[*line];
  size_t pos = start.byte;
  size_t utf16 = start.utf16;
  while (pos < byte) {
    Step s = step(t, pos);
    pos += s.len;
    utf16 += s.utf16;
  }
  if (pos != byte) return std::nullopt;
  return utf16;
}

std::optional<std::pair<size_t, size_t>> Lines::byte_to_line_column(size_t byte) const {
  auto line = byte_to_line(byte);
  if (!line) return std::nullopt;
  std::string_view t = text();
  size_t pos = m_repr->starts[*line].byte;
  size_t column = 0;
  while (pos < byte) {
    pos += step(t, pos).len;
    column++;
  }
  if (pos != byte) return std::nullopt;
  return std::pair{*line, column};
}

std::optional<size_t> Lines::line_column_to_byte(size_t line, size_t column) const {
  const auto& starts = m_repr->starts;
  if (line >= starts.size()) return std::nullopt;
  std::string_view t = text();
  size_t limit = line + 1 < starts.size() ? starts[line + 1].byte : t.size();
  size_t pos = starts[line].byte;
  for (size_t i = 0; i < column; i++) {
    if (pos >= limit) return std::nullopt;
    pos += step(t, pos).len;
  }
  return pos;
}

std::optional<std::pair<size_t, size_t>> Lines::replacement_range(std::string_view new_text) const {
  std::string_view old_text = text();
  const size_t old_len = old_text.size();
  const size_t new_len = new_text.size();
  const size_t shorter = std::min(old_len, new_len);

  size_t prefix = common_prefix(old_text, new_text);
  if (prefix == old_len && prefix == new_len) return std::nullopt;
  while (!is_boundary(old_text, prefix) || !is_boundary(new_text, prefix)) prefix--;

  size_t suffix = common_suffix(old_text, new_text, shorter - prefix);
  while (!is_boundary(old_text, old_len - suffix) || !is_boundary(new_text, new_len - suffix)) {
    suffix--;
  }
  return std::pair{prefix, suffix};
}

void Lines::edit(size_t start, size_t end, std::string_view replacement) {
  std::string_view old_text = text();
  if (start > end || end > old_text.size()) {
    fatal("internal error: line index edit range is outside the text");
  }
  if (!is_boundary(old_text, start) || !is_boundary(old_text, end)) {
    fatal("internal error: line index edit range is not on character boundaries");
  }

  // The replacement may point into the text that is about to change.
  std::string owned;
  std::less<const char*> before;
  if (!replacement.empty() && !before(replacement.data(), old_text.data()) &&
      before(replacement.data(), old_text.data() + old_text.size())) {
    owned.assign(replacement);
    replacement = owned;
  }

  size_t line = *byte_to_line(start);
  auto utf16 = byte_to_utf16(start);
  if (!utf16) fatal("internal error: line index edit start is inside a character");
  const size_t old_end_utf16 = *byte_to_utf16(end);
  bool after_cr = start > 0 && old_text[start - 1] == '\r';

  // Whether a line starts at a position after the replaced bytes depends only on the two bytes
  // around it, which the edit did not touch: those starts are the old ones, shifted. Only the
  // stretch up to the end of the replacement is scanned again.
  const auto& old_starts = m_repr->starts;
  const size_t first_after = static_cast<size_t>(
      std::upper_bound(old_starts.begin(), old_starts.end(), end,
                       [](size_t byte, const LineStart& s) { return byte < s.byte; }) -
      old_starts.begin());

  Repr& repr = m_repr.make_mut();
  repr.text.replace(start, end - start, replacement);
  std::vector<LineStart>& starts = repr.starts;

  // The starts up to the edit's line stay, the shifted old ones are updated in place, and only the
  // ones found again in between move: a keystroke pays no copy of the whole index.
  size_t keep = line + 1;
  size_t rescan = start;
  size_t rescan_utf16 = *utf16;
  // Whether that carriage return ends a line on its own depends on what now follows it.
  if (after_cr) {
    if (starts[line].byte == start) keep--;
    rescan--;
    rescan_utf16--;
  }
  const size_t new_end = start + replacement.size();
  std::vector<LineStart> fresh;
  auto [pos, pos_utf16] = scan(repr.text, rescan, rescan_utf16, new_end, fresh);
  if (pos > new_end) {
    // A carriage return that ends the replacement pairs with the line feed after it; the start
    // behind the pair is one of the shifted old starts.
    fresh.pop_back();
    pos_utf16--;
  }
  starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(keep),
               starts.begin() + static_cast<std::ptrdiff_t>(first_after));
  starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(keep), fresh.begin(), fresh.end());
  // Unsigned arithmetic wraps, so adding the differences gives the shifted offsets either way.
  const size_t byte_shift = new_end - end;
  const size_t utf16_shift = pos_utf16 - old_end_utf16;
  for (size_t i = keep + fresh.size(); i < starts.size(); i++) {
    starts[i].byte += byte_shift;
    starts[i].utf16 += utf16_shift;
  }
}

bool Lines::replace(std::string_view new_text) {
  auto range = replacement_range(new_text);
  if (!range) return false;
  auto [prefix, suffix] = *range;
  size_t old_end = text().size() - suffix;
  size_t new_end = new_text.size() - suffix;
  edit(prefix, old_end, new_text.substr(prefix, new_end - prefix));
  return true;
}

}  // namespace runel
