// FontBook and Font: the catalogue of the fonts a world offers, and one loaded font.
//
// A Font is a handle onto a font file's bytes and the index of one face in it; copying shares the
// bytes (one atomic increment), and any thread may read and hash it. Its identity is the content
// hash of the file, cached with the bytes, and the face index.
//
// TODO: the book lists no fonts yet, and a font carries no parsed face; both come with font
// loading and selection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runel/library/foundations/bytes.h"

namespace runel {

class StableHasher;

class FontBook {
 public:
  // The number of fonts listed; the indices of `World::font` count them.
  size_t len() const { return 0; }

  friend bool operator==(const FontBook&, const FontBook&) = default;
};

class Font {
 public:
  Font(Bytes data, uint32_t index) : m_data(std::move(data)), m_index(index) {}

  const Bytes& data() const { return m_data; }
  uint32_t index() const { return m_index; }

  // The file's content hash (computed once per buffer), then the face index as four bytes.
  void hash(StableHasher& h) const;

  friend bool operator==(const Font& a, const Font& b) { return a.m_index == b.m_index && a.m_data == b.m_data; }

 private:
  Bytes m_data;
  uint32_t m_index;
};

}  // namespace runel
