// An SVG document opened by librsvg from bytes in memory: with no base file, it reads no other
// file. Shared by the media viewer's entry and the display lists' SVG images.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace runel::bridge {

class SvgDocument {
 public:
  // Plain UTF-8 or gzip-compressed bytes; none when librsvg rejects them.
  static std::optional<SvgDocument> open(std::span<const uint8_t> data);
  SvgDocument(SvgDocument&& other) noexcept;
  SvgDocument& operator=(SvgDocument&&) = delete;
  SvgDocument(const SvgDocument&) = delete;
  ~SvgDocument();

  // The document's own size in user units: its stated size at 96 per inch, else its view box,
  // else 100 by 100.
  float width() const { return m_width; }
  float height() const { return m_height; }

  // The document stretched over `width` × `height` pixels into `out` (width × height × 4 bytes):
  // RGBA, premultiplied, rows from the top. False when the bitmap cannot be made.
  bool draw(uint32_t width, uint32_t height, std::span<uint8_t> out) const;

 private:
  explicit SvgDocument(void* handle);
  void* m_handle;  // RsvgHandle
  float m_width = 100;
  float m_height = 100;
};

}  // namespace runel::bridge
