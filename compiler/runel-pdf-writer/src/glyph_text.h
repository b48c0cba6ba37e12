// What text a glyph stands for in the font's map: its cluster's text without the characters that
// no glyph draws, so that a word joiner or a space the shaper merged into a cluster does not make
// the glyph stand for a second text.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

namespace runel::pdf_writer {

// Whether the code point is default-ignorable: drawn by no glyph of its own when a font has none
// for it (joiners, zero-width spaces, directional marks, variation selectors, the soft hyphen...).
bool default_ignorable(uint32_t cp);

// Bytes [start, end) of `text` narrowed to what the cluster's glyph shows: default-ignorable
// characters at either end are left out, and so are spaces beside other characters. The range is
// kept whole when nothing would be left, so that every glyph still stands for some text.
std::pair<uint32_t, uint32_t> shown_text(std::string_view text, uint32_t start, uint32_t end);

}  // namespace runel::pdf_writer
