/*
 * Builds a font record from raw font bytes through HarfBuzz, refusing data it cannot use by
 * returning null. The checks on tables, glyph count and units per em come first, and the measuring
 * follows on a temporary HarfBuzz font set to the requested variation coordinates. Metrics are
 * stored in thousandths of an em, and the face stays open until the record is destroyed.
 */
#include "runel/pdf_writer/font.h"

#include <hb-ot.h>
#include <hb.h>

namespace runel::pdf_writer {

namespace {

bool has_table(hb_face_t* face, const char* tag) {
  // A missing table comes back as an empty blob, so its length tells; the reference is dropped
  // either way.
  hb_blob_t* table = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
  bool present = hb_blob_get_length(table) > 0;
  hb_blob_destroy(table);
  return present;
}

// Name characters a PDF name takes without escapes.
std::string clean_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    // Bytes of multi-byte UTF-8 fail one of the first two tests whether char is signed or not. "My
    // Font(1)" becomes "MyFont1".
    if (c > ' ' && c < 127 && c != '/' && c != '(' && c != ')' && c != '<' && c != '>' && c != '[' && c != ']' &&
        c != '{' && c != '}' && c != '%' && c != '#')
      out.push_back(c);
  }
  return out.empty() ? std::string("Font") : out;
}

}  // namespace

std::shared_ptr<const Font> Font::new_(std::shared_ptr<const void> owner, std::span<const uint8_t> data,
                                       uint32_t index, std::vector<Coordinate> coordinates) {
  // Read-only mode makes no copy, so `owner` has to keep the bytes alive as long as the face.
  hb_blob_t* blob = hb_blob_create_or_fail(reinterpret_cast<const char*>(data.data()),
                                           static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                           nullptr);
  if (blob == nullptr) return nullptr;
  hb_face_t* face = hb_face_create(blob, index);
  // The face holds its own reference to the blob.
  hb_blob_destroy(blob);
  std::shared_ptr<Font> font(new Font());
  font->m_owner = std::move(owner);
  font->m_face = face;
  font->m_index = index;
  font->m_coordinates = std::move(coordinates);
  font->m_glyph_count = hb_face_get_glyph_count(face);
  font->m_upem = hb_face_get_upem(face);
  bool glyf = has_table(face, "glyf") && has_table(face, "loca");
  font->m_cff = has_table(face, "CFF ");
  // From here the record owns the face, so returning null destroys it too.
  if (font->m_glyph_count == 0 || font->m_upem == 0 || (!glyf && !font->m_cff)) return nullptr;

  hb_font_t* hb = hb_font_create(face);
  std::vector<hb_variation_t> vars;
  for (auto [tag, value] : font->m_coordinates) vars.push_back({tag, value});
  if (!vars.empty()) hb_font_set_variations(hb, vars.data(), static_cast<unsigned>(vars.size()));
  // With 2048 units per em, an advance of 1024 becomes 500.
  float scale = 1000.0f / static_cast<float>(font->m_upem);
  font->m_advances.resize(font->m_glyph_count);
  for (uint32_t g = 0; g < font->m_glyph_count; ++g)
    font->m_advances[g] = static_cast<float>(hb_font_get_glyph_h_advance(hb, g)) * scale;
  hb_font_extents_t ext{};
  hb_font_get_h_extents(hb, &ext);
  font->m_ascender = static_cast<float>(ext.ascender) * scale;
  font->m_descender = static_cast<float>(ext.descender) * scale;
  hb_position_t cap = 0;
  font->m_cap_height = hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap)
                           ? static_cast<float>(cap) * scale
                           : font->m_ascender;
  font->m_bbox[0] = 0;
  font->m_bbox[1] = font->m_descender;
  font->m_bbox[2] = 1000;
  font->m_bbox[3] = font->m_ascender;
  hb_font_destroy(hb);

  unsigned len = 128;
  char name[128] = {0};
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len, name);
  font->m_postscript_name = clean_name(name);
  font->m_italic = font->m_postscript_name.find("Italic") != std::string::npos;
  return font;
}

// The face goes before the members do, while `m_owner` still holds its bytes.
Font::~Font() { hb_face_destroy(m_face); }

}  // namespace runel::pdf_writer
