// Bounds-checked reading of OpenType tables, and the HarfBuzz handles over our byte buffers.
//
// Font files are hostile input: every read names its offset and yields 0 (or absence) past the
// end of the table, so a cut or lying table can never make us read outside it.
#pragma once

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runel/library/foundations/bytes.h"
#include "runel/library/text/font/font_variations.h"

namespace runel::sfnt {

class Reader {
 public:
  Reader() = default;
  explicit Reader(std::span<const uint8_t> data) : m_data(data) {}

  size_t size() const { return m_data.size(); }
  bool empty() const { return m_data.empty(); }
  bool has(size_t offset, size_t len) const { return offset <= m_data.size() && m_data.size() - offset >= len; }

  // The big-endian numbers at `offset`; 0 where they would reach past the end.
  uint8_t u8(size_t offset) const { return has(offset, 1) ? m_data[offset] : 0; }
  uint16_t u16(size_t offset) const {
    if (!has(offset, 2)) return 0;
    return static_cast<uint16_t>(m_data[offset] << 8 | m_data[offset + 1]);
  }
  int16_t i16(size_t offset) const { return static_cast<int16_t>(u16(offset)); }
  uint32_t u32(size_t offset) const {
    if (!has(offset, 4)) return 0;
    return uint32_t{m_data[offset]} << 24 | uint32_t{m_data[offset + 1]} << 16 | uint32_t{m_data[offset + 2]} << 8 |
           uint32_t{m_data[offset + 3]};
  }
  // The bytes at `offset`; absent unless all `len` lie inside.
  std::optional<std::span<const uint8_t>> bytes(size_t offset, size_t len) const {
    if (!has(offset, len)) return std::nullopt;
    return m_data.subspan(offset, len);
  }
  // From `offset` to the end; empty past it.
  Reader tail(size_t offset) const { return offset <= m_data.size() ? Reader(m_data.subspan(offset)) : Reader(); }

 private:
  std::span<const uint8_t> m_data;
};

// A table of a face, held while this lives; empty when the face lacks it.
class Table {
 public:
  Table(hb_face_t* face, std::string_view tag)
      : m_blob(hb_face_reference_table(face, HB_TAG(tag[0], tag[1], tag[2], tag[3]))) {}
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table() { hb_blob_destroy(m_blob); }

  bool present() const { return hb_blob_get_length(m_blob) > 0; }
  Reader reader() const {
    unsigned len = 0;
    const char* data = hb_blob_get_data(m_blob, &len);
    if (!data) return Reader();
    return Reader(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data), len));
  }

 private:
  hb_blob_t* m_blob;
};

// A blob over the buffer's bytes without copying them; it keeps a handle until HarfBuzz drops it.
hb_blob_t* blob_of(const Bytes& data);
// The number of faces HarfBuzz finds in the file.
unsigned face_count(const Bytes& data);
// Face `index` of the file, owned by the caller; null when the index lies past the file's faces or
// the face has no head table or no glyphs (HarfBuzz makes a usable face out of anything).
hb_face_t* open_face(const Bytes& data, uint32_t index);

// The text of the first name record with `name_id` that decodes, in table order.
std::optional<std::string> find_name(const Reader& name, uint16_t name_id);

inline hb_tag_t tag_of(const FontTag& tag) {
  return HB_TAG(tag.bytes[0], tag.bytes[1], tag.bytes[2], tag.bytes[3]);
}

}  // namespace runel::sfnt
