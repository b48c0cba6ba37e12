// Gives a PDF page's fonts that come without a font file the substitute the caller picks, embedded
// into a copy of the document, so that the converter never asks the system for a font. Included
// by a C++17 source: nothing of ours beyond the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace runel::web_image {

// The substitute's file for a font of that base name and font descriptor flags (0 without a
// descriptor); false for none.
using SubstituteFont = bool (*)(void* context, const std::string& base_font, uint32_t flags, const uint8_t** data,
                                size_t* size);

// The rewritten document; empty when no font of the page (its forms included) needed a substitute
// or qpdf could not read or write the document.
std::vector<uint8_t> embed_substitute_fonts(const uint8_t* pdf, size_t size, uint64_t page_index, SubstituteFont pick,
                                            void* context);

}  // namespace runel::web_image
