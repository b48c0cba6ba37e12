// Image: a decoded image as frames carry it, with its alternative text and scaling hint.
//
// Shared and immutable: held through `std::shared_ptr<const Image>`, made only by `Image::new_`,
// which hands equal inputs the same record for as long as its cache keeps it. The record's hash is
// computed once, when it is made. Any thread may read it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "runel/library/foundations/str.h"
#include "runel/library/visualize/image_format.h"
#include "runel/library/visualize/pdf.h"
#include "runel/library/visualize/raster.h"
#include "runel/library/visualize/svg.h"
#include "runel/syntax/path.h"
#include "runel/utils/hash.h"

namespace runel {

// How viewers should scale the image; the image element's definition gives its values.
enum class ImageScaling : uint8_t;

class Image {
 public:
  enum class Kind : uint8_t { Raster = 0, Svg = 1, Pdf = 2 };

  static std::shared_ptr<const Image> new_(RasterImage raster, std::optional<Str> alt,
                                           std::optional<ImageScaling> scaling);
  static std::shared_ptr<const Image> new_svg(SvgImage svg, std::optional<Str> alt,
                                              std::optional<ImageScaling> scaling);
  static std::shared_ptr<const Image> new_pdf(PdfImage pdf, std::optional<Str> alt,
                                              std::optional<ImageScaling> scaling);

  Kind kind() const { return m_svg ? Kind::Svg : m_pdf ? Kind::Pdf : Kind::Raster; }
  // Only for the raster kind.
  const RasterImage& raster() const { return *m_raster; }
  // Only for the SVG kind.
  const SvgImage& svg() const { return *m_svg; }
  // Only for the PDF kind.
  const PdfImage& pdf() const { return *m_pdf; }
  const std::optional<Str>& alt() const { return m_alt; }
  // None: left to the viewer.
  std::optional<ImageScaling> scaling() const { return m_scaling; }

  // The size in pixels (SVG units, PDF points), and the pixels per inch that give its natural
  // size: SVG units are CSS pixels, 96 to the inch; PDF pages are measured in points.
  double pixel_width() const { return m_svg ? m_svg->width() : m_pdf ? m_pdf->width() : m_raster->width(); }
  double pixel_height() const { return m_svg ? m_svg->height() : m_pdf ? m_pdf->height() : m_raster->height(); }
  double dpi() const { return m_svg ? 96.0 : m_pdf ? 72.0 : m_raster->dpi().value_or(72.0); }

  // The kind's word and the raster's (SVG's, PDF page's) hash, the alternative text, the scaling.
  u128 hash128() const { return m_hash; }
  void hash(StableHasher& h) const { h.write_u128(m_hash); }

  Image(RasterImage raster, std::optional<Str> alt, std::optional<ImageScaling> scaling, u128 hash)
      : m_raster(std::move(raster)), m_alt(std::move(alt)), m_scaling(scaling), m_hash(hash) {}
  Image(SvgImage svg, std::optional<Str> alt, std::optional<ImageScaling> scaling, u128 hash)
      : m_svg(std::move(svg)), m_alt(std::move(alt)), m_scaling(scaling), m_hash(hash) {}
  Image(PdfImage pdf, std::optional<Str> alt, std::optional<ImageScaling> scaling, u128 hash)
      : m_pdf(std::move(pdf)), m_alt(std::move(alt)), m_scaling(scaling), m_hash(hash) {}

 private:
  std::optional<RasterImage> m_raster;
  std::optional<SvgImage> m_svg;
  std::optional<PdfImage> m_pdf;
  std::optional<Str> m_alt;
  std::optional<ImageScaling> m_scaling;
  u128 m_hash;
};

// The format a path's extension names, compared byte for byte ("JPG" names none).
std::optional<ImageFormat> format_from_extension(const VirtualPath& path);

}  // namespace runel
