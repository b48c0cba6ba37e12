#include "render/preview/display_list.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QRawFont>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/compile/bridge_api.h"
#include "render/preview/font_cache.h"
#include "render/preview/glyph_path_cache.h"
#include "render/preview/image_cache.h"

namespace {

// Beyond this a size is garbage, not a page's: drawing it would only cost time.
constexpr double kMaxPoints = 1e6;
constexpr double kMaxSystemGlyphPixels = 1024;
constexpr double kMaxSystemGlyphScale = 1e4;
constexpr double kMaxDevicePixels = 1e6;

bool usableSize(double value) { return std::isfinite(value) && std::fabs(value) <= kMaxPoints; }

struct Reader {
  DisplayListCursor& c;
  bool atEnd() const { return c.position >= c.count; }

  // Fields of n bytes: whole, or 0 with the position at the end.
  bool take(int64_t n, void* out) {
    if (c.count - c.position < n) {
      c.position = c.count;
      std::memset(out, 0, size_t(n));
      return false;
    }
    std::memcpy(out, c.bytes + c.position, size_t(n));  // little-endian host
    c.position += n;
    return true;
  }
  // Single-byte flags count as 0 at the end and leave the position.
  uint8_t flag() { return atEnd() ? 0 : c.bytes[c.position++]; }
  uint16_t u16() {
    uint16_t v;
    take(2, &v);
    return v;
  }
  uint32_t u32() {
    uint32_t v;
    take(4, &v);
    return v;
  }
  double f32() {
    float v;
    take(4, &v);
    return v;
  }
  QColor color() {
    uint8_t rgba[4];
    if (!take(4, rgba)) return QColor(0, 0, 0, 0);
    return QColor(rgba[0], rgba[1], rgba[2], rgba[3]);
  }

  // A path whose points are not all finite and usable comes back with `usable` false.
  QPainterPath path(bool& usable) {
    QPainterPath path;
    usable = true;
    const uint32_t commands = u32();
    auto point = [&] {
      double x = f32(), y = f32();
      usable &= usableSize(x) && usableSize(y);
      return QPointF(x, y);
    };
    // Every command costs at least one byte, so a huge count stops at the end of the data.
    for (uint32_t i = 0; i < commands && !atEnd(); ++i) {
      const uint8_t command = c.bytes[c.position++];
      if (command == 0) {
        path.moveTo(point());
      } else if (command == 1) {
        path.lineTo(point());
      } else if (command == 2) {
        QPointF c1 = point(), c2 = point(), end = point();
        path.cubicTo(c1, c2, end);
      } else if (command == 3) {
        path.closeSubpath();
      } else {
        break;
      }
    }
    if (!usable) path = QPainterPath();
    return path;
  }
};

// A QPainterPath builds its bounds and its drawing form on first use, inside its shared data and
// without a lock. Cached outlines are filled from several render threads, so one fill here, before
// the outline is shared, builds them while it still has a single owner.
void prepareForSharing(const QPainterPath& outline) {
  static thread_local QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&scratch);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(outline, Qt::black);
}

struct Interpreter {
  Reader in;
  QPainter& painter;
  GlyphMode mode;
  const DisplayListResources& resources;

  void items(int depth) {
    while (!in.atEnd()) {
      const uint8_t op = in.c.bytes[in.c.position++];
      switch (op) {
        case 0x01:
          if (depth >= kDisplayListMaxGroupDepth) {
            in.c.position = in.c.count;
            return;
          }
          group(depth + 1);
          break;
        case 0x10: glyphRun(); break;
        case 0x20: shape(); break;
        case 0x30: image(); break;
        default: return;
      }
    }
  }

  void group(int depth) {
    double m[6];
    for (double& v : m) v = in.f32();
    painter.save();
    bool finite = true;
    for (double v : m) finite &= std::isfinite(v);
    if (finite) {
      painter.setTransform(QTransform(m[0], m[1], m[2], m[3], m[4], m[5]), true);
    } else {
      painter.setClipRect(QRectF(), Qt::IntersectClip);  // draws nothing, still reads the items
    }
    if (in.flag() == 1) {
      bool usable;
      QPainterPath clip = in.path(usable);
      clip.setFillRule(Qt::WindingFill);
      painter.setClipPath(clip, Qt::IntersectClip);  // an empty or unusable clip has no area
    }
    items(depth);
    painter.restore();
  }

