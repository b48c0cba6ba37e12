/*
 * Embeds the compiled pattern tables and finds one by its language code with a binary search.
 */
#include "runel/assets/hyphenation.h"

#include <algorithm>
#include <iterator>

#include "incbin.h"

// As the fonts: each table sits in .rodata between a start and an end label.
#define RUNEL_HYPHENATION(code, file) RUNEL_INCBIN(runel_hyph_##code, RUNEL_HYPHENATION_DIR "/" #code ".hyb")
#include "../hyphenation/patterns.def"
#undef RUNEL_HYPHENATION

namespace runel::assets {

namespace {

struct PatternFile {
  std::string_view code;
  std::span<const uint8_t> data;
};

#define RUNEL_HYPHENATION(code, file) \
  PatternFile{#code, std::span<const uint8_t>(runel_hyph_##code, runel_hyph_##code##_end)},
// The list must stay in ascending byte order of the codes, or the binary search below misses
// entries.
const PatternFile kPatterns[] = {
#include "../hyphenation/patterns.def"
};
#undef RUNEL_HYPHENATION

}  // namespace

std::optional<std::span<const uint8_t>> hyphenation_patterns(std::string_view code) {
  if (code == "no") code = "nb";
  const PatternFile* found = std::lower_bound(std::begin(kPatterns), std::end(kPatterns), code,
                                              [](const PatternFile& file, std::string_view c) { return file.code < c; });
  // The search yields the first code not below the wanted one, so an unlisted code lands on its
  // neighbour or the end and must be told apart here.
  if (found == std::end(kPatterns) || found->code != code) return std::nullopt;
  return found->data;
}

}  // namespace runel::assets
