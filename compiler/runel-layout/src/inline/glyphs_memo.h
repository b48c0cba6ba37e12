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

using GlyphsMap = std::unordered_map<shaping_key::Key, GlyphsEntry, shaping_key::Hash, shaping_key::Eq>;

class GlyphsMemo final : public memo::AgedCache<GlyphsMap> {
 public:
  // `window` > 0 bounds the memo while misses drop stale entries (a compile with no next one):
  // once that many entries were added, they become the previous generation and the one before
  // goes. Texts come back soon if at all (a grid's cell laid out three times, a paragraph broken
  // again at the next page), so two windows keep nearly every hit of a whole compile's memo.
  explicit GlyphsMemo(std::string_view name, size_t window = 0) : AgedCache(name), m_window(window) {}

  size_t size() const override {
    std::shared_lock lock(m_mutex);
    return m_entries.size() + m_previous.size();
  }
  void evict(size_t max_age) override {
    AgedCache::evict(max_age);
    drop_previous(nullptr);
  }
  void evict_into(size_t max_age, memo::Dropped& dropped) override {
    AgedCache::evict_into(max_age, dropped);
    drop_previous(&dropped);
  }

  GlyphsRef find(const shaping_key::View& view) {
    std::shared_lock lock(m_mutex);
    auto found = m_entries.find(view);
    if (found == m_entries.end()) {
      found = m_previous.empty() ? m_previous.end() : m_previous.find(view);
      if (found == m_previous.end()) {
        count_miss();
        return nullptr;
      }
    }
    count_hit();
    found->second.age.touch();
    return found->second.glyphs;
  }

  // Another thread may have shaped the same text meanwhile: its glyphs are the same, and kept.
  GlyphsRef store(const FontInstance& font, const shaping_key::View& view, GlyphsRef glyphs) {
    // The generation that goes, destroyed once the lock is released.
    GlyphsMap gone;
    std::unique_lock lock(m_mutex);
    if (!m_previous.empty()) {
      if (auto found = m_previous.find(view); found != m_previous.end()) return found->second.glyphs;
    }
    auto at = m_entries.try_emplace(shaping_key::Key::own(font, view), std::move(glyphs));
    GlyphsRef kept = at.first->second.glyphs;
    if (m_window != 0 && at.second && m_entries.size() >= m_window && memo::drops_stale()) {
      gone.swap(m_previous);
      m_previous.swap(m_entries);
    }
    return kept;
  }

 private:
  void drop_previous(memo::Dropped* dropped) {
    std::unique_lock lock(m_mutex);
    if (m_previous.empty()) return;
    if (dropped) dropped->push_back(std::make_shared<const GlyphsMap>(std::move(m_previous)));
    GlyphsMap().swap(m_previous);
  }

  size_t m_window;
  // The generation before the current one, while bounded; else empty.
  GlyphsMap m_previous;
};

}  // namespace runel::shaped_segments
