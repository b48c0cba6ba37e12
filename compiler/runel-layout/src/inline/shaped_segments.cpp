#include "inline/shaped_segments.h"

#include <string>
#include <utility>

#include "inline/glyphs_memo.h"
#include "inline/shaping_key.h"

namespace runel::shaped_segments {

namespace {

// Longer segments are shaped each time: one would pin its text and glyphs for a whole compile.
constexpr size_t kMaxMemoText = 16 * 1024;
// Segments a one-shot compile keeps per generation (a segment averages some 2 KB of glyphs); a
// document of a hundred pages stays within one.
constexpr size_t kOneShotWindow = 4096;

GlyphsMemo& segment_memo() {
  // Never destroyed: threads may still shape while the process exits.
  static GlyphsMemo* instance = new GlyphsMemo("shaped_segment", kOneShotWindow);
  return *instance;
}

}  // namespace

GlyphsRef find(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features,
               std::string_view text) {
  if (text.size() > kMaxMemoText) return nullptr;
  return segment_memo().find(shaping_key::view_of(font, props, features, text));
}

void append(std::vector<Glyph>& out, hb_buffer_t* buffer, uint32_t offset) {
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  size_t first = out.size();
  out.resize(first + count);
  Glyph* glyphs = out.data() + first;
  for (unsigned i = 0; i < count; ++i) {
    const hb_glyph_info_t& info = infos[i];
    const hb_glyph_position_t& pos = positions[i];
    uint8_t flags = info.codepoint == 0 ? Glyph::kMissing : 0;
    if (hb_glyph_info_get_glyph_flags(&info) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) flags |= Glyph::kUnsafeToBreak;
    glyphs[i] = Glyph{info.cluster + offset, pos.x_advance, pos.x_offset, pos.y_offset,
                      static_cast<uint16_t>(info.codepoint), flags};
  }
}

GlyphsRef store(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features,
                std::string_view text, GlyphsRef glyphs) {
  if (text.size() > kMaxMemoText) return glyphs;
  return segment_memo().store(font, shaping_key::view_of(font, props, features, text), std::move(glyphs));
}

GlyphsRef store(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features,
                std::string_view text, hb_buffer_t* buffer) {
  auto glyphs = std::make_shared<Glyphs>();
  append(glyphs->glyphs, buffer);
  return store(font, props, features, text, GlyphsRef(std::move(glyphs)));
}

}  // namespace runel::shaped_segments
