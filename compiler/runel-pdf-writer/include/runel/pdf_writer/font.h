// Font: one face of a font file, read once and shared by every document that draws with it.
//
// A font borrows its file's bytes through a keep-alive handle (never copies them) and is immutable
// once made, so any thread may read it and any number of documents may use it at once. A document
// subsets and embeds only the glyphs it drew.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct hb_face_t;

namespace runel::pdf_writer {

// An axis tag (four bytes, big-endian) and its value.
using Coordinate = std::pair<uint32_t, float>;

class Font {
 public:
  // Face `index` of `data` at the coordinates; nothing when the face does not parse, has no glyphs
  // or has neither CFF nor glyf outlines. `owner` keeps `data` alive as long as the font lives.
  static std::shared_ptr<const Font> new_(std::shared_ptr<const void> owner, std::span<const uint8_t> data,
                                          uint32_t index, std::vector<Coordinate> coordinates);

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  hb_face_t* face() const { return m_face; }
  uint32_t index() const { return m_index; }
  const std::vector<Coordinate>& coordinates() const { return m_coordinates; }
  // The PostScript name, with characters a PDF name cannot hold dropped.
  const std::string& postscript_name() const { return m_postscript_name; }
  bool is_cff() const { return m_cff; }
  uint32_t units_per_em() const { return m_upem; }
  uint32_t glyph_count() const { return m_glyph_count; }
  // The glyph's advance in thousandths of an em; 0 past the glyphs.
  float advance(uint32_t glyph) const { return glyph < m_advances.size() ? m_advances[glyph] : 0; }
  // Ascender, descender, cap height and bounding box (x0, y0, x1, y1) in thousandths of an em.
  float ascender() const { return m_ascender; }
  float descender() const { return m_descender; }
  float cap_height() const { return m_cap_height; }
  const float* bbox() const { return m_bbox; }
  bool is_italic() const { return m_italic; }

 private:
  Font() = default;

  std::shared_ptr<const void> m_owner;
  hb_face_t* m_face = nullptr;
  uint32_t m_index = 0;
  std::vector<Coordinate> m_coordinates;
  std::string m_postscript_name;
  bool m_cff = false;
  bool m_italic = false;
  uint32_t m_upem = 1000;
  uint32_t m_glyph_count = 0;
  std::vector<float> m_advances;
  float m_ascender = 0;
  float m_descender = 0;
  float m_cap_height = 0;
  float m_bbox[4] = {0, 0, 0, 0};
};

using FontRef = std::shared_ptr<const Font>;

}  // namespace runel::pdf_writer