  void glyphRun() {
    const uint32_t font = in.u32();
    const double size = in.f32();
    const QColor color = in.color();
    const uint32_t count = in.u32();
    if (count == 0) return;
    // Reserve only for the glyphs the remaining bytes can hold.
    const uint64_t room = uint64_t(in.c.count - in.c.position) / 10;
    const size_t n = size_t(std::min<uint64_t>(count, room));
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(qsizetype(n));
    positions.reserve(qsizetype(n));
    bool usable = usableSize(size);
    for (uint32_t i = 0; i < count && !in.atEnd(); ++i) {
      glyphs.push_back(in.u16());
      double x = in.f32(), y = in.f32();
      usable &= usableSize(x) && usableSize(y);
      positions.append(QPointF(x, y));
    }
    if (!usable || glyphs.empty()) return;
    if (mode == GlyphMode::system && systemGlyphs(font, size, color, glyphs, positions)) return;
    outlineGlyphs(font, size, color, glyphs, positions);
  }

  // The font engine renders each glyph into a bitmap of its pixel size under the painter's
  // transform, and places it in 26.6 fixed point: a hostile size, transform or position overflows
  // either and crashes it. Such glyphs are drawn from their outlines, as sharp at those sizes.
  static bool fitsTheFontEngine(const QTransform& world, double size, const QList<QPointF>& positions) {
    const double linear[] = {world.m11(), world.m12(), world.m21(), world.m22()};
    for (double v : linear)
      if (!(std::fabs(v) <= kMaxSystemGlyphScale)) return false;
    const double scale = std::max(std::hypot(world.m11(), world.m12()), std::hypot(world.m21(), world.m22()));
    if (!(size * scale <= kMaxSystemGlyphPixels)) return false;
    for (const QPointF& at : positions) {
      const QPointF device = world.map(at);
      if (!(std::fabs(device.x()) <= kMaxDevicePixels && std::fabs(device.y()) <= kMaxDevicePixels)) return false;
    }
    return true;
  }

  bool systemGlyphs(uint32_t font, double size, const QColor& color, const QList<quint32>& glyphs,
                    const QList<QPointF>& positions) {
    if (size <= 0) return true;  // nothing to draw, and no font of that size
    if (!fitsTheFontEngine(painter.worldTransform(), size, positions)) return false;
    std::optional<QRawFont> raw = resources.fonts->sizedFont(font, size);
    if (!raw) return false;
    QGlyphRun run;
    run.setRawFont(*raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(color);
    {
      std::lock_guard use(rawFontUseLock());
      painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
    return true;
  }

  // Each glyph is filled on its own under its placement: Qt fills one path holding a whole run
  // three to four times slower than the same glyphs one by one (measured, 3,000 glyphs a page).
  void outlineGlyphs(uint32_t font, double size, const QColor& color, const QList<quint32>& glyphs,
                     const QList<QPointF>& positions) {
    std::optional<QRawFont> unit;
    bool unitAsked = false;
    const QTransform base = painter.transform();
    const QBrush brush(color);
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      const uint64_t key = GlyphPathCache::key(font, uint16_t(glyphs[i]));
      std::optional<std::optional<QPainterPath>> cached = resources.glyphs->lookup(key);
      if (!cached) {
        if (!unitAsked) {
          unit = resources.fonts->unitFont(font);
          unitAsked = true;
        }
        std::optional<QPainterPath> outline;
        if (unit) {
          std::lock_guard use(rawFontUseLock());
          QPainterPath path = unit->pathForGlyph(glyphs[i]);
          path.setFillRule(Qt::WindingFill);
          if (!path.isEmpty()) outline = std::move(path);
        }
        if (outline) prepareForSharing(*outline);
        resources.glyphs->store(key, outline);
        cached.emplace(std::move(outline));
      }
      if (!*cached) continue;
      // The outline is y down already; scaling by the size places it on the baseline.
      painter.setTransform(QTransform(size, 0, 0, size, positions[i].x(), positions[i].y()) * base);
      painter.fillPath(**cached, brush);
    }
    painter.setTransform(base);
  }

  void shape() {
    bool fill = false, stroke = false;
    QColor fillColor, strokeColor;
    Qt::FillRule rule = Qt::WindingFill;
    double width = 0, miter = 0;
    uint8_t cap = 0, join = 0;
    if (in.flag() == 1) {
      fill = true;
      fillColor = in.color();
      if (in.flag() == 1) rule = Qt::OddEvenFill;
    }
    if (in.flag() == 1) {
      stroke = true;
      strokeColor = in.color();
      width = in.f32();
      cap = in.flag();
      join = in.flag();
      miter = in.f32();
    }
    bool usable;
    QPainterPath path = in.path(usable);
    if (!usable || path.isEmpty()) return;
    if (fill) {
      path.setFillRule(rule);
      painter.fillPath(path, fillColor);
    }
    if (stroke && usableSize(width) && width > 0) {
      static constexpr Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::RoundCap, Qt::SquareCap};
      // Qt's MiterJoin cuts a long miter off at the limit; SvgMiterJoin bevels it, as the list
      // means, and takes the same ratio of miter length to line width (measured at 60, 90, 120°).
      static constexpr Qt::PenJoinStyle joins[] = {Qt::SvgMiterJoin, Qt::RoundJoin, Qt::BevelJoin};
      QPen pen(strokeColor, width, Qt::SolidLine, caps[cap < 3 ? cap : 0], joins[join < 3 ? join : 0]);
      if (std::isfinite(miter)) pen.setMiterLimit(miter);
      painter.strokePath(path, pen);
    }
  }

