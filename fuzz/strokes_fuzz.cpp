// Bytes as strokes for the recogniser's rasteriser: a byte of 0xFF ends a stroke, and every 16
// further bytes are a point of two doubles, NaN, infinities and extremes included. The raster is 1,024
// values of 0 and 1, or nothing.
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/palette/doodlex_symbol_recognizer.h"

namespace {

QGuiApplication& application() {
  static int argc = 1;
  static char name[] = "fuzz_strokes";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(argc, argv);
  return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  application();
  Drawing drawing(1);
  size_t at = 0;
  while (at < size) {
    if (data[at] == 0xFF) {
      drawing.append(Stroke());
      ++at;
      continue;
    }
    if (size - at < 16) break;
    double x, y;
    std::memcpy(&x, data + at, 8);
    std::memcpy(&y, data + at + 8, 8);
    drawing.back().append(QPointF(x, y));
    at += 16;
  }
  const std::optional<Doodlex::Image> image = DoodlexSymbolRecognizer::rasterize(drawing);
  if (!image) return 0;
  for (float value : *image)
    if (value != 0.0f && value != 1.0f) std::abort();
  return 0;
}
