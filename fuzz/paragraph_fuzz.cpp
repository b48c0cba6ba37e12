// Breaks arbitrary text into lines: the first bytes pick the width, the mode, the language and
// whether the paragraph is justified, the rest is read as lossy UTF-8. Any mix of scripts,
// directions, control characters and huge words must break without a crash or a hang; the lines
// come in text order, none overlaps the next, every byte lies in one of them, and none spans a
// mandatory break.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/linebreak.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/text/text_elem.h"
#include "runel/utils/utf8.h"

namespace {

using namespace runel;

constexpr size_t kMaxInput = 2048;

const MemoryWorld& fuzz_world() {
  static MemoryWorld* world = [] {
    auto* w = new MemoryWorld(default_library(), "/main.rnl", "");
    w->add_builtin_fonts();
    return w;
  }();
  return *world;
}

std::string lossy_utf8(const uint8_t* data, size_t size) {
  std::string out;
  int32_t len = static_cast<int32_t>(size);
  for (int32_t i = 0; i < len;) {
    UChar32 c;
    U8_NEXT(data, i, len, c);
    push_utf8(out, c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

// The smallest and largest byte offsets that the line's items cover.
std::pair<size_t, size_t> line_extent(const PreparedParagraph& prepared, const InlineLine& line) {
  size_t lo = std::numeric_limits<size_t>::max();
  size_t hi = 0;
  for (const LineEntry& entry : line.items) {
    // Hyphens the line adds sit before or after all of its text.
    if (entry.key() == 0 || entry.key() > prepared.items.size()) continue;
    if (const ShapedText* text = entry.item().text()) {
      if (text->text.empty()) continue;
      lo = std::min(lo, text->text_offset);
      hi = std::max(hi, text->text_offset + text->text.size());
    } else {
      ByteRange range = prepared.items[entry.key() - 1].first;
      lo = std::min(lo, range.start);
      hi = std::max(hi, range.end);
    }
  }
  return {lo, hi};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > kMaxInput) return 0;
  uint8_t width_byte = data[0];
  uint8_t mode = data[1];

  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines(), &fuzz_world(), nullptr, nullptr, nullptr};
  InlineConfig config;
  config.linebreaks = (mode & 1) ? Linebreaks::Optimized : Linebreaks::Simple;
  config.justify = (mode & 2) != 0;
  static const char* kLangs[] = {"en", "ja", "zh", "ar", "de", "fil"};
  Lang lang = Lang::parse(kLangs[(mode >> 2) % std::size(kLangs)]).value();
  config.lang = lang;
  Styles styles;
  styles.push(TextElem::set_lang(lang));
  styles.push(TextElem::set_fallback((mode & 64) != 0));

  Content content = TextElem::packed(Str(lossy_utf8(data + 2, size - 2)));
  std::vector<std::pair<const Content*, StyleChain>> children{{&content, StyleChain(styles)}};
  SplitLocator locator(0, nullptr);
  Size region(Abs::pt(width_byte * 2), Abs::pt(500));
  auto collected = collect_inline_items(children, engine, locator, config, region);
  if (collected.is_err()) return 0;
  PreparedParagraph prepared = prepare_paragraph(engine, config, collected.release_value());

  std::vector<size_t> mandatory;
  breakpoints(prepared, [&](size_t offset, Breakpoint bp) {
    if (bp.kind == Breakpoint::Kind::Mandatory) mandatory.push_back(offset);
  });
  std::vector<InlineLine> lines = linebreak(engine, prepared, region.x);
  if (lines.empty()) std::abort();
  // Every byte lies in one line: between the lines' extents (and after the last) only the line
  // separators that mandatory breaks cut off may go missing.
  std::string_view text = *prepared.text;
  auto only_hard_breaks = [&](size_t from, size_t to) {
    for (size_t i = from; i < to;) {
      int32_t at = static_cast<int32_t>(i);
      UChar32 c;
      U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), at, static_cast<int32_t>(text.size()), c);
      int32_t lb = u_getIntPropertyValue(c, UCHAR_LINE_BREAK);
      if (lb != U_LB_MANDATORY_BREAK && lb != U_LB_CARRIAGE_RETURN && lb != U_LB_LINE_FEED && lb != U_LB_NEXT_LINE) {
        return false;
      }
      i = static_cast<size_t>(at);
    }
    return true;
  };
  size_t prev_hi = 0;
  for (const InlineLine& line : lines) {
    auto [lo, hi] = line_extent(prepared, line);
    if (lo > hi) continue;  // nothing shown
    if (lo < prev_hi) std::abort();
    if (!only_hard_breaks(prev_hi, lo)) std::abort();
    for (size_t at : mandatory) {
      if (lo < at && at < hi) std::abort();
    }
    prev_hi = hi;
  }
  if (!only_hard_breaks(prev_hi, text.size())) std::abort();
  return 0;
}
