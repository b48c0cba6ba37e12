#include "inline/shaped_segments.h"

#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "runel/memo/entry_age.h"

namespace runel::shaped_segments {

namespace {

// Longer segments are shaped each time: one would pin its text and glyphs for a whole compile.
constexpr size_t kMaxMemoText = 16 * 1024;

struct SegmentKeyView {
  hb_font_t* font;
  hb_language_t language;
  hb_script_t script;
  hb_direction_t direction;
  std::span<const hb_feature_t> features;
  std::string_view text;
};

struct SegmentKey {
  FontInstance font;
  hb_language_t language;
  hb_script_t script;
  hb_direction_t direction;
  std::vector<hb_feature_t> features;
  std::string text;

  SegmentKeyView view() const { return {font.ttf(), language, script, direction, features, text}; }
};

bool same_segment_features(std::span<const hb_feature_t> a, std::span<const hb_feature_t> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].tag != b[i].tag || a[i].value != b[i].value || a[i].start != b[i].start || a[i].end != b[i].end) {
      return false;
    }
  }
  return true;
}

struct SegmentHash {
  using is_transparent = void;
  size_t operator()(const SegmentKeyView& k) const {
    size_t h = std::hash<std::string_view>()(k.text);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>()(k.font));
    mix(std::hash<const void*>()(k.language));
    mix(static_cast<size_t>(k.script));
    mix(static_cast<size_t>(k.direction));
    for (const hb_feature_t& f : k.features) mix(size_t{f.tag} << 32 | f.value);
    return h;
  }
  size_t operator()(const SegmentKey& k) const { return (*this)(k.view()); }
};

struct SegmentEq {
  using is_transparent = void;
  bool operator()(const SegmentKeyView& a, const SegmentKeyView& b) const {
    return a.font == b.font && a.language == b.language && a.script == b.script && a.direction == b.direction &&
           a.text == b.text && same_segment_features(a.features, b.features);
  }
  bool operator()(const SegmentKey& a, const SegmentKeyView& b) const { return (*this)(a.view(), b); }
  bool operator()(const SegmentKeyView& a, const SegmentKey& b) const { return (*this)(a, b.view()); }
  bool operator()(const SegmentKey& a, const SegmentKey& b) const { return (*this)(a.view(), b.view()); }
};

struct SegmentEntry {
  GlyphsRef glyphs;
  memo::EntryAge age;

  explicit SegmentEntry(GlyphsRef glyphs) : glyphs(std::move(glyphs)) {}
};

SegmentKeyView view_of(const FontInstance& font, const hb_segment_properties_t& props,
                       std::span<const hb_feature_t> features, std::string_view text) {
  return {font.ttf(), props.language, props.script, props.direction, features, text};
}

class SegmentMemo final
    : public memo::AgedCache<std::unordered_map<SegmentKey, SegmentEntry, SegmentHash, SegmentEq>> {
 public:
  SegmentMemo() : AgedCache("shaped_segment") {}

  GlyphsRef find(const SegmentKeyView& view) {
    std::shared_lock lock(m_mutex);
    auto found = m_entries.find(view);
    if (found == m_entries.end()) {
      count_miss();
      return nullptr;
    }
    count_hit();
    found->second.age.touch();
    return found->second.glyphs;
  }

  GlyphsRef store(const FontInstance& font, const SegmentKeyView& view, GlyphsRef glyphs) {
    std::unique_lock lock(m_mutex);
    // Another thread may have shaped the same segment meanwhile: its glyphs are the same.
    auto at = m_entries.try_emplace(
        SegmentKey{font, view.language, view.script, view.direction,
                   std::vector<hb_feature_t>(view.features.begin(), view.features.end()), std::string(view.text)},
        std::move(glyphs));
    return at.first->second.glyphs;
  }
};

SegmentMemo& segment_memo() {
  // Never destroyed: threads may still shape while the process exits.
  static SegmentMemo* instance = new SegmentMemo();
  return *instance;
}

}  // namespace

GlyphsRef find(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features,
               std::string_view text) {
  if (text.size() > kMaxMemoText) return nullptr;
  return segment_memo().find(view_of(font, props, features, text));
}

GlyphsRef store(const FontInstance& font, const hb_segment_properties_t& props, std::span<const hb_feature_t> features,
                std::string_view text, hb_buffer_t* buffer) {
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  auto glyphs = std::make_shared<Glyphs>();
  glyphs->infos.assign(infos, infos + count);
  glyphs->positions.assign(positions, positions + count);
  if (text.size() > kMaxMemoText) return glyphs;
  return segment_memo().store(font, view_of(font, props, features, text), std::move(glyphs));
}

}  // namespace runel::shaped_segments
