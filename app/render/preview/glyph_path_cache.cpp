/*
 * Keeps outlines in a map under one mutex; a caller that misses in lookup() builds the outline
 * without holding it, then hands the result to store().
 */
#include "render/preview/glyph_path_cache.h"

GlyphPathCache& GlyphPathCache::shared() {
  // Never destroyed: its Qt objects would outlive the application object at exit.
  static GlyphPathCache& cache = *new GlyphPathCache;
  return cache;
}

std::optional<std::optional<QPainterPath>> GlyphPathCache::lookup(uint64_t key) const {
  std::lock_guard hold(lock_);
  auto found = cache_.find(key);
  if (found == cache_.end()) return std::nullopt;
  return found->second;
}

void GlyphPathCache::store(uint64_t key, std::optional<QPainterPath> outline) {
  std::lock_guard hold(lock_);
  // A second store under one key, as when two threads miss together, replaces the outline and
  // still counts, so stores() can exceed size().
  cache_[key] = std::move(outline);
  ++stores_;
}

size_t GlyphPathCache::size() const {
  std::lock_guard hold(lock_);
  return cache_.size();
}

int GlyphPathCache::stores() const {
  std::lock_guard hold(lock_);
  return stores_;
}
