// Bytes as PNG, SVG or PDF image data (the first byte picks which) through the web-image
// conversion: whatever decodes gives a data URL whose Base64 decodes back to the web image's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/library/visualize/image.h"
#include "runel/web_image/web_image.h"

namespace {

// Gathers six bits per character and takes out a byte once eight are held. For "TWE=", T and W are
// 19 and 22, so bits is 1238 with count 12, and shifting by 4 gives 77, 'M'. E brings count to 10,
// and the low byte after shifting by 2 is 97, 'a'.
std::vector<uint8_t> decode_base64(std::string_view text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+'             ? 62
            : c == '/'             ? 63
                                   : -1;
    // The padding '=' ends the loop here, and the bits still held, too few for a byte, are
    // dropped.
    if (v < 0) break;
    bits = bits << 6 | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Bits of bytes already taken out are still above these eight; the cast cuts them off.
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

std::shared_ptr<const runel::Image> image_of(uint8_t kind, runel::Bytes data) {
  using namespace runel;
  // The remainder maps any byte to one of the three formats: 80 % 3 is 2, which reads the data as
  // PDF.
  switch (kind % 3) {
    case 0: {
      MessageResult<RasterImage> raster = RasterImage::new_impl(data, ExchangeFormat::Png, std::nullopt);
      if (raster.is_err()) return nullptr;
      return Image::new_(raster.release_value(), std::nullopt, std::nullopt);
    }
    case 1: {
      // The world does not depend on the input, so it is built at the first SVG and reused for
      // later ones.
      static MemoryWorld* world = new MemoryWorld(default_library(), "/main.rnl", "");
      Result<SvgImage, LoadError> svg = SvgImage::with_fonts_images(data, *world, {}, std::nullopt);
      if (svg.is_err()) return nullptr;
      return Image::new_svg(svg.release_value(), std::nullopt, std::nullopt);
    }
    default: {
      Result<PdfDocument, PdfLoadFailure> document = PdfDocument::new_(data);
      if (document.is_err()) return nullptr;
      std::optional<PdfImage> page = PdfImage::new_(document.release_value(), 0);
      if (!page) return nullptr;
      return Image::new_pdf(std::move(*page), std::nullopt, std::nullopt);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty input has no byte to pick the format; a single byte passes and gives empty image
  // data.
  if (size == 0) return 0;
  std::shared_ptr<const runel::Image> image =
      image_of(data[0], runel::Bytes::from_vec(std::vector<uint8_t>(data + 1, data + size)));
  if (!image) return 0;
  runel::WebImage web = runel::WebImage::new_(*image);
  runel::SharedString url = web.to_base64_url();
  std::string header = "data:" + std::string(runel::web_image_mime(web.format)) + ";base64,";
  // Must come before the next substr, which throws when the URL is shorter than the header.
  if (url.view().substr(0, header.size()) != header) std::abort();
  std::span<const uint8_t> bytes = web.data.deref();
  if (decode_base64(url.view().substr(header.size())) != std::vector<uint8_t>(bytes.begin(), bytes.end())) std::abort();
  return 0;
}
