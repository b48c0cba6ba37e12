#include "glyph_text.h"

namespace runel::pdf_writer {

namespace {

// The code point of UTF-8 text starting at `at` and its length; a stray byte stands for itself.
std::pair<uint32_t, uint32_t> decode_at(std::string_view text, uint32_t at) {
  auto c = static_cast<unsigned char>(text[at]);
  uint32_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (len == 1 || at + len > text.size()) return {c, 1};
  uint32_t cp = c & (0xFF >> (len + 1));
  for (uint32_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  return {cp, len};
}

// Where the code point that ends before `end` starts.
uint32_t start_before(std::string_view text, uint32_t begin, uint32_t end) {
  uint32_t at = end - 1;
  while (at > begin && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

bool blank(uint32_t cp) { return cp == ' ' || cp == '\t'; }

}  // namespace

bool default_ignorable(uint32_t cp) {
  if (cp < 0xAD) return false;
  return cp == 0xAD || cp == 0x34F || cp == 0x61C || (cp >= 0x115F && cp <= 0x1160) || (cp >= 0x17B4 && cp <= 0x17B5) ||
         (cp >= 0x180B && cp <= 0x180F) || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2060 && cp <= 0x206F) || cp == 0x3164 || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF ||
         cp == 0xFFA0 || (cp >= 0xFFF0 && cp <= 0xFFF8) || (cp >= 0x1BCA0 && cp <= 0x1BCA3) ||
         (cp >= 0x1D173 && cp <= 0x1D17A) || (cp >= 0xE0000 && cp <= 0xE0FFF);
}

std::pair<uint32_t, uint32_t> shown_text(std::string_view text, uint32_t start, uint32_t end) {
  if (start >= end || end > text.size()) return {start, end};
  // Nearly every cluster starts and ends with a letter or a mark: nothing to leave out.
  auto first = static_cast<unsigned char>(text[start]), last = static_cast<unsigned char>(text[end - 1]);
  if (first > ' ' && first < 0x80 && last > ' ' && last < 0x80) return {start, end};
  auto trim = [&](uint32_t& s, uint32_t& e, auto&& drop) {
    while (s < e) {
      auto [cp, len] = decode_at(text, s);
      if (!drop(cp)) break;
      s += len;
    }
    while (s < e) {
      uint32_t at = start_before(text, s, e);
      if (!drop(decode_at(text, at).first)) break;
      e = at;
    }
  };
  uint32_t s = start, e = end;
  trim(s, e, default_ignorable);
  if (s == e) return {start, end};
  uint32_t ts = s, te = e;
  trim(ts, te, blank);
  if (ts < te) return {ts, te};
  return {s, e};
}

}  // namespace runel::pdf_writer
