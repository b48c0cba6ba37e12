/*
 * Answers for a whole run at once: one key is built per glyph, a single read pass fills in what
 * the cache holds, and only the glyphs left over have their outlines drawn, crossed with the line
 * and stored. Glyphs that give no crossings are stored as well, as null, so they are not drawn
 * again while their entry lasts.
 */
#include "image/glyph_crossings.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <span>
#include <utility>

#include "runel/layout/glyph_outline.h"
#include "runel/library/text/font/font.h"
#include "runel/library/text/font/font_variations.h"
#include "runel/library/text/text_item.h"
#include "runel/memo/store_impl.h"
#include "runel/utils/hash.h"
#include "shapes/line_intersections.h"

namespace runel {

namespace {

struct Key {
  u128 face = 0;
  // The exact bits of the height: equality and hash agree for any double, and heights that differ
  // in the last bit are separate entries.
  uint64_t y_bits = 0;
  uint16_t glyph = 0;

  friend bool operator==(const Key&, const Key&) = default;
  template <class H>
  friend H AbslHashValue(H h, const Key& key) {
    return H::combine(std::move(h), static_cast<uint64_t>(key.face), static_cast<uint64_t>(key.face >> 64), key.y_bits,
                      key.glyph);
  }
};

class CrossingsCache {
 public:
  // Fills `out` for the keys it holds, returning the indices of those it lacks.
  std::vector<size_t> find(std::span<const Key> keys, std::vector<std::shared_ptr<const GlyphCrossings>>& out) {
    std::vector<size_t> missing;
    auto reader = m_store.read();
    for (size_t i = 0; i < keys.size(); i++) {
      const auto* found = reader.find(keys[i]);
      if (found == nullptr) {
        missing.push_back(i);
        m_store.miss();
        continue;
      }
      reader.use(*found);
      out[i] = found->value;
      m_store.hit();
    }
    return missing;
  }

  // Threads that miss the same key at once each compute it; the results are equal, so it does not
  // matter whose is kept.
  void insert(const Key& key, std::shared_ptr<const GlyphCrossings> crossings) {
    m_store.write().emplace(key, std::move(crossings));
  }

 private:
  memo::Store<absl::flat_hash_map<Key, memo::Held<std::shared_ptr<const GlyphCrossings>>>> m_store{"glyph_crossings"};
};

CrossingsCache& cache() {
  // Never deleted, so no destructor runs at exit while another thread may still look something up.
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
  // Intersections follow the path, not the x axis, while callers are promised ascending order.
  std::sort(xs.begin(), xs.end());
  return std::make_shared<const GlyphCrossings>(std::move(xs));
}

}  // namespace

std::vector<std::shared_ptr<const GlyphCrossings>> glyph_crossings(const FontInstance& font,
                                                                    const TextGlyphs& glyphs,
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
  // Face and height are the same throughout a call, so the glyph id alone tells the missing keys
  // apart. If glyphs 5, 9, 5 all miss, two outlines are drawn and the third slot shares the first
  // result.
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
