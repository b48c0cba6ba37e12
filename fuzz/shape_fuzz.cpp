// Shapes arbitrary valid UTF-8 with the built-in faces and fallback: mixed scripts and directions,
// lone marks, default-ignorables and text no face covers must never crash, and every glyph's
// cluster must lie inside the shaped range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/shaping.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/text/text_elem.h"
#include "runel/utils/utf8.h"

namespace {

const runel::MemoryWorld& fuzz_world() {
  static runel::MemoryWorld* world = [] {
    auto* w = new runel::MemoryWorld(runel::default_library(), "/main.rnl", "");
    w->add_builtin_fonts();
    return w;
  }();
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace runel;
  if (size == 0) return 0;
  // The first byte picks the settings, the rest is the text.
  uint8_t mode = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (validate_utf8(text).is_err()) return 0;

  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines(), &fuzz_world(), nullptr, nullptr, nullptr};
  Styles styles;
  styles.push(TextElem::set_fallback((mode & 1) != 0));
  if (mode & 2) styles.push(TextElem::set_tracking(Length{Abs::pt(0.5), Em::zero()}));
  if (mode & 4) styles.push(TextElem::set_shift_settings(ShiftSettings{(mode & 8) != 0, std::nullopt, std::nullopt,
                                                                       (mode & 16) ? ScriptKind::Sub : ScriptKind::Super}));
  if (mode & 32) styles.push(TextElem::set_lang(Lang::parse("ja").value()));
  StyleChain chain(styles);

  // Bidi levels alternate every few bytes when asked, so runs of both directions meet.
  std::vector<uint8_t> levels(text.size(), 0);
  if (mode & 64) {
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint8_t>((i / 7) % 2);
  }
  InlineItems items;
  shape_text_range(items, engine, text, levels, ByteRange{0, text.size()}, chain);
  for (const auto& [range, item] : items) {
    if (range.end > text.size()) std::abort();
    for (const ShapedGlyph& glyph : item.text()->glyphs.as_slice()) {
      if (glyph.range.start < range.start || glyph.range.end > range.end || glyph.range.start > glyph.range.end) {
        std::abort();
      }
    }
  }
  return 0;
}
