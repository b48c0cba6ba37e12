// Reads arbitrary bytes as a font's substitution and positioning tables the way word shaping
// inspects them: the scan must stay inside the bytes, end soon whatever the offsets point at, and
// answer either nothing or one flag per lookup.
#include <hb-ot.h>
#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "inline/shaped_words.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (hb_tag_t tag : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    hb_face_t* face = hb_face_builder_create();
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_builder_add_table(face, tag, blob);
    hb_blob_destroy(blob);
    std::optional<std::vector<bool>> hazards = runel::shaped_words::detail::lookup_hazards(face, tag);
    // The lookup count is one 16-bit word.
    if (hazards && hazards->size() > 0xFFFF) std::abort();
    hb_face_destroy(face);
  }
  return 0;
}
