// The bridge's SVG rasteriser for the media viewer: the file's bytes drawn at a scale in pixels
// per point, as a copy of the bridge's premultiplied RGBA, with the drawing's own size in points.
// Any thread (the bridge serialises its entries).
#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace RunelBridge {

struct RasterizedSVG {
  QImage image;  // Format_RGBA8888_Premultiplied
  double naturalWidth = 0;
  double naturalHeight = 0;
};

// None for bytes that are no SVG or a buffer that does not match its size.
std::optional<RasterizedSVG> rasterizeSVG(const QByteArray& data, double scale);

}  // namespace RunelBridge
