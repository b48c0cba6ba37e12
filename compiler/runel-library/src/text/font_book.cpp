/*
 * Hashes a font by its data's hash, then its index.
 */
#include "runel/library/text/font_book.h"

#include "runel/utils/hash.h"

namespace runel {

void Font::hash(StableHasher& h) const {
  h.write_u128(m_data.hash128());
  h.write_u32(m_index);
}

}  // namespace runel
