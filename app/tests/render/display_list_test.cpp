/*
 * Checks how a page's display list, a byte stream of groups, glyph runs, shapes and images, is
 * read and drawn, and how the font, outline and image caches behind it load and keep data. Tests
 * write lists by hand with Writer, paint them through draw() onto a white 200 x 200 image, then
 * probe pixels, cache counters and the position where reading stopped. FakeBridge puts static
 * tables behind the bridge's data functions while it lives, so a test creates it first, fills the
 * tables next and draws last. Its tables are shared by the whole process, so two of them cannot
 * serve different data at once.
 */
#include "render/preview/display_list.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QBuffer>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/compile/bridge_api.h"
#include "render/preview/font_cache.h"
#include "render/preview/font_face.h"
#include "render/preview/glyph_path_cache.h"
#include "render/preview/image_cache.h"

namespace display_list_test {

// A writer of the list format, for hand-made pages.
struct Writer {
  QByteArray bytes;
  Writer& byte(uint8_t v) { bytes.append(char(v)); return *this; }
  // Numbers are appended as they lie in memory, so a list has the byte order of the machine
  // running the test, with no padding between fields.
  Writer& raw(const void* p, int n) { bytes.append(static_cast<const char*>(p), n); return *this; }
  Writer& u16(uint16_t v) { return raw(&v, 2); }
  Writer& u32(uint32_t v) { return raw(&v, 4); }
  Writer& f32(float v) { return raw(&v, 4); }
  Writer& color(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return byte(r).byte(g).byte(b).byte(a); }
  // A path is a command count, then the commands: 0 moves, 1 draws a line, 3 closes. The closing
  // command counts too, hence 5 for four corners; the whole path takes 4 + 4 * 9 + 1 = 41 bytes.
  Writer& rectPath(float x, float y, float w, float h) {
    u32(5);
    byte(0).f32(x).f32(y).byte(1).f32(x + w).f32(y).byte(1).f32(x + w).f32(y + h).byte(1).f32(x).f32(y + h);
    return byte(3);
  }
  // Opens a group but leaves its clip flag unwritten: clipRect() or noClip() must come next, or
  // the reader takes the first byte of the next item for the flag. end() closes the group.
  Writer& group(float a, float b, float c, float d, float tx, float ty) {
    return byte(0x01).f32(a).f32(b).f32(c).f32(d).f32(tx).f32(ty);
  }
  Writer& translate(float tx, float ty) { return group(1, 0, 0, 1, tx, ty); }
  Writer& clipRect(float x, float y, float w, float h) { return byte(1).rectPath(x, y, w, h); }
  Writer& noClip() { return byte(0); }
  Writer& end() { return byte(0x02); }
  // The order is fill flag, fill colour, fill rule, stroke flag, path. A stroke flag of 0 means no
  // stroke fields follow, so the path comes straight after it.
  Writer& fillRect(float x, float y, float w, float h, uint8_t rule = 0) {
    return byte(0x20).byte(1).color(255, 0, 0).byte(rule).byte(0).rectPath(x, y, w, h);
  }
};

// A fake bridge serving fonts, images and page lists from tables the test fills.
struct FakeBridge {
  // Static because the bridge's entries are plain functions without a context argument. fonts and
  // faces run in parallel: font() checks the index against fonts alone, so a test must give faces
  // at least as many entries.
  static inline std::vector<QByteArray> fonts;
  static inline std::vector<int32_t> faces;
  static inline QByteArray pdf;
  static inline int32_t pdfPage = 0;
  static inline QImage raster;
  static inline QByteArray page;
  // Atomic, as drawing threads may call the bridge at the same time.
  static inline std::atomic<int> released{0};
  static inline std::atomic<int> imageRequests{0};

  // The buffer comes from malloc because release() hands it to free. Empty data gives a null
  // pointer and length 0, which is how the fake says that it has nothing for an index.
  static uint8_t* copy(const QByteArray& b, size_t* length) {
    *length = size_t(b.size());
    if (b.isEmpty()) return nullptr;
    auto* p = static_cast<uint8_t*>(std::malloc(size_t(b.size())));
    std::memcpy(p, b.constData(), size_t(b.size()));
    return p;
  }
  static uint8_t* font(uint32_t index, size_t* length, int32_t* face) noexcept {
    *length = 0;
    // The length is already 0 here, so an index past the table answers null with a length that
    // agrees.
    if (index >= fonts.size()) return nullptr;
    if (face) *face = faces[index];
    return copy(fonts[index], length);
  }
  static uint8_t* pdfData(uint32_t, int32_t* p, size_t* length) noexcept {
    *p = pdfPage;
    return copy(pdf, length);
  }
  static uint8_t* image(uint32_t, uint32_t* w, uint32_t* h, size_t* length) noexcept {
    // Counts the request before looking at the raster, so a request that finds no image is counted
    // as well.
    ++imageRequests;
    *w = uint32_t(raster.width());
    *h = uint32_t(raster.height());
    // Four bytes a pixel leave no padding at the row ends, so the bits can be copied as one block:
    // a 2 x 2 image gives 16 bytes. A null raster gives no bytes, and copy() then returns null.
    QImage rgba = raster.convertToFormat(QImage::Format_RGBA8888);
    return copy(QByteArray(reinterpret_cast<const char*>(rgba.constBits()), int(rgba.sizeInBytes())), length);
  }
  static uint8_t* pageList(size_t, size_t* length) noexcept { return copy(page, length); }
  static void release(uint8_t* p) noexcept {
    // Only real buffers are counted, so the counter tells how many copies were given back, not how
    // often release() was called.
    if (p) ++released;
    std::free(p);
  }

