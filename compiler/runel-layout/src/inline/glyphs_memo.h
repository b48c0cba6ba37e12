// A process-wide memo of shaped glyphs by shaping key (font instance, buffer properties, features
// and text): the shaped segments and the shaped words. Aged and freed by `memo::evict`; an entry
// pins its font instance.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "inline/shaped_segments.h"
#include "inline/shaping_key.h"
#include "runel/memo/entry_age.h"

namespace runel::shaped_segments {

struct GlyphsEntry {
  GlyphsRef glyphs;
  memo::EntryAge age;

  explicit GlyphsEntry(GlyphsRef glyphs) : glyphs(std::move(glyphs)) {}
};

class GlyphsMemo final
    : public memo::AgedCache<std::unordered_map<shaping_key::Key, GlyphsEntry, shaping_key::Hash, shaping_key::Eq>> {
 public:
  explicit GlyphsMemo(std::string_view name) : AgedCache(name) {}

  GlyphsRef find(const shaping_key::View& view) {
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

  // Another thread may have shaped the same text meanwhile: its glyphs are the same, and kept.
  GlyphsRef store(const FontInstance& font, const shaping_key::View& view, GlyphsRef glyphs) {
    std::unique_lock lock(m_mutex);
    auto at = m_entries.try_emplace(shaping_key::Key::own(font, view), std::move(glyphs));
    return at.first->second.glyphs;
  }
};

}  // namespace runel::shaped_segments
