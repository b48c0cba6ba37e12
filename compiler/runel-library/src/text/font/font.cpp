/*
 * Opens faces in font data with HarfBuzz and shares each behind a Font that copies cheaply.
 * Font::iter finds how many faces to try and Font::new_ opens and describes one, with
 * sfnt::open_face as the gate that turns bad data or a bad index into null. On success the face
 * reference passes to the Repr, which gives it back when the last copy goes. Equality and hash go
 * by data and index, so Fonts opened separately from the same bytes are equal.
 */
#include "runel/library/text/font/font.h"

#include <hb.h>

#include <bit>

#include "runel/utils/hash.h"
#include "text/font/sfnt.h"

namespace runel {

// Aligned to a cache line of its own, apart from the shared count that copies write.
struct alignas(64) Font::Repr {
  Bytes data;
  uint32_t index = 0;
  hb_face_t* face = nullptr;
  FontInfo info;

  Repr(Bytes data, uint32_t index, hb_face_t* face, FontInfo info)
      : data(std::move(data)), index(index), face(face), info(std::move(info)) {}
  Repr(const Repr&) = delete;
  Repr& operator=(const Repr&) = delete;
  ~Repr() { hb_face_destroy(face); }
};

// The blob points into its own heap copy of the handle, not into `data`, so it outlives the
// caller's handle. HarfBuzz runs the callback that deletes that copy once the last reference to
// the blob is gone.
hb_blob_t* sfnt::blob_of(const Bytes& data) {
  auto* handle = new Bytes(data);
  std::span<const uint8_t> bytes = handle->deref();
  return hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                        HB_MEMORY_MODE_READONLY, handle, [](void* user) { delete static_cast<Bytes*>(user); });
}

unsigned sfnt::face_count(const Bytes& data) {
  hb_blob_t* blob = blob_of(data);
  unsigned count = hb_face_count(blob);
  hb_blob_destroy(blob);
  return count;
}

hb_face_t* sfnt::open_face(const Bytes& data, uint32_t index) {
  // HarfBuzz's blobs count in 32 bits; no real font comes near that.
  if (data.size() > UINT32_MAX) return nullptr;
  hb_blob_t* blob = blob_of(data);
  // HarfBuzz hands a single-face file out for any index.
  if (index >= hb_face_count(blob)) {
    hb_blob_destroy(blob);
    return nullptr;
  }
  // The face takes its own reference to the blob, so ours can go right away.
  hb_face_t* face = hb_face_create(blob, index);
  hb_blob_destroy(blob);
  // HarfBuzz answers unusable data with an empty face, not null, so a count of zero glyphs is how
  // that failure shows.
  if (hb_face_get_glyph_count(face) == 0 || !Table(face, "head").present()) {
    hb_face_destroy(face);
    return nullptr;
  }
  hb_face_make_immutable(face);
  return face;
}

std::optional<Font> Font::new_(Bytes data, uint32_t index) {
  hb_face_t* face = sfnt::open_face(data, index);
  if (!face) return std::nullopt;
  std::optional<FontInfo> info = FontInfo::from_ttf(face, data, index);
  // Until a Repr takes the face over, a failure has to destroy it by hand.
  if (!info) {
    hb_face_destroy(face);
    return std::nullopt;
  }
  return Font(std::make_shared<const Repr>(std::move(data), index, face, std::move(*info)));
}

std::vector<Font> Font::iter(const Bytes& data) {
  sfnt::Reader header(data.deref());
  uint32_t count = 1;
  // A collection keeps its face count in bytes 8 to 11, hence the size test. Other data counts as
  // one face.
  if (data.size() > 11 && data.as_chars().substr(0, 4) == "ttcf") count = header.u32(8);
  // Indices past HarfBuzz's count fail anyway: a lying count costs nothing.
  uint32_t real = sfnt::face_count(data);
  std::vector<Font> fonts;
  for (uint32_t i = 0; i < count && i < real; i++) {
    // A face that fails is skipped: if face 1 of 3 fails, the result holds indices 0 and 2.
    if (auto font = new_(data, i)) fonts.push_back(std::move(*font));
  }
  return fonts;
}

const Bytes& Font::data() const { return m_repr->data; }
uint32_t Font::index() const { return m_repr->index; }
const FontInfo& Font::info() const { return m_repr->info; }
hb_face_t* Font::ttf() const { return m_repr->face; }

void Font::hash(StableHasher& h) const {
  h.write_u128(m_repr->data.hash128());
  h.write_u32(m_repr->index);
}

void FontInstance::hash(StableHasher& h) const {
  font().hash(h);
  const FontVariations& variations = coordinates();
  h.write_length_prefix(variations.items.size());
  for (const auto& [tag, value] : variations.items) {
    h.write_length_prefix(tag.bytes.size());
    h.write(tag.bytes.data(), tag.bytes.size());
    // Hashed by bits, so 0.0 and -0.0 give different hashes.
    h.write_u32(std::bit_cast<uint32_t>(value));
  }
}

bool operator==(const Font& a, const Font& b) {
  return a.m_repr == b.m_repr || (a.m_repr->index == b.m_repr->index && a.m_repr->data == b.m_repr->data);
}

}  // namespace runel
