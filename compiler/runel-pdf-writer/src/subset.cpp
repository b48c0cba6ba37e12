// Font subsetting with hb-subset: the drawn glyphs keep their ids, so the content streams' codes
// (the glyph ids) stay valid in the embedded subset.
#include <hb-subset.h>
#include <hb.h>

#include "state.h"

namespace runel::pdf_writer {

Result<std::vector<uint8_t>, std::string> subset_font(const FontUse& use, bool bare_cff) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) return Err(std::string("out of memory"));
  hb_set_t* glyphs = hb_subset_input_glyph_set(input);
  hb_set_add(glyphs, 0);
  for (uint32_t g : use.glyphs) hb_set_add(glyphs, g);
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  // A PDF viewer reads outlines and metrics only; the layout tables would be dead weight.
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG", "COLR", "CPAL", "SVG ",
                          "sbix", "CBDT", "CBLC", "EBDT", "EBLC"})
    hb_set_add(drop, hb_tag_from_string(tag, 4));
  hb_face_t* face = use.font->face();
  for (auto [tag, value] : use.font->coordinates()) hb_subset_input_pin_axis_location(input, face, tag, value);
  hb_face_t* subset = hb_subset_or_fail(face, input);
  hb_subset_input_destroy(input);
  if (subset == nullptr) return Err(std::string("failed to subset font"));
  hb_blob_t* blob =
      bare_cff ? hb_face_reference_table(subset, HB_TAG('C', 'F', 'F', ' ')) : hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::vector<uint8_t> bytes(data, data + length);
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  if (bytes.empty()) return Err(std::string("failed to subset font"));
  return bytes;
}

}  // namespace runel::pdf_writer
