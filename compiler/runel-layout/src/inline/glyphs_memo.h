// A process-wide memo of shaped glyphs by shaping key (font instance, buffer properties, features
// and text): the shaped segments and the shaped words. Aged and freed by `memo::evict`; an entry
// pins its font instance.
#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "inline/shaped_segments.h"
#include "inline/shaping_key.h"
#include "runel/memo/entry_age.h"

namespace runel::shaped_segments {

struct GlyphsEntry {
  GlyphsRef glyphs;
  memo::EntryAge age;
  // The window that added it, in a bounded memo.
  uint32_t window = 0;

  explicit GlyphsEntry(GlyphsRef glyphs) : glyphs(std::move(glyphs)) {}
};

using GlyphsMap = std::unordered_map<shaping_key::Key, GlyphsEntry, shaping_key::Hash, shaping_key::Eq>;

class GlyphsMemo final : public memo::AgedCache<GlyphsMap> {
 public:
  // `window` > 0 bounds the memo while misses drop stale entries (a compile with no next one):
  // once that many entries were added, a new window starts, and what the window before last added
  // goes. Texts come back soon if at all (a grid's cell laid out three times, a paragraph broken
  // again at the next page), so two windows keep nearly every hit of a whole compile's memo.
  explicit GlyphsMemo(std::string_view name, size_t window = 0) : AgedCache(name), m_window(window) {}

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
    // What a new window drops, destroyed once the lock is released.
    std::vector<GlyphsMap::node_type> gone;
    std::unique_lock lock(m_mutex);
    auto at = m_entries.try_emplace(shaping_key::Key::own(font, view), std::move(glyphs));
    GlyphsRef kept = at.first->second.glyphs;
    if (m_window != 0 && at.second && memo::drops_stale()) {
      at.first->second.window = m_current;
      if (++m_added == m_window) {
        m_added = 0;
        ++m_current;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
          if (m_current - it->second.window >= 2) {
            gone.push_back(m_entries.extract(it++));
          } else {
            ++it;
          }
        }
      }
    }
    return kept;
  }

 private:
  size_t m_window;
  // Entries the current window added, and its number.
  size_t m_added = 0;
  uint32_t m_current = 0;
};

}  // namespace runel::shaped_segments
