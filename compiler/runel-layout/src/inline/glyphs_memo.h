// A process-wide memo of shaped glyphs by shaping key (font instance, buffer properties, features
// and text): the shaped segments and the shaped words. Aged and freed by `memo::evict`; an entry
// pins its font instance.
//
// Every paragraph prepared on the pool shapes its text through here, so the memo is split into
// shards by key, each with its own lock: one lock for all of them kept the pool's threads waiting
// on each other's stores.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

#include "inline/shaped_segments.h"
#include "inline/shaping_key.h"
#include "runel/memo/entry_age.h"
#include "runel/utils/sharded.h"

namespace runel::shaped_segments {

struct GlyphsEntry {
  GlyphsRef glyphs;
  memo::EntryAge age;

  explicit GlyphsEntry(GlyphsRef glyphs) : glyphs(std::move(glyphs)) {}
};

using GlyphsMap = std::unordered_map<shaping_key::Key, GlyphsEntry, shaping_key::Hash, shaping_key::Eq>;

class GlyphsMemo final : public memo::CacheBase {
 public:
  // `window` > 0 bounds the memo while misses drop stale entries (a compile with no next one):
  // once that many entries were added, a new window starts, and what the window before last added
  // goes. Texts come back soon if at all (a grid's cell laid out three times, a paragraph broken
  // again at the next page), so two windows keep nearly every hit of a whole compile's memo.
  explicit GlyphsMemo(std::string_view name, size_t window = 0) : CacheBase(name), m_window(window) {}

  GlyphsRef find(const shaping_key::View& view);
  // Another thread may have shaped the same text meanwhile: its glyphs are the same, and kept.
  GlyphsRef store(const FontInstance& font, const shaping_key::View& view, GlyphsRef glyphs);

  size_t size() const override;
  void evict(size_t max_age) override { evict_into_impl(max_age, nullptr); }
  void evict_into(size_t max_age, memo::Dropped& dropped) override { evict_into_impl(max_age, &dropped); }

 private:
  // A bounded memo keeps the current window's additions and the window's before: a new window
  // drops the older map whole.
  struct Shard {
    mutable std::shared_mutex mutex;
    GlyphsMap current;
    GlyphsMap previous;
    // The round before which no entry of each map was used (see `memo::evict_aged`).
    uint32_t current_oldest = 0;
    uint32_t previous_oldest = 0;
  };
  Shard& shard_of(const shaping_key::View& view);
  void evict_into_impl(size_t max_age, memo::Dropped* dropped);
  // Starts a new window when this store filled the current one, and drops the window before last.
  void count_added();

  Sharded<Shard> m_shards;
  size_t m_window;
  // Entries the current window added.
  std::atomic<size_t> m_added{0};
  // Held while the shards turn over to a new window, so that windows turn over one at a time.
  std::mutex m_turn;
};

}  // namespace runel::shaped_segments
