#include "image/glyph_crossings.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "runel/layout/glyph_outline.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_variations.h"
#include "runel/library/text/text_item.h"
#include "runel/memo/cache.h"
#include "runel/utils/hash.h"
#include "shapes/line_intersections.h"

namespace runel {

namespace {

struct Key {
  u128 face = 0;
  uint64_t y_bits = 0;
  uint16_t glyph = 0;

  friend bool operator==(const Key&, const Key&) = default;
  template <class H>
  friend H AbslHashValue(H h, const Key& key) {
    return H::combine(std::move(h), static_cast<uint64_t>(key.face), static_cast<uint64_t>(key.face >> 64), key.y_bits,
                      key.glyph);
  }
};

class CrossingsCache final : public memo::CacheBase {
 public:
  CrossingsCache() : memo::CacheBase("glyph_crossings") {}

  size_t size() const override {
    std::shared_lock lock(m_mutex);
    return m_entries.size();
  }

  void evict(size_t max_age) override {
    std::unique_lock lock(m_mutex);
    absl::erase_if(m_entries, [&](const auto& item) {
      return item.second->age.fetch_add(1, std::memory_order_relaxed) + 1 > max_age;
    });
  }

  // Fills `out` for the keys it holds, returning the indices of those it lacks.
  std::vector<size_t> find(std::span<const Key> keys, std::vector<std::shared_ptr<const GlyphCrossings>>& out) {
    std::vector<size_t> missing;
    std::shared_lock lock(m_mutex);
    for (size_t i = 0; i < keys.size(); i++) {
      auto it = m_entries.find(keys[i]);
      if (it == m_entries.end()) {
        missing.push_back(i);
        count_miss();
        continue;
      }
      it->second->age.store(0, std::memory_order_relaxed);
      out[i] = it->second->crossings;
      count_hit();
    }
    return missing;
  }

  void insert(const Key& key, std::shared_ptr<const GlyphCrossings> crossings) {
    std::unique_lock lock(m_mutex);
    m_entries.try_emplace(key, std::make_unique<Entry>(std::move(crossings)));
  }

 private:
  struct Entry {
    std::shared_ptr<const GlyphCrossings> crossings;
    mutable std::atomic<uint32_t> age{0};
    explicit Entry(std::shared_ptr<const GlyphCrossings> crossings) : crossings(std::move(crossings)) {}
  };

  mutable std::shared_mutex m_mutex;
  absl::flat_hash_map<Key, std::unique_ptr<Entry>> m_entries;
};

CrossingsCache& cache() {
  static auto* cache = new CrossingsCache();
  return *cache;
}

u128 face_identity(const FontInstance& font) {
  StableHasher h;
  font.hash(h);
  return h.finish128();
}

constexpr double kInf = std::numeric_limits<double>::infinity();

std::shared_ptr<const GlyphCrossings> compute(const FontInstance& font, uint16_t glyph, double y_units) {
  // In font units: the builder's scale is one.
  double units_per_em = font.metrics().units_per_em;
  BezPathBuilder builder(units_per_em, units_per_em, 0.0);
  std::optional<GlyphBox> box = draw_glyph_outline(font, glyph, builder);
  // The line must lie within the box, both edges included; y points down here.
  if (!box || !(y_units >= -box->y_max && y_units <= -box->y_min)) return nullptr;
  GlyphCrossings xs;
  shapes::line_intersections(builder.path(), y_units, -kInf, kInf, xs);
  if (xs.empty()) return nullptr;
  std::sort(xs.begin(), xs.end());
  return std::make_shared<const GlyphCrossings>(std::move(xs));
}

}  // namespace

std::vector<std::shared_ptr<const GlyphCrossings>> glyph_crossings(const FontInstance& font,
                                                                    std::span<const TextGlyph> glyphs,
                                                                    double y_units) {
  std::vector<std::shared_ptr<const GlyphCrossings>> out(glyphs.size());
  if (glyphs.empty()) return out;
  u128 face = face_identity(font);
  uint64_t y_bits = std::bit_cast<uint64_t>(y_units);
  std::vector<Key> keys;
  keys.reserve(glyphs.size());
  for (const TextGlyph& glyph : glyphs) keys.push_back(Key{face, y_bits, glyph.id});
  std::vector<size_t> missing = cache().find(keys, out);
  // A glyph that recurs among the missing is computed once.
  absl::flat_hash_map<uint16_t, std::shared_ptr<const GlyphCrossings>> computed;
  for (size_t i : missing) {
    auto [it, fresh] = computed.try_emplace(keys[i].glyph);
    if (fresh) {
      it->second = compute(font, keys[i].glyph, y_units);
      cache().insert(keys[i], it->second);
    }
    out[i] = it->second;
  }
  return out;
}

}  // namespace runel
