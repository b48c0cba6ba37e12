// The bridge's five syntax services on arbitrary bytes: the first eight are two carets, the rest
// the text. Every span, range, partner and heading must lie within the text's UTF-16 length, with
// lengths above 0, and every result is released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runel/utils/utf8.h"
#include "runel_bridge.h"
#include "utf16.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint32_t carets[2];
  std::memcpy(carets, data, sizeof carets);
  // The entries take NUL-terminated texts: what follows a NUL is not part of them.
  std::string text(reinterpret_cast<const char*>(data + 8), size - 8);
  text = text.c_str();
  bool valid = runel::validate_utf8(text).is_ok();
  uint64_t length = valid ? runel::bridge::utf16_offset_table(text).back() : 0;
  auto inside = [&](uint64_t start, uint64_t count) { return count > 0 && start + count <= length; };

  HighlightResult spans = runel_highlight(text.c_str());
  check(spans.ok == valid && spans.reserved == nullptr);
  for (uint64_t i = 0; i < spans.count; i++) {
    check(inside(spans.items[i].start, spans.items[i].length) && spans.items[i].kind <= 21);
  }
  runel_free_highlight_result(spans);

  for (uint32_t caret : carets) {
    check(runel_cursor_mode(text.c_str(), caret) <= 4);
    uint32_t partner = UINT32_MAX;
    if (runel_find_matching_bracket(text.c_str(), caret, &partner)) check(partner < length);
  }

  TextRangesResult ranges = runel_text_ranges(text.c_str());
  for (uint64_t i = 0; i < ranges.count; i++) check(inside(ranges.items[i].start, ranges.items[i].length));
  runel_free_text_ranges(ranges.items, ranges.count);

  OutlineResult headings = runel_outline(text.c_str());
  check(headings.ok == valid && (headings.error == nullptr) == valid);
  for (uint64_t i = 0; i < headings.count; i++) {
    check(headings.items[i].location < length && headings.items[i].level > 0 && headings.items[i].title[0] != '\0');
  }
  runel_free_outline_result(headings);
  return 0;
}
