// PdfRasterSource: a raster image as the PDF writer reads it, an 8-bit colour channel (grey or
// RGB) and an optional 8-bit alpha channel.
//
// A handle onto one shared record holding the image and the two channels, each computed the first
// time it is asked for and kept until the record goes; concurrent first askers wait for one
// computation. Images already in 8-bit grey or RGB hand out their own buffer. Copying a handle
// costs one atomic increment; any thread may read it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "runel/library/visualize/raster.h"

namespace runel {

class PdfRasterSource {
 public:
  explicit PdfRasterSource(RasterImage image);

  const RasterImage& image() const;
  // 1 for grey, 3 for RGB.
  uint32_t components() const;
  // The colour image: components × width × height bytes.
  const Arc<PixelBuffer>& color_image() const;
  std::span<const uint8_t> color_channel() const { return color_image()->bytes(); }
  // One byte per pixel in row order; none for layouts without alpha.
  std::optional<std::span<const uint8_t>> alpha_channel() const;

 private:
  struct Repr;
  std::shared_ptr<Repr> m_repr;
};

}  // namespace runel
