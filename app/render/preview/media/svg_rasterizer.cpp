/*
 * Hands the SVG bytes to the bridge, checks the pixel buffer that comes back and copies it into a
 * QImage that outlives the buffer. Once the buffer is known not to be null, each way out frees it
 * once.
 */
#include "render/preview/media/svg_rasterizer.h"

#include <cstring>

#include "core/compile/bridge_api.h"

namespace RunelBridge {

std::optional<RasterizedSVG> rasterizeSVG(const QByteArray& data, double scale) {
  const BridgeApi& api = BridgeApi::current();
  uint32_t width = 0, height = 0;
  float svgWidth = 0, svgHeight = 0;
  uint64_t length = 0;
  uint8_t* pixels = api.renderSvg(reinterpret_cast<const uint8_t*>(data.constData()), uint64_t(data.size()), &width,
                                  &height, &svgWidth, &svgHeight, float(scale), &length);
  if (pixels == nullptr) return std::nullopt;
  // Multiplied in 64 bits: 40000 by 40000 needs 6,400,000,000 bytes, more than 32 bits hold.
  if (width == 0 || height == 0 || length != uint64_t(width) * height * 4) {
    api.freeImageBuffer(pixels);
    return std::nullopt;
  }
  QImage image(int(width), int(height), QImage::Format_RGBA8888_Premultiplied);
  if (image.isNull()) {
    api.freeImageBuffer(pixels);
    return std::nullopt;
  }
  for (uint32_t row = 0; row < height; ++row)
    std::memcpy(image.scanLine(int(row)), pixels + uint64_t(row) * width * 4, size_t(width) * 4);
  api.freeImageBuffer(pixels);
  return RasterizedSVG{std::move(image), double(svgWidth), double(svgHeight)};
}

}  // namespace RunelBridge
