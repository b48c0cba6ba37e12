// The display-list interpreter: one pass over a page's bytes from the bridge, replayed on a
// QPainter whose unit is one point, origin at the page's top left, y down. Hostile bytes are
// safe: a field cut off by the end reads as 0, a byte that starts no item ends the group (or the
// page), nothing is read past the end, time is linear in the length, and groups nest at most 256
// deep (deeper ends the page). Fonts, outlines and images come from the process-wide caches.
// Any thread, one painter per call.
#pragma once

#include <QByteArray>
#include <cstdint>

class QPainter;
class FontCache;
class GlyphPathCache;
class ImageCache;

// Only the value 1 selects system glyph drawing; any other behaves as outlines.
enum class GlyphMode : uint8_t { outlines = 0, system = 1 };

struct DisplayListCursor {
  explicit DisplayListCursor(const QByteArray& data)
      : bytes(reinterpret_cast<const uint8_t*>(data.constData())), count(data.size()) {}
  const uint8_t* bytes;
  int64_t count;
  int64_t position = 0;  // never beyond count
};

// The caches a call draws from: the shared ones unless a test hands in its own.
struct DisplayListResources {
  FontCache* fonts;
  GlyphPathCache* glyphs;
  ImageCache* images;
  static DisplayListResources shared();
};

inline constexpr int kDisplayListMaxGroupDepth = 256;

void renderDisplayList(DisplayListCursor& cursor, QPainter& painter, GlyphMode mode);
void renderDisplayList(DisplayListCursor& cursor, QPainter& painter, GlyphMode mode,
                       const DisplayListResources& resources);

// A copy of the page's display list, the bridge's buffer released at once; empty without one.
QByteArray pageDisplayListBytes(size_t page);
