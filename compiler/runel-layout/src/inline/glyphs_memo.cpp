#include "inline/glyphs_memo.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runel/memo/eviction.h"
#include "runel/memo/store_impl.h"

namespace runel::shaped_segments {

GlyphsMemo::GlyphsMemo(std::string_view name, size_t window) : m_store(name), m_window(window) {}

uint64_t GlyphsMemo::shard_word(const shaping_key::View& view) {
  // A few words of the key rather than its whole hash: the map hashes the text again anyway.
  uint64_t head = 0;
  uint64_t tail = 0;
  const std::string_view text = view.text;
  if (!text.empty()) std::memcpy(&head, text.data(), std::min<size_t>(text.size(), 8));
  if (text.size() > 8) std::memcpy(&tail, text.data() + text.size() - 8, 8);
  uint64_t mixed = head * 0x9E3779B97F4A7C15ULL;
  mixed ^= (tail + text.size()) * 0xC2B2AE3D27D4EB4FULL;
  mixed ^= reinterpret_cast<uintptr_t>(view.font) * 0x165667B19E3779F9ULL;
  return mixed;
}

GlyphsRef GlyphsMemo::find(const shaping_key::View& view) {
  auto reader = m_store.read(shard_word(view));
  const Store::Entry* found = reader.find(view);
  if (found == nullptr) {
    m_store.miss();
    return nullptr;
  }
  m_store.hit();
  reader.use(*found);
  return found->value;
}

GlyphsRef GlyphsMemo::store(const FontInstance& font, const shaping_key::View& view, GlyphsRef glyphs) {
  // The key's copies of the text and features are made before the lock is taken.
  shaping_key::Key key = shaping_key::Key::own(font, view);
  GlyphsRef kept;
  bool added = false;
  {
    auto writer = m_store.write(shard_word(view));
    auto [entry, fresh] = writer.emplace(std::move(key), std::move(glyphs));
    kept = entry->value;
    added = fresh;
  }
  if (m_window != 0 && added && memo::drops_stale()) count_added();
  return kept;
}

size_t GlyphsMemo::size() const { return m_store.size(); }

void GlyphsMemo::evict(size_t max_age) { m_store.evict(max_age); }

void GlyphsMemo::count_added() {
  if (m_added.fetch_add(1, std::memory_order_relaxed) + 1 != m_window) return;
  std::lock_guard turn(m_turn);
  m_added.store(0, std::memory_order_relaxed);
  // What the window drops is destroyed here, once the shards' locks are released.
  memo::Dropped gone;
  m_store.turn(1, &gone);
}

}  // namespace runel::shaped_segments
