// Image: a raster image as the writer embeds it, one image object however often it is drawn.
//
// Built once from JPEG bytes (passed through unchanged) or from 8-bit samples that a caller's
// source hands out (compressed at once), and immutable after: shared through `ImageRef`, safe to
// keep across documents and to read from any thread. A document writes one object per distinct
// `ImageRef`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runel/utils/result.h"

namespace runel::pdf_writer {

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  // 1 grey, 3 RGB, 4 CMYK (JPEG only).
  uint8_t components = 3;
  uint8_t bits = 8;
  // The data is a JPEG file, drawn through DCTDecode; else Flate-compressed samples.
  bool jpeg = false;
  // An Adobe CMYK JPEG stores its inks inverted.
  bool inverted = false;
  bool interpolate = false;
  std::shared_ptr<const std::string> data;
  // One compressed byte per pixel; none for opaque images.
  std::shared_ptr<const std::string> alpha;
  // The colour profile; none: the writer's own space for the component count.
  std::optional<std::vector<uint8_t>> icc;
};
using ImageRef = std::shared_ptr<const Image>;

// What the writer asks a caller's raster for, each at most once.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual uint32_t width() const = 0;
  virtual uint32_t height() const = 0;
  // 1 grey or 3 RGB.
  virtual uint8_t components() const = 0;
  // 8, or 16 for samples of two bytes, most significant first.
  virtual uint8_t bits() const { return 8; }
  // components × width × height samples, row by row from the top.
  virtual std::span<const uint8_t> pixels() const = 0;
  virtual std::optional<std::span<const uint8_t>> alpha() const = 0;
  virtual std::optional<std::span<const uint8_t>> icc() const = 0;
};

// Fails with the reason when the bytes hold no readable frame header, or a component count other
// than 1, 3 or 4. Both constructors refuse a profile that is none or is for other colours.
Result<ImageRef, std::string> image_from_jpeg(std::span<const uint8_t> data,
                                              std::optional<std::span<const uint8_t>> icc, bool interpolate);
// Fails with the reason when the source's sizes or data do not fit together.
Result<ImageRef, std::string> image_from_source(const ImageSource& source, bool interpolate);

}  // namespace runel::pdf_writer
