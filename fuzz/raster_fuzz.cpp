// Feeds arbitrary bytes to format detection and to every decoder: hostile images (huge declared
// sizes, truncated streams, bad chunk lengths, EXIF loops) must come out as one of the decoding
// messages, never as a crash, an out-of-bounds read or an allocation past the limit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runel/library/visualize/raster.h"
#include "visualize/image/raster_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace runel;
  Bytes bytes(std::vector<uint8_t>(data, data + size));
  std::optional<ExchangeFormat> detected = detect_exchange_format(bytes.as_slice());
  for (ExchangeFormat format : {ExchangeFormat::Png, ExchangeFormat::Jpg, ExchangeFormat::Gif, ExchangeFormat::Webp}) {
    // Undetected data is tried as every format; detected data only as its own, which keeps runs fast.
    if (detected && *detected != format) continue;
    (void)RasterImage::new_impl(bytes, format, std::nullopt);
  }
  // The first bytes choose a raw pixel format for the rest.
  if (size >= 3) {
    auto encoding = static_cast<PixelEncoding>(data[0] % 4);
    (void)RasterImage::new_impl(bytes, PixelFormat{encoding, data[1], data[2]}, std::nullopt);
  }
  raster_cache::clear();
  return 0;
}
