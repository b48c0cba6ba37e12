// GlyphPathCache: each glyph's outline at size 1 (one unit per em, y down as Qt gives it), keyed
// by (font index << 16) | glyph id, with glyphs that have no outline remembered as absent so their
// font is asked once per process. Never cleared. Any thread; the lock covers the map only.
#pragma once

#include <QPainterPath>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

class GlyphPathCache {
public:
  static GlyphPathCache& shared();
  static uint64_t key(uint32_t fontIndex, uint16_t glyph) { return uint64_t(fontIndex) << 16 | glyph; }

  // nullopt on a miss; a hit holds the outline or nullopt for a glyph without one.
  std::optional<std::optional<QPainterPath>> lookup(uint64_t key) const;
  void store(uint64_t key, std::optional<QPainterPath> outline);

  size_t size() const;
  int stores() const;  // for tests: outlines built

private:
  mutable std::mutex lock_;
  std::unordered_map<uint64_t, std::optional<QPainterPath>> cache_;
  int stores_ = 0;
};
