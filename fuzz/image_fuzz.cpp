// Bytes as an image in one of the formats (PNG, JPEG, GIF, WebP, SVG, PDF or raw pixels) with a
// fit, a scaling and a region, decoded, laid out and exported, and read back with qpdf. Decoding
// may fail with its message; a laid-out image has a finite frame, and its file always reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "image_page.h"
#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/image.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/pdf/pdf.h"

namespace {

using namespace runel;

const MemoryWorld& fuzz_world() {
  static MemoryWorld* world = new MemoryWorld(default_library(), "/main.rnl", "");
  return *world;
}

// A region side from a byte: up to 510pt in steps of 2pt; 255 stands for an infinite one.
Abs side(uint8_t b) { return b == 255 ? Abs::inf() : Abs::pt(b * 2.0); }

std::optional<ImageFormat> format_of(uint8_t b, uint8_t w, uint8_t h) {
  using K = ImageFormat::Kind;
  switch (b % 8) {
    case 0: return ImageFormat::of(K::Png);
    case 1: return ImageFormat::of(K::Jpg);
    case 2: return ImageFormat::of(K::Gif);
    case 3: return ImageFormat::of(K::Webp);
    case 4: return ImageFormat::of(K::Svg);
    case 5: return ImageFormat::of(K::Pdf);
    case 6: return ImageFormat::pixel(PixelFormat{static_cast<PixelEncoding>(b / 8 % 4), w, h});
    default: return std::nullopt;  // detected from the data
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  uint8_t head = data[0];
  Bytes bytes = Bytes::from_string(std::string_view(reinterpret_cast<const char*>(data + 5), size - 5));
  ImageElem elem{LoadedSource{DataSource(bytes), LoadedData{Span::detached(), std::nullopt, bytes}},
                 {}, {}, {}, {}, {}, {}, {}, {}, {}};
  if (std::optional<ImageFormat> format = format_of(data[1], data[3], data[4]))
    elem.format = Smart<ImageFormat>::custom(*format);
  elem.fit = static_cast<ImageFit>(head % 3);
  if (head & 4) elem.scaling = Smart<ImageScaling>::custom(head & 8 ? ImageScaling::Smooth : ImageScaling::Pixelated);
  LayoutRegion region{Size(side(data[2]), side(data[3])), Axes<bool>(head & 16, head & 32)};

  PdfOptions options;
  options.tagged = head & 64;
  fuzz::check_image_page(std::move(elem), fuzz_world(), region, options);
  return 0;
}
