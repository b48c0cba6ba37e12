// Bytes as a page's display list, drawn in both glyph modes into a 64 × 64 image with one font
// behind every index: the interpreter stops inside the bytes, and libFuzzer's time-out catches a
// read that is not linear. AddressSanitizer catches a read past the bytes, which are copied into
// an allocation of their own size.
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "render/preview/display_list.h"

namespace {

QByteArray& font() {
  static QByteArray bytes;
  return bytes;
}

uint8_t* fontData(uint32_t, size_t* length, int32_t* face) noexcept {
  if (face) *face = 0;
  *length = size_t(font().size());
  auto* copy = static_cast<uint8_t*>(std::malloc(*length));
  std::memcpy(copy, font().constData(), *length);
  return copy;
}

uint8_t* noImage(uint32_t, uint32_t*, uint32_t*, size_t* length) noexcept {
  *length = 0;
  return nullptr;
}

uint8_t* noPdf(uint32_t, int32_t*, size_t* length) noexcept {
  *length = 0;
  return nullptr;
}

void release(uint8_t* buffer) noexcept { std::free(buffer); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never destroyed: the shared font caches and their thread outlive it, as in the app, and
  // tearing it down at exit under them crashes.
  new QGuiApplication(*argc, *argv);
  QFile file(QStringLiteral(VOREL_FUZZ_FONT));
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  font() = file.readAll();
  static BridgeApi api = BridgeApi::real();
  api.fontData = &fontData;
  api.imageData = &noImage;
  api.imagePdfData = &noPdf;
  api.freeImageBuffer = &release;
  BridgeApi::install(&api);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  for (GlyphMode mode : {GlyphMode::outlines, GlyphMode::system}) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(0.25, 0.25);
    DisplayListCursor cursor(bytes);
    renderDisplayList(cursor, painter, mode);
    if (cursor.position < 0 || cursor.position > cursor.count) std::abort();
  }
  return 0;
}
