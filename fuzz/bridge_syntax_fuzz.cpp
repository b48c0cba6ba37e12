// The bridge's five syntax services on arbitrary bytes: the first eight are two carets, the rest
// the text. Every span, range, partner and heading must lie within the text's UTF-16 length, with
// lengths above 0, and every result is released. The colouring, which builds on the previous
// input's spans, must equal that of a fresh parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "highlight.h"
#include "highlight_spans.h"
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
  if (valid) {
    std::vector<HighlightSpanRecord> fresh =
        runel::bridge::collect_highlight_spans(runel::bridge::main_source_from_text(text).root(), text).spans;
    check(fresh.size() == spans.count);
    for (uint64_t i = 0; i < spans.count; i++) {
      check(fresh[i].start == spans.items[i].start && fresh[i].length == spans.items[i].length &&
            fresh[i].kind == spans.items[i].kind);
    }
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
