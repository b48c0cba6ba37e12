#include "inline/glyphs_memo.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace runel::shaped_segments {

GlyphsMemo::Shard& GlyphsMemo::shard_of(const shaping_key::View& view) {
  // A few words of the key rather than its whole hash: the map hashes the text again anyway.
  uint64_t head = 0;
  uint64_t tail = 0;
  const std::string_view text = view.text;
  if (!text.empty()) std::memcpy(&head, text.data(), std::min<size_t>(text.size(), 8));
  if (text.size() > 8) std::memcpy(&tail, text.data() + text.size() - 8, 8);
  uint64_t mixed = head * 0x9E3779B97F4A7C15ULL;
  mixed ^= (tail + text.size()) * 0xC2B2AE3D27D4EB4FULL;
  mixed ^= reinterpret_cast<uintptr_t>(view.font) * 0x165667B19E3779F9ULL;
  return m_shards.of(mixed);
}

GlyphsRef GlyphsMemo::find(const shaping_key::View& view) {
  Shard& shard = shard_of(view);
  std::shared_lock lock(shard.mutex);
  auto found = shard.current.find(view);
  if (found == shard.current.end()) {
    found = shard.previous.find(view);
    if (found == shard.previous.end()) {
      count_miss();
      return nullptr;
    }
  }
  count_hit();
  found->second.age.touch();
  return found->second.glyphs;
}

GlyphsRef GlyphsMemo::store(const FontInstance& font, const shaping_key::View& view, GlyphsRef glyphs) {
  // The key's copies of the text and features are made before the lock is taken.
  shaping_key::Key key = shaping_key::Key::own(font, view);
  Shard& shard = shard_of(view);
  GlyphsRef kept;
  bool added = false;
  {
    std::unique_lock lock(shard.mutex);
    if (auto found = shard.previous.find(view); found != shard.previous.end()) return found->second.glyphs;
    auto at = shard.current.try_emplace(std::move(key), std::move(glyphs));
    kept = at.first->second.glyphs;
    added = at.second;
  }
  if (m_window != 0 && added && memo::drops_stale()) count_added();
  return kept;
}

void GlyphsMemo::count_added() {
  if (m_added.fetch_add(1, std::memory_order_relaxed) + 1 != m_window) return;
  std::lock_guard turn(m_turn);
  m_added.store(0, std::memory_order_relaxed);
  m_shards.each([](Shard& shard) {
    // What the window drops is destroyed once the shard's lock is released.
    GlyphsMap gone;
    std::unique_lock lock(shard.mutex);
    gone.swap(shard.previous);
    shard.previous.swap(shard.current);
    shard.previous_oldest = shard.current_oldest;
    lock.unlock();
  });
}

size_t GlyphsMemo::size() const {
  size_t total = 0;
  m_shards.each([&](const Shard& shard) {
    std::shared_lock lock(shard.mutex);
    total += shard.current.size() + shard.previous.size();
  });
  return total;
}

void GlyphsMemo::evict_into_impl(size_t max_age, memo::Dropped* dropped) {
  m_shards.each([&](Shard& shard) {
    std::unique_lock lock(shard.mutex);
    memo::evict_aged(shard.current, shard.current_oldest, max_age, dropped);
    memo::evict_aged(shard.previous, shard.previous_oldest, max_age, dropped);
  });
}

}  // namespace runel::shaped_segments