  void image() {
    const uint32_t index = in.u32();
    const double x = in.f32(), y = in.f32(), width = in.f32();
    float heightBits;
    if (!in.take(4, &heightBits)) return;
    const double height = heightBits;
    if (!(width > 0 && height > 0) || !usableSize(x) || !usableSize(y) || !usableSize(width) ||
        !usableSize(height))
      return;
    std::optional<ImageCache::Entry> entry = resources.images->entry(index);
    if (!entry) return;
    const QRectF target(x, y, width, height);
    if (const QImage* raster = std::get_if<QImage>(&*entry)) {
      painter.save();
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter.drawImage(target, *raster);
      painter.restore();
      return;
    }
    const auto& pdf = std::get<ImageCache::PdfPage>(*entry);
    // Rendered at the target's size in device pixels, then drawn into it.
    const QRectF device = painter.transform().mapRect(target);
    const QSize pixels(std::max(1, int(std::ceil(device.width()))), std::max(1, int(std::ceil(device.height()))));
    if (pixels.width() > 16000 || pixels.height() > 16000) return;
    QImage page;
    {
      std::lock_guard hold(resources.images->pdfDrawLock());
      page = pdf.document->render(pdf.page, pixels);
    }
    if (page.isNull()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, page);
    painter.restore();
  }
};

}  // namespace

DisplayListResources DisplayListResources::shared() {
  return {&FontCache::shared(), &GlyphPathCache::shared(), &ImageCache::shared()};
}

void renderDisplayList(DisplayListCursor& cursor, QPainter& painter, GlyphMode mode) {
  renderDisplayList(cursor, painter, mode, DisplayListResources::shared());
}

void renderDisplayList(DisplayListCursor& cursor, QPainter& painter, GlyphMode mode,
                       const DisplayListResources& resources) {
  if (cursor.position < 0 || cursor.position > cursor.count) cursor.position = cursor.count;
  Interpreter interpreter{Reader{cursor}, painter, mode == GlyphMode::system ? GlyphMode::system : GlyphMode::outlines,
                          resources};
  interpreter.items(0);
}

QByteArray pageDisplayListBytes(size_t page) {
  const BridgeApi& api = BridgeApi::current();
  size_t length = 0;
  uint8_t* data = api.pageDisplayList(page, &length);
  if (!data) return {};
  QByteArray bytes;
  if (length > 0 && length <= size_t(INT32_MAX)) bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(length));
  api.freeImageBuffer(data);
  return bytes;
}
