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
#include <string_view>
#include <unordered_map>

#include "inline/shaped_segments.h"
#include "inline/shaping_key.h"
#include "runel/memo/store.h"

namespace runel::shaped_segments {

class GlyphsMemo {
 public:
  // `window` > 0 bounds the memo while misses drop stale entries (a compile with no next one):
  // once that many entries were added, a new window starts, and what the window before last added
  // goes. Texts come back soon if at all (a grid's cell laid out three times, a paragraph broken
  // again at the next page), so two windows keep nearly every hit of a whole compile's memo.
  explicit GlyphsMemo(std::string_view name, size_t window = 0);

  GlyphsRef find(const shaping_key::View& view);
  // Another thread may have shaped the same text meanwhile: its glyphs are the same, and kept.
  GlyphsRef store(const FontInstance& font, const shaping_key::View& view, GlyphsRef glyphs);

  // The store's, as `memo::evict` reaches it.
  size_t size() const;
  void evict(size_t max_age);

 private:
  // A window is a generation of the store: an entry is stamped with the window that added it, and
  // a hit leaves it there.
  using Store = memo::Store<
      std::unordered_map<shaping_key::Key, memo::Held<GlyphsRef>, shaping_key::Hash, shaping_key::Eq>, 16>;

  // The store's shard word for the key.
  static uint64_t shard_word(const shaping_key::View& view);
  // Starts a new window when this store filled the current one, and drops the window before last.
  void count_added();

  Store m_store;
  size_t m_window;
  // Entries the current window added.
  std::atomic<size_t> m_added{0};
  // Held while a new window starts, so that windows turn over one at a time.
  std::mutex m_turn;
};

}  // namespace runel::shaped_segments
