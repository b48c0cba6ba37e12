/*
 * Converts a decoded raster into 8-bit colour samples, grey or RGB, and a separate 8-bit alpha
 * plane. Each result is computed on its first request under its own once flag and then kept in the
 * shared Repr, so concurrent callers wait for one conversion and later calls just return it. What
 * the accessors hand out refers to storage in Repr, so it is valid only as long as the Repr lives.
 */
#include "runel/library/visualize/pdf_raster.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace runel {

struct PdfRasterSource::Repr {
  explicit Repr(RasterImage image) : image(std::move(image)) {}
  RasterImage image;
  std::once_flag alpha_once;
  std::optional<std::vector<uint8_t>> alpha;
  std::once_flag color_once;
  std::optional<Arc<PixelBuffer>> color;
};

namespace {

bool is_grey_layout(PixelLayout layout) {
  return layout == PixelLayout::Luma8 || layout == PixelLayout::LumaA8 || layout == PixelLayout::Luma16 ||
         layout == PixelLayout::LumaA16;
}

// Clamping comes first because float layouts can hold values outside 0 to 1. Rounding is to the
// nearest step: 0.5 becomes 127.5 and then 128.
uint8_t sample_to_u8(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

PdfRasterSource::PdfRasterSource(RasterImage image) : m_repr(std::make_shared<Repr>(std::move(image))) {}

const RasterImage& PdfRasterSource::image() const { return m_repr->image; }

uint32_t PdfRasterSource::components() const { return is_grey_layout(image().pixels()->layout()) ? 1 : 3; }

const Arc<PixelBuffer>& PdfRasterSource::color_image() const {
  Repr& r = *m_repr;
  std::call_once(r.color_once, [&r] {
    const Arc<PixelBuffer>& pixels = r.image.pixels();
    PixelLayout layout = pixels->layout();
    // These layouts already have the wanted form, so the existing buffer is shared instead of
    // converted.
    if (layout == PixelLayout::Luma8 || layout == PixelLayout::Rgb8) {
      r.color = pixels;
      return;
    }
    uint32_t channels = is_grey_layout(layout) ? 1 : 3;
    PixelBuffer out(channels == 1 ? PixelLayout::Luma8 : PixelLayout::Rgb8, pixels->width(), pixels->height());
    uint8_t* dst = out.bytes_mut().data();
    for (uint32_t y = 0; y < pixels->height(); y++) {
      for (uint32_t x = 0; x < pixels->width(); x++) {
        // Alpha is the last channel, so stopping after 1 or 3 channels leaves it out.
        for (uint32_t c = 0; c < channels; c++) *dst++ = sample_to_u8(pixels->sample(x, y, c));
      }
    }
    r.color = Arc<PixelBuffer>::make(std::move(out));
  });
  return *r.color;
}

std::optional<std::span<const uint8_t>> PdfRasterSource::alpha_channel() const {
  Repr& r = *m_repr;
  std::call_once(r.alpha_once, [&r] {
    const PixelBuffer& pixels = *r.image.pixels();
    // Returning here leaves `alpha` empty, which is the lasting answer for an opaque layout, as
    // the flag is now spent.
    if (!pixel_layout_has_alpha(pixels.layout())) return;
    uint32_t channel = pixel_layout_channels(pixels.layout()) - 1;
    std::vector<uint8_t> alpha;
    alpha.reserve(size_t{pixels.width()} * pixels.height());
    for (uint32_t y = 0; y < pixels.height(); y++) {
      for (uint32_t x = 0; x < pixels.width(); x++) alpha.push_back(sample_to_u8(pixels.sample(x, y, channel)));
    }
    r.alpha = std::move(alpha);
  });
  if (!r.alpha) return std::nullopt;
  return std::span<const uint8_t>(*r.alpha);
}

}  // namespace runel