  FakeBridge() {
    // Clears what an earlier test left in the tables, so filling them before constructing the
    // object would be lost. pdfPage is not among the cleared values; tests that serve a PDF set it
    // themselves.
    fonts.clear();
    faces.clear();
    pdf.clear();
    raster = QImage();
    page.clear();
    released = 0;
    imageRequests = 0;
    // Starts from the real bridge, so the entries not replaced below keep working.
    api = BridgeApi::real();
    api.fontData = &font;
    api.imagePdfData = &pdfData;
    api.imageData = &image;
    api.pageDisplayList = &pageList;
    api.freeImageBuffer = &release;
    previous = BridgeApi::install(&api);
  }
  // Puts the former bridge back before api goes away, since the installed pointer refers to this
  // object's own member.
  ~FakeBridge() { BridgeApi::install(previous); }
  BridgeApi api;
  const BridgeApi* previous;
};

// EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
// returns one. If the file can't be opened the test fails and carries on with empty bytes.
QByteArray fontFile(const char* name) {
  QFile file(QStringLiteral(VOREL_FONT_DIR "/") + QString::fromLatin1(name));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

// Fresh caches for each drawing test, so counters start at 0.
struct Caches {
  FontCache fonts;
  GlyphPathCache glyphs;
  ImageCache images;
  // Hands out pointers to the members, so the Caches object must outlive the drawing that uses
  // them.
  DisplayListResources resources() { return {&fonts, &glyphs, &images}; }
};

QImage draw(const QByteArray& bytes, Caches& caches, GlyphMode mode = GlyphMode::outlines, int64_t* end = nullptr) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  DisplayListCursor cursor(bytes);
  renderDisplayList(cursor, painter, mode, caches.resources());
  // The position is where reading stopped, which may lie before the end of the bytes when an item
  // ended the page early.
  if (end) *end = cursor.position;
  return image;
}

// The bounds leave room for antialiasing and rounding, so probes should still sit well inside an
// area and not on its edge.
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }
bool isWhite(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

struct Probe {
  int x, y;
  bool red;  // else white
};
struct Case {
  const char* name;
  QByteArray bytes;
  std::vector<Probe> probes;
};

TEST(DisplayListInterpreter, DrawsHandMadeListsAsRead) {
  Writer twoSquares;
  // Both squares run the same way round, so the middle has winding number 2. Even-odd leaves it
  // open at (50, 50), non-zero fills it, and (20, 20) with winding number 1 is red under both
  // rules. The count of 10 covers two subpaths of five commands.
  auto squares = [](Writer w, uint8_t rule) {
    w.byte(0x20).byte(1).color(255, 0, 0).byte(rule).byte(0).u32(10);
    w.byte(0).f32(10).f32(10).byte(1).f32(90).f32(10).byte(1).f32(90).f32(90).byte(1).f32(10).f32(90).byte(3);
    w.byte(0).f32(30).f32(30).byte(1).f32(70).f32(30).byte(1).f32(70).f32(70).byte(1).f32(30).f32(70).byte(3);
    return w.bytes;
  };
  // The first square shows that drawing had begun, the second lies behind the closing byte and
  // must not appear.
  Writer stopped;
  stopped.fillRect(0, 0, 40, 40).byte(0x02).fillRect(100, 100, 40, 40);
  Writer unknownOp;
  unknownOp.byte(0x7f).fillRect(100, 100, 40, 40);
  // Probes sit on both sides of each limit under test. In the three nested clips the page areas
  // are x 0 to 100 and y 0 to 100, then x 10 to 110, then y 20 to 120, which leaves x 10 to 100
  // and y 20 to 100; each white probe falls outside through a different edge. Where a case ends
  // with a further square, that square turns red only if the item before it consumed exactly its
  // own bytes: the image takes 1 + 4 + 4 * 4 = 21.
  const std::vector<Case> cases = {
      {"empty", {}, {{10, 10, false}, {150, 150, false}}},
      {"translated clipped group",
       Writer().translate(50, 50).clipRect(0, 0, 20, 20).fillRect(0, 0, 40, 40).end().bytes,
       {{60, 60, true}, {80, 80, false}, {10, 10, false}, {65, 85, false}}},
      {"top-level 0x02 stops the page", stopped.bytes, {{20, 20, true}, {120, 120, false}}},
      {"a byte that starts no item stops the page", unknownOp.bytes, {{120, 120, false}}},
      {"three nested clips",
       Writer()
           .translate(0, 0).clipRect(0, 0, 100, 100)
           .translate(10, 0).clipRect(0, 0, 100, 100)
           .translate(0, 20).clipRect(0, 0, 100, 100)
           .fillRect(-50, -50, 300, 300).end().end().end().bytes,
       {{50, 50, true}, {5, 50, false}, {50, 10, false}, {105, 50, false}, {50, 110, false}}},
      {"group cut after its matrix",
       Writer().fillRect(0, 0, 40, 40).translate(50, 50).bytes,
       {{20, 20, true}, {60, 60, false}}},
      {"clip flag 2 is no clip and the next byte an operation",
       Writer().translate(0, 0).byte(2).fillRect(100, 100, 40, 40).end().bytes,
       {{120, 120, true}}},
      {"glyph run of count 0 then a shape",
       Writer().byte(0x10).u32(0).f32(12).color(0, 0, 0).u32(0).fillRect(0, 0, 40, 40).bytes,
       {{20, 20, true}}},
      {"shape without fill or stroke consumes its path",
       Writer().byte(0x20).byte(0).byte(0).rectPath(0, 0, 1, 1).fillRect(100, 100, 40, 40).bytes,
       {{120, 120, true}}},
      {"fill rule 1 leaves the hole open", squares(Writer(), 1), {{20, 20, true}, {50, 50, false}}},
      {"fill rule 2 fills non-zero", squares(Writer(), 2), {{20, 20, true}, {50, 50, true}}},
      {"path command 7 ends the path, the next byte is an operation",
       Writer().byte(0x20).byte(1).color(255, 0, 0).byte(0).byte(0).u32(3).byte(0).f32(0).f32(0).byte(7)
           .fillRect(100, 100, 40, 40).bytes,
       {{120, 120, true}, {5, 5, false}}},
      {"image of width 0 consumes 21 bytes",
       Writer().byte(0x30).u32(0).f32(0).f32(0).f32(0).f32(10).fillRect(100, 100, 40, 40).bytes,
       {{120, 120, true}}},
      {"zero-area clip draws nothing",
       Writer().translate(0, 0).clipRect(0, 0, 0, 50).fillRect(0, 0, 100, 100).end().fillRect(150, 150, 20, 20).bytes,
       {{20, 20, false}, {160, 160, true}}},
      {"NaN matrix draws nothing inside, then reads on",
       Writer().group(std::nanf(""), 0, 0, 1, 0, 0).noClip().fillRect(0, 0, 100, 100).end().fillRect(150, 150, 20, 20).bytes,
       {{20, 20, false}, {160, 160, true}}},
      {"huge and infinite coordinates draw nothing",
       Writer().fillRect(0, 0, 2e6f, 50).fillRect(0, 60, INFINITY, 50).fillRect(150, 150, 20, 20).bytes,
       {{20, 20, false}, {20, 80, false}, {160, 160, true}}},
  };
  for (const Case& c : cases) {
    // New caches for each case, so nothing kept from one list can affect the next.
    Caches caches;
    int64_t end = -1;
    QImage image = draw(c.bytes, caches, GlyphMode::outlines, &end);
    for (const Probe& p : c.probes) {
      QRgb pixel = image.pixel(p.x, p.y);
      EXPECT_TRUE(p.red ? isRed(pixel) : isWhite(pixel))
          << c.name << " at (" << p.x << ", " << p.y << "): " << std::hex << pixel;
    }
    // At most, not equal: the cases that stop a page early leave bytes unread, but reading may
    // never pass the end.
    EXPECT_LE(end, c.bytes.size()) << c.name;
  }
}

TEST(DisplayListInterpreter, GroupsLeaveThePainterAsTheyFoundIt) {
  Writer w;
  w.translate(50, 50).clipRect(0, 0, 20, 20);
  // Sets a fill and a round-capped stroke, so both brush and pen change inside the group and a
  // missing restore would show in the pen compared below.
  w.byte(0x20).byte(1).color(0, 0, 255).byte(0).byte(1).color(0, 255, 0).f32(3).byte(1).byte(1).f32(4).rectPath(0, 0, 5, 5);
  w.translate(1, 1).clipRect(0, 0, 3, 3);  // closing bytes missing: the data ends inside both groups
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  // Not the identity, so a reader that reset the transform instead of restoring it would be
  // caught.
  painter.setTransform(QTransform::fromScale(2, 2));
  const QTransform before = painter.transform();
  const QPen pen = painter.pen();
  Caches caches;
  DisplayListCursor cursor(w.bytes);
  renderDisplayList(cursor, painter, GlyphMode::outlines, caches.resources());
  // Running out of data inside two open groups still has to unwind both, with the position at the
  // end.
  EXPECT_EQ(cursor.position, w.bytes.size());
  EXPECT_EQ(painter.transform(), before);
  EXPECT_FALSE(painter.hasClipping());
  EXPECT_EQ(painter.pen(), pen);
}

TEST(DisplayListInterpreter, TruncatedFieldsEndTheData) {
  struct Cut {
    const char* name;
    QByteArray bytes;
  };
  // In each cut a field starts but its bytes run out. The position must then be the end of the
  // data, not the start of the broken field, or the leftover bytes could be read as new items. The
  // two counts of 0xffffffff have only a few bytes behind them, so the loop must end with the data
  // and not with the count.
  const std::vector<Cut> cuts = {
      {"colour with 3 bytes left", Writer().byte(0x20).byte(1).byte(255).byte(0).byte(0).bytes},
      {"image cut in its height", Writer().byte(0x30).u32(0).f32(0).f32(0).f32(10).byte(1).byte(2).bytes},
      {"glyph count far beyond the data", Writer().byte(0x10).u32(0).f32(10).color(0, 0, 0).u32(0xffffffffu).u16(3).bytes},
      {"path count far beyond the data", Writer().byte(0x20).byte(0).byte(0).u32(0xffffffffu).byte(0).f32(1).bytes},
  };
  for (const Cut& c : cuts) {
    Caches caches;
    int64_t end = -1;
    QImage image = draw(c.bytes, caches, GlyphMode::outlines, &end);
    EXPECT_EQ(end, c.bytes.size()) << c.name;
    EXPECT_TRUE(isWhite(image.pixel(5, 5))) << c.name;
  }
}

TEST(DisplayListInterpreter, DeepNestingEndsThePageAtTheLimit) {
  Writer w;
  // No group here is ever closed; the depth only grows. The first square sits at exactly the
  // allowed depth, and the next group is one too many.
  for (int i = 0; i < kDisplayListMaxGroupDepth; ++i) w.translate(0, 0).noClip();
  w.fillRect(0, 0, 40, 40);  // inside the deepest allowed group: drawn
  for (int i = 0; i < 10000; ++i) w.translate(0, 0).noClip();
  w.fillRect(100, 100, 40, 40);
  Caches caches;
  int64_t end = -1;
  QImage image = draw(w.bytes, caches, GlyphMode::outlines, &end);
  EXPECT_TRUE(isRed(image.pixel(20, 20)));
  EXPECT_TRUE(isWhite(image.pixel(120, 120)));
  // Refusing the group ends the whole page: the position jumps to the end of the data, so the
  // remaining groups and the second square are not read as items of an outer level.
  EXPECT_EQ(end, w.bytes.size());
}

TEST(DisplayListInterpreter, EveryPrefixOfARealPageStopsInsideIt) {
  QFile file(QStringLiteral(VOREL_BRIDGE_DATA_DIR "/shapes.dl"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray page = file.readAll();
  ASSERT_GT(page.size(), 100);
  // Cuts at 0, 7, 14 and so on fall at changing places inside items, so different fields are left
  // incomplete. The length 0 is included.
  for (qsizetype n = 0; n <= page.size(); n += 7) {
    QByteArray prefix(page.constData(), n);  // its own allocation, so a read past it is caught by ASan
    for (GlyphMode mode : {GlyphMode::outlines, GlyphMode::system}) {
      Caches caches;
      int64_t end = -1;
      draw(prefix, caches, mode, &end);
      ASSERT_LE(end, n);
    }
  }
}

TEST(DisplayListInterpreter, StrokesFollowCapsAndTheMiterRatio) {
  // The line runs from (50, 100) to (150, 100) and is 20 wide, so a cap reaches 10 past its end.
  // The point 8 out and 8 up is about 11.3 away from the end, beyond a round cap's radius but
  // inside a square one.
  auto line = [](uint8_t cap) {
    return Writer().byte(0x20).byte(0).byte(1).color(255, 0, 0).f32(20).byte(cap).byte(0).f32(4)
        .u32(2).byte(0).f32(50).f32(100).byte(1).f32(150).f32(100).bytes;
  };
  Caches caches;
  // 8 past the end: a round or square end covers it; 8 up and 8 out only a square one does.
  const struct { uint8_t cap; bool end, corner; } caps[] = {{0, false, false}, {1, true, false}, {2, true, true}};
  for (auto c : caps) {
    QImage image = draw(line(c.cap), caches);
    EXPECT_EQ(isRed(image.pixel(42, 100)), c.end) << int(c.cap);
    EXPECT_EQ(isRed(image.pixel(42, 92)), c.corner) << int(c.cap);
  }

  // A right-angle join has the miter ratio √2: mitered at a limit of 1.42, bevelled at 1.41.
  auto corner = [](float limit) {
    // The corner is at (100, 100) and the outer sides meet at (110, 110). A bevel cuts that tip
    // along x + y = 210, so the pixel at (108, 108), with a sum of 216, is painted only when the
    // join is mitered.
    return Writer().byte(0x20).byte(0).byte(1).color(255, 0, 0).f32(20).byte(0).byte(0).f32(limit)
        .u32(3).byte(0).f32(20).f32(100).byte(1).f32(100).f32(100).byte(1).f32(100).f32(20).bytes;
  };
  EXPECT_TRUE(isRed(draw(corner(1.42f), caches).pixel(108, 108)));
  EXPECT_TRUE(isWhite(draw(corner(1.41f), caches).pixel(108, 108)));
}

// Ink of a glyph run: pixels darker than mid-grey.
int ink(const QImage& image) {
  // Any dark colour counts, not only black text: pure red has a grey value of 87, so a filled test
  // rectangle is ink as well.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128;
  return n;
}

// A run holds font index, size, colour and glyph count, then an index and a position for each
// glyph. This one has a single black glyph.
QByteArray run(uint32_t font, float size, uint16_t glyph, float x, float y) {
  return Writer().byte(0x10).u32(font).f32(size).color(0, 0, 0).u32(1).u16(glyph).f32(x).f32(y).bytes;
}

TEST(DisplayListGlyphs, OutlinesAreBuiltOncePerGlyphAndDrawnInBothModes) {
  FakeBridge bridge;
  FakeBridge::fonts = {fontFile("DejaVuSansMono.ttf")};
  FakeBridge::faces = {0};
  // The list names glyphs by index, not by character, so a font made from the same bytes looks the
  // indexes up. Index 0 is the missing glyph, hence the check below.
  QRawFont probe(FakeBridge::fonts[0], 10);
  const uint16_t m = uint16_t(probe.glyphIndexesForString(QStringLiteral("M")).value(0));
  const uint16_t space = uint16_t(probe.glyphIndexesForString(QStringLiteral(" ")).value(0));
  ASSERT_NE(m, 0);

  Caches caches;
  QImage small = draw(run(0, 20, m, 20, 60), caches);
  QImage large = draw(run(0, 80, m, 20, 150), caches);
  // Two sizes but one stored outline: the outline is kept independent of size and scaled when
  // drawn.
  EXPECT_EQ(caches.glyphs.size(), 1u);
  EXPECT_EQ(caches.glyphs.stores(), 1);
  const int smallInk = ink(small), largeInk = ink(large);
  EXPECT_GT(smallInk, 20);
  // The bound is half the expected growth, since antialiasing makes thin strokes at the small size
  // count unevenly.
  EXPECT_GT(largeInk, smallInk * 8);  // four times the size, about sixteen times the ink

  draw(run(0, 20, space, 20, 60), caches);
  draw(run(0, 30, space, 20, 60), caches);
  // One store more than before, though the space was drawn at two sizes: an empty outline is kept
  // like any other.
  EXPECT_EQ(caches.glyphs.stores(), 2);  // the space has no outline, asked of the font once

  QImage system = draw(run(0, 20, m, 20, 60), caches, GlyphMode::system);
  // The font engine and the filled outline differ at the edges, so a quarter of the ink plus 4
  // pixels is allowed.
  EXPECT_NEAR(ink(system), smallInk, smallInk / 4 + 4);
  EXPECT_EQ(caches.fonts.sizedFontCount(), 1u);
  // The outline and the system font were both made from bytes fetched once.
  EXPECT_EQ(caches.fonts.bridgeRequests(), 1);
}

TEST(DisplayListGlyphs, RenderThreadsShareTheCaches) {
  FakeBridge bridge;
  FakeBridge::fonts = {fontFile("LibertinusSerif-Regular.otf")};
  FakeBridge::faces = {0};
  Writer page;
  for (int line = 0; line < 8; ++line) {
    page.byte(0x10).u32(0).f32(12).color(0, 0, 0).u32(20);
    for (int g = 0; g < 20; ++g) page.u16(uint16_t(30 + (line * 5 + g) % 40)).f32(5 + g * 9.0f).f32(20 + line * 22.0f);
  }
  Caches caches;
  // Sized before the threads start, so each one writes its own element and the vector does not
  // move.
  std::vector<QImage> images(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < images.size(); ++t)
    threads.emplace_back([&, t] { images[t] = draw(page.bytes, caches, t % 2 ? GlyphMode::system : GlyphMode::outlines); });
  for (std::thread& thread : threads) thread.join();
  // Images 0 and 1 are the references, one for each mode: even threads draw outlines, odd ones
  // system glyphs. Each later image must match the one of its mode exactly.
  for (size_t t = 2; t < images.size(); ++t) EXPECT_EQ(images[t], images[t % 2]) << t;
  EXPECT_GT(ink(images[0]), 500);
  // Threads that miss together may each build a font, but only one may remain in the cache.
  EXPECT_EQ(caches.fonts.sizedFontCount(), 1u);
}

TEST(DisplayListGlyphs, SystemModeFallsBackToOutlinesAndThenToNothing) {
  FakeBridge bridge;
  FakeBridge::fonts = {QByteArray("not a font at all")};
  FakeBridge::faces = {0};
  Caches caches;
  QImage image = draw(run(0, 20, 36, 20, 60).append(Writer().fillRect(100, 100, 40, 40).bytes), caches, GlyphMode::system);
  // The run adds no ink and the rectangle after it still draws, so both images hold the same
  // amount.
  EXPECT_EQ(ink(image), ink(draw(Writer().fillRect(100, 100, 40, 40).bytes, caches)));
  draw(run(0, 20, 36, 20, 60), caches, GlyphMode::system);
  // System mode, the fall back to outlines and the second drawing all shared one request.
  EXPECT_EQ(caches.fonts.bridgeRequests(), 1);  // unreadable bytes are remembered as absent
}

TEST(DisplayListGlyphs, GlyphsTooLargeForTheFontEngineAreDrawnAsOutlines) {
  FakeBridge bridge;
  FakeBridge::fonts = {fontFile("DejaVuSansMono.ttf")};
  FakeBridge::faces = {0};
  QRawFont probe(FakeBridge::fonts[0], 10);
  const uint16_t m = uint16_t(probe.glyphIndexesForString(QStringLiteral("M")).value(0));
  Caches caches;
  // The font engine would make one bitmap of this pixel size; a size this large once crashed it.
  QImage image = draw(run(0, 900000, m, -400000, 600000), caches, GlyphMode::system);
  // The size is turned down before a sized font is made, so the cache stays empty and the glyph
  // takes the outline path, as the equal images show.
  EXPECT_EQ(caches.fonts.sizedFontCount(), 0u);
  EXPECT_EQ(image, draw(run(0, 900000, m, -400000, 600000), caches, GlyphMode::outlines));

  // A tiny size under a huge, skewed transform with a huge offset overflowed its placement.
  QByteArray skewed = Writer().group(-1.4e-8f, -0.437f, 2.6e12f, 8.1e19f, 2.3e19f, -475).noClip().bytes;
  // The run goes inside the group, between its clip flag and its closing byte, so the extreme
  // matrix applies to it.
  skewed.append(run(0, 9.4e-38f, m, 2.4e-38f, 2.4e-38f)).append(Writer().end().bytes);
  draw(skewed, caches, GlyphMode::system);
  EXPECT_EQ(caches.fonts.sizedFontCount(), 0u);
}

TEST(DisplayListCaches, SizedFontsAreKeyedByTheExactSize) {
  FakeBridge bridge;
  FakeBridge::fonts = {fontFile("DejaVuSansMono.ttf")};
  FakeBridge::faces = {0};
  FontCache cache;
  ASSERT_TRUE(cache.sizedFont(0, 10.0));
  ASSERT_TRUE(cache.sizedFont(0, 10.0));
  // The same size asked twice gives one entry. The tiny difference below makes a second one,
  // because sizes are compared without rounding, while the font's bytes are still fetched once and
  // released once.
  EXPECT_EQ(cache.sizedFontCount(), 1u);
  ASSERT_TRUE(cache.sizedFont(0, 10.000001));
  EXPECT_EQ(cache.sizedFontCount(), 2u);
  EXPECT_EQ(cache.bridgeRequests(), 1);
  EXPECT_EQ(FakeBridge::released, 1);
}

TEST(DisplayListCaches, AnIndexWithoutBytesIsAskedAgain) {
  FakeBridge bridge;
  FontCache cache;
  // The font table is empty after construction, so the bridge answers null. Unlike unreadable
  // bytes, this answer is not remembered: both calls reach the bridge.
  EXPECT_FALSE(cache.unitFont(3));
  EXPECT_FALSE(cache.sizedFont(3, 12));
  EXPECT_EQ(cache.bridgeRequests(), 2);
}

// A two-face collection made of two single-face files: the header, then each face's table records
// pointing into the one file.
QByteArray collection(const QByteArray& first, const QByteArray& second) {
  auto be32 = [](QByteArray& b, uint32_t v) {
    // The conversion to char keeps the low 8 bits of each shifted value, which writes the highest
    // byte first as font files require.
    for (int s = 24; s >= 0; s -= 8) b.append(char(v >> s));
  };
  auto get32 = [](const QByteArray& b, int at) {
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  auto tables = [](const QByteArray& f) {
    return int(uint8_t(f[4])) << 8 | uint8_t(f[5]);
  };
  // A face's header is 12 bytes plus 16 for each table record. With 10 tables in each file both
  // headers take 172 bytes: they start at 20 and 192, and the first file's data starts at 364.
  const int headers[2] = {12 + tables(first) * 16, 12 + tables(second) * 16};
  const uint32_t dirs[2] = {20, uint32_t(20 + headers[0])};
  const uint32_t data[2] = {uint32_t(20 + headers[0] + headers[1]), uint32_t(20 + headers[0] + headers[1] + first.size())};
  QByteArray out("ttcf");
  be32(out, 0x00010000);
  be32(out, 2);
  be32(out, dirs[0]);
  be32(out, dirs[1]);
  const QByteArray* faces[2] = {&first, &second};
  for (int f = 0; f < 2; ++f) {
    QByteArray header = faces[f]->left(headers[f]);
    for (int t = 0; t < tables(*faces[f]); ++t) {
      // Within a 16-byte record the table's offset stands at byte 8, after tag and checksum.
      // Offsets count from the start of the whole file, so each grows by the place where its own
      // file is appended: 300 becomes 664 when the data starts at 364.
      const int at = 12 + t * 16 + 8;
      QByteArray moved;
      be32(moved, get32(header, at) + data[f]);
      header.replace(at, 4, moved);
    }
    out.append(header);
  }
  // Both files follow complete, with their old headers, so one constant shift is right for each
  // table of a face.
  return out + first + second;
}

TEST(DisplayListCaches, TheFaceIndexPicksAFaceOfACollection) {
  const QByteArray mono = fontFile("DejaVuSansMono.ttf"), serif = fontFile("LibertinusSerif-Regular.otf");
  const QByteArray both = collection(mono, serif);
  // Index 3 is past the two faces and is expected to give the second one, not a failure.
  const struct { int32_t face; const char* family; } cases[] = {{0, "DejaVu Sans Mono"}, {1, "Libertinus Serif"}, {3, "Libertinus Serif"}};
  for (auto c : cases) {
    FakeBridge bridge;
    FakeBridge::fonts = {both};
    FakeBridge::faces = {c.face};
    FontCache cache;
    std::optional<QRawFont> font = cache.unitFont(0);
    ASSERT_TRUE(font) << c.face;
    EXPECT_EQ(font->familyName(), QString::fromLatin1(c.family)) << c.face;
  }
  // The cut leaves the 20-byte collection header and 10 bytes more, so the second face's header
  // lies beyond the data; the result must be empty.
  EXPECT_TRUE(singleFaceFont(both.left(30), 1).isEmpty());
}

QByteArray twoPagePdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  QPainter painter(&writer);
  // The writer already has its first page, so one call makes two.
  writer.newPage();
  // Finishes the document; before this the buffer lacks the closing parts of the PDF.
  painter.end();
  return bytes;
}

TEST(DisplayListCaches, ImagesComeFromPdfPagesOrPixels) {
  FakeBridge bridge;
  FakeBridge::pdf = twoPagePdf();
  FakeBridge::raster = QImage(2, 2, QImage::Format_RGBA8888);
  FakeBridge::raster.fill(QColor(0, 0, 255));
  {
    // Pages count from 0, so this is the second and last page.
    FakeBridge::pdfPage = 1;
    ImageCache cache;
    auto entry = cache.entry(0);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(std::holds_alternative<ImageCache::PdfPage>(*entry));
    cache.entry(0);
    // Neither call needed the pixels: a page that can be used from the PDF is preferred.
    EXPECT_EQ(FakeBridge::imageRequests, 0);
  }
  {
    FakeBridge::pdfPage = 5;  // past the document's two pages: the pixels are used
    ImageCache cache;
    auto entry = cache.entry(0);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(std::holds_alternative<QImage>(*entry));
    EXPECT_EQ(std::get<QImage>(*entry).pixelColor(1, 1), QColor(0, 0, 255));
  }
  Caches caches;
  // pdfPage is still 5, so the raster is drawn here. Its 2 x 2 pixels stretch over 10 to 60 in
  // both directions, which puts (30, 30) inside and (70, 70) outside.
  QImage drawn = draw(Writer().byte(0x30).u32(0).f32(10).f32(10).f32(50).f32(50).bytes, caches);
  EXPECT_EQ(drawn.pixelColor(30, 30), QColor(0, 0, 255));
  EXPECT_TRUE(isWhite(drawn.pixel(70, 70)));
}

// A one-page PDF, 100 x 200 points with /Rotate -90, red in its lower left quarter.
QByteArray rotatedPdf() {
  // PDF coordinates start at the lower left, so this rectangle is the lower left quarter of the
  // page.
  const QByteArray content = "1 0 0 rg 0 0 50 100 re f";
  const QList<QByteArray> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 200] /Rotate -90 /Contents 4 0 R >>",
      "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (qsizetype i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended, as the cross-reference table must point
    // at the object's first byte.
    offsets.append(pdf.size());
    pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 5\n0000000000 65535 f \n";
  // Each entry must be exactly 20 bytes: ten digits padded with zeros, then ten more characters
  // including the space before the line end.
  for (qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  return pdf;
}

TEST(DisplayListCaches, APdfPageTurnedBackAQuarterIsDrawnTurned) {
  FakeBridge bridge;
  FakeBridge::pdf = rotatedPdf();
  FakeBridge::pdfPage = 0;
  Caches caches;
  // Turned by -90 (that is 270) the page shows 200 wide and 100 high, its red quarter lower right.
  QImage drawn = draw(Writer().byte(0x30).u32(0).f32(0).f32(0).f32(200).f32(100).bytes, caches);
  EXPECT_TRUE(isRed(drawn.pixel(150, 75)));
  // The white probes are the centres of the other quarters, and each rules out one mistake: red at
  // (50, 25) would mean a turn the other way, at (50, 75) no turn, at (150, 25) half a turn.
  for (QPoint p : {QPoint(50, 25), QPoint(50, 75), QPoint(150, 25)}) EXPECT_TRUE(isWhite(drawn.pixel(p))) << p.x() << "," << p.y();
}

TEST(DisplayListCaches, TwoThreadsLoadingOneImageLeaveOneEntry) {
  FakeBridge bridge;
  FakeBridge::raster = QImage(4, 4, QImage::Format_RGBA8888);
  FakeBridge::raster.fill(Qt::green);
  ImageCache cache;
  bool got[2] = {false, false};
  std::thread a([&] { got[0] = bool(cache.entry(7)); });
  std::thread b([&] { got[1] = bool(cache.entry(7)); });
  a.join();
  b.join();
  EXPECT_TRUE(got[0] && got[1]);
  // Both threads may miss and load the image, so the number of requests is left unchecked; only
  // one entry may stay.
  EXPECT_EQ(cache.size(), 1u);
}

// Over its budget the cache lets the least recently asked image go, loading it again when asked;
// an image larger than the whole budget is kept alone.
TEST(DisplayListCaches, ImagesOverTheBudgetGoLeastRecentlyAskedFirst) {
  FakeBridge bridge;
  FakeBridge::raster = QImage(2, 2, QImage::Format_RGBA8888);  // 16 bytes
  FakeBridge::raster.fill(Qt::green);
  ImageCache cache(40);
  // Asking for 0 again makes 1 the oldest. Loading 2 would bring the total to 48 bytes, over the
  // budget of 40, so 1 goes and 32 remain.
  for (uint32_t index : {0u, 1u, 0u, 2u}) ASSERT_TRUE(cache.entry(index));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.bytes(), 32u);
  EXPECT_EQ(FakeBridge::imageRequests, 3);
  ASSERT_TRUE(cache.entry(0));
  EXPECT_EQ(FakeBridge::imageRequests, 3);
  // Image 1 has to be loaded again, the fourth request. Image 0 was asked for just before, so this
  // time 2 is the one that goes.
  ASSERT_TRUE(cache.entry(1));
  EXPECT_EQ(FakeBridge::imageRequests, 4);
  EXPECT_EQ(cache.bytes(), 32u);

  ImageCache small(8);
  // One image of 16 bytes exceeds the budget of 8 and is kept all the same; the next one replaces
  // it.
  ASSERT_TRUE(small.entry(5));
  ASSERT_TRUE(small.entry(6));
  EXPECT_EQ(small.size(), 1u);
  EXPECT_EQ(small.bytes(), 16u);
}

// The bridge frees images no page names any more: such an index draws nothing, the rest of the
// list still draws, and nothing is kept for it.
TEST(DisplayListCaches, AnImageTheBridgeNoLongerHasDrawsNothing) {
  FakeBridge bridge;
  Caches caches;
  const QByteArray list = Writer().byte(0x30).u32(9).f32(10).f32(10).f32(50).f32(50).fillRect(100, 100, 20, 20).bytes;
  QImage drawn = draw(list, caches);
  EXPECT_TRUE(isWhite(drawn.pixel(30, 30)));
  EXPECT_TRUE(isRed(drawn.pixel(110, 110)));
  EXPECT_EQ(caches.images.size(), 0u);
  draw(list, caches);
  // No entry was kept for the absent image, so each of the two drawings asks the bridge again.
  EXPECT_EQ(FakeBridge::imageRequests, 2);
}

TEST(DisplayListBytes, CopiesThePageAndReleasesTheBuffer) {
  FakeBridge bridge;
  EXPECT_TRUE(pageDisplayListBytes(4).isEmpty());
  // An empty page comes as a null buffer, and release() does not count null.
  EXPECT_EQ(FakeBridge::released, 0);
  FakeBridge::page = Writer().fillRect(0, 0, 1, 1).bytes;
  EXPECT_EQ(pageDisplayListBytes(0), FakeBridge::page);
  EXPECT_EQ(FakeBridge::released, 1);
}

}  // namespace display_list_test
