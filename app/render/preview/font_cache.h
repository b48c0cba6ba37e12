// FontCache: the fonts of the display lists' font indexes, loaded from the bridge once per index
// and kept for the process (indexes never change meaning). A face is kept as a single-face font
// file; `unitFont` is it at size 1 for outlines, `sizedFont` at one exact size for system glyph
// drawing. Bytes no font reader accepts are remembered as absent; an index the bridge has no bytes
// for is asked again next time. Any thread; the lock covers map accesses only, never a bridge call
// or the building of a font.
#pragma once

#include <QByteArray>
#include <QRawFont>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

class FontCache {
public:
  static FontCache& shared();

  FontCache() = default;
  // Releases the fonts on the thread that made them.
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  std::optional<QRawFont> unitFont(uint32_t index);
  // Keyed by the size as a 32-bit float, so 10.0 and 10.000001 are two fonts.
  std::optional<QRawFont> sizedFont(uint32_t index, double size);

  // Counters for tests: bridge requests made, sized fonts kept.
  int bridgeRequests() const;
  size_t sizedFontCount() const;

private:
  // The face's bytes; nullopt when the bridge gave none (not kept) or no reader accepts them.
  std::optional<QByteArray> face(uint32_t index);
  std::optional<QRawFont> makeFont(uint32_t index, double size);

  mutable std::mutex lock_;
  std::unordered_map<uint32_t, std::optional<QByteArray>> faces_;
  std::unordered_map<uint32_t, QRawFont> unitFonts_;
  std::unordered_map<uint64_t, QRawFont> sizedFonts_;
  int bridgeRequests_ = 0;
};

// Drawing through one QRawFont from two threads at once is not safe (its engine keeps glyph
// caches without a lock), so every use of a cached font takes this lock.
std::mutex& rawFontUseLock();
