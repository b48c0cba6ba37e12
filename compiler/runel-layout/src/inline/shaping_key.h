// What the shaping memos are keyed by: a font instance, a segment's language, script and
// direction, its features and, for shaped segments, its text (empty for plans). Lookups use the
// view; the stored key owns the features and text and pins its font instance, so the font pointer
// a key is compared by stays unique.
#pragma once

#include <hb.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runel/library/text/font/font.h"

namespace runel::shaping_key {

struct View {
  hb_font_t* font;
  hb_language_t language;
  hb_script_t script;
  hb_direction_t direction;
  std::span<const hb_feature_t> features;
  std::string_view text;
};

inline View view_of(const FontInstance& font, const hb_segment_properties_t& props,
                    std::span<const hb_feature_t> features, std::string_view text = {}) {
  return {font.ttf(), props.language, props.script, props.direction, features, text};
}

struct Key {
  FontInstance font;
  hb_language_t language;
  hb_script_t script;
  hb_direction_t direction;
  std::vector<hb_feature_t> features;
  std::string text;

  static Key own(const FontInstance& font, const View& view) {
    return {font, view.language, view.script, view.direction,
            std::vector<hb_feature_t>(view.features.begin(), view.features.end()), std::string(view.text)};
  }
  View view() const { return {font.ttf(), language, script, direction, features, text}; }
};

inline bool same_features(std::span<const hb_feature_t> a, std::span<const hb_feature_t> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].tag != b[i].tag || a[i].value != b[i].value || a[i].start != b[i].start || a[i].end != b[i].end) {
      return false;
    }
  }
  return true;
}

struct Hash {
  using is_transparent = void;
  size_t operator()(const View& k) const {
    size_t h = std::hash<std::string_view>()(k.text);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>()(k.font));
    mix(std::hash<const void*>()(k.language));
    mix(static_cast<size_t>(k.script));
    mix(static_cast<size_t>(k.direction));
    for (const hb_feature_t& f : k.features) mix(size_t{f.tag} << 32 | f.value);
    return h;
  }
  size_t operator()(const Key& k) const { return (*this)(k.view()); }
};

struct Eq {
  using is_transparent = void;
  bool operator()(const View& a, const View& b) const {
    return a.font == b.font && a.language == b.language && a.script == b.script && a.direction == b.direction &&
           a.text == b.text && same_features(a.features, b.features);
  }
  bool operator()(const Key& a, const View& b) const { return (*this)(a.view(), b); }
  bool operator()(const View& a, const Key& b) const { return (*this)(a, b.view()); }
  bool operator()(const Key& a, const Key& b) const { return (*this)(a.view(), b.view()); }
};

}  // namespace runel::shaping_key
