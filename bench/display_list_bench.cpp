// The display-list interpreter on a page of 3,000 glyphs in 60 runs and 200 shapes, drawn at 2
// pixels per point, in both glyph modes: cold (fresh caches, so every outline and font is built)
// and warm. Goals: under 40 ms cold, under 10 ms warm. Offscreen, one font behind every index.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "qt_bench_main.h"
#include "render/preview/display_list.h"
#include "render/preview/font_cache.h"
#include "render/preview/glyph_path_cache.h"
#include "render/preview/image_cache.h"

namespace display_list_bench {

// Filled once by setUp() and then only read: fontData() copies from it on each call.
QByteArray font;

// The caller gets its own malloc'ed copy, whatever index it asks for, so release() can hand it to
// free() without touching the shared bytes. The face pointer may be null, the length pointer may
// not.
uint8_t* fontData(uint32_t, size_t* length, int32_t* face) noexcept {
  if (face) *face = 0;
  *length = size_t(font.size());
  auto* copy = static_cast<uint8_t*>(std::malloc(*length));
  std::memcpy(copy, font.constData(), *length);
  return copy;
}
void release(uint8_t* buffer) noexcept { std::free(buffer); }

// Copies the value's bytes as they lie in memory, in the machine's byte order and with no padding
// between fields.
void put(QByteArray& b, const void* p, int n) { b.append(static_cast<const char*>(p), n); }
void u8(QByteArray& b, uint8_t v) { b.append(char(v)); }
void u16(QByteArray& b, uint16_t v) { put(b, &v, 2); }
void u32(QByteArray& b, uint32_t v) { put(b, &v, 4); }
void f32(QByteArray& b, float v) { put(b, &v, 4); }

QByteArray page() {
  QByteArray b;
  for (int line = 0; line < 60; ++line) {  // 60 lines of 50 glyphs, ids of letters and digits
    u8(b, 0x10);
    u32(b, 0);
    f32(b, 10);
    u32(b, 0xff000000u);
    u32(b, 50);
    for (int g = 0; g < 50; ++g) {
      u16(b, uint16_t(36 + (line * 7 + g * 3) % 62));
      f32(b, 50 + g * 6.0f);
      f32(b, 60 + line * 12.0f);
    }
  }
  for (int s = 0; s < 200; ++s) {  // stroked and filled rectangles
    u8(b, 0x20);
    u8(b, 1);
    u32(b, 0xffcc8844u);
    u8(b, 0);
    u8(b, 1);
    u32(b, 0xff000000u);
    f32(b, 0.5f);
    u8(b, 0);
    u8(b, 0);
    f32(b, 4);
    // Must equal the number of path records below: four with a point, then one without.
    u32(b, 5);
    // Twenty to a row, ten rows: s = 37 lands in column 17 of row 1, at x = 482, y = 115.
    const float x = 40 + (s % 20) * 26.0f, y = 40 + (s / 20) * 75.0f;
    u8(b, 0), f32(b, x), f32(b, y);
    u8(b, 1), f32(b, x + 20), f32(b, y);
    u8(b, 1), f32(b, x + 20), f32(b, y + 10);
    u8(b, 1), f32(b, x), f32(b, y + 10);
    u8(b, 3);
  }
  return b;
}

void setUp() {
  if (font.isEmpty()) {
    QFile file(QStringLiteral(VOREL_BENCH_FONT));
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    font = file.readAll();
    // Static because install() is given its address, which has to outlive this call.
    static BridgeApi api = BridgeApi::real();
    // Replaced as a pair: a buffer from fontData() has to be freed by release().
    api.fontData = &fontData;
    api.freeImageBuffer = &release;
    BridgeApi::install(&api);
  }
}

void drawPage(benchmark::State& state, bool warm) {
  setUp();
  const GlyphMode mode = state.range(0) ? GlyphMode::system : GlyphMode::outlines;
  const QByteArray bytes = page();
  QImage image(1190, 1684, QImage::Format_ARGB32_Premultiplied);  // A4 at 2 pixels a point
  auto once = [&](const DisplayListResources& resources) {
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    DisplayListCursor cursor(bytes);
    renderDisplayList(cursor, painter, mode, resources);
  };
  FontCache fonts;
  GlyphPathCache glyphs;
  ImageCache images;
  // Fills the caches before timing starts, so the first timed pass is warm too.
  if (warm) once({&fonts, &glyphs, &images});
  for (auto _ : state) {
    if (warm) {
      once({&fonts, &glyphs, &images});
    } else {
      // Made inside the loop, so building and destroying the caches counts in the cold time.
      FontCache coldFonts;
      GlyphPathCache coldGlyphs;
      ImageCache coldImages;
      once({&coldFonts, &coldGlyphs, &coldImages});
    }
  }
}

void BM_DisplayListCold(benchmark::State& state) { drawPage(state, false); }
void BM_DisplayListWarm(benchmark::State& state) { drawPage(state, true); }
// Argument 0 draws in outlines mode, 1 in system mode.
BENCHMARK(BM_DisplayListCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayListWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace display_list_bench

RUNEL_QT_BENCHMARK_MAIN(QGuiApplication)
