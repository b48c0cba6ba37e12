// The pieces of a PDF page's conversion to SVG text, each behind the library that does it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace runel::web_image {

// The page drawn as an SVG document; whatever poppler manages to draw of a broken page, an empty
// page of the given size when it cannot open the document at all. Warnings are discarded.
std::string render_pdf_page_svg(std::span<const uint8_t> pdf, uint64_t page_index, double width, double height);


}  // namespace runel::web_image
