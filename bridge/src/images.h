// The images that display lists name by index: entering them into the table, and their pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace runel {
class Image;
}

namespace runel::bridge {

struct BridgeState;
struct ImageTable;
struct RgbaPixels;

// The image's index: the one it had when first entered, whatever the placement's size now, while
// its entry lives. A new raster or SVG image is rasterised here at the placed size in points; a
// PDF image waits.
uint32_t enter_image(ImageTable& table, const std::shared_ptr<const Image>& image, double width, double height);

// Frees every image that no kept display list (current or earlier) names: its pixels, its image
// and its index, which from then on answers as unknown. Entries named are stamped with this
// compile round. Needs `state_lock`.
void release_unnamed_images(BridgeState& state);

// A raster image at its own size; an SVG or PDF page at 3 pixels per point of the placed size
// (its own size where that is empty), at most 4000 a side. What cannot be drawn is one transparent
// pixel.
RgbaPixels rasterize_image(const Image& image, double width, double height);

// Premultiplied pixels to straight alpha, in place.
void unpremultiply(std::span<uint8_t> rgba);

// The page of a PDF file drawn over `width` × `height` pixels, RGBA premultiplied; none when it
// cannot be opened or drawn, or without a Qt application object in the process.
std::optional<std::vector<uint8_t>> render_pdf_page(std::span<const uint8_t> pdf, uint64_t page, uint32_t width,
                                                    uint32_t height);

}  // namespace runel::bridge
