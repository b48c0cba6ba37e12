/*
 * Turns drawn strokes into a small two-valued picture and ranks the class names by the model's
 * prediction for it. recognize gives an empty list when the store is unavailable or rasterize
 * finds nothing to draw. rasterize works in two passes over the strokes, one to find their bounds
 * and one to draw them scaled into a square, and then reduces the pixels to ones and zeros.
 */
#include "render/palette/doodlex_symbol_recognizer.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/palette/doodlex_store.h"
#include "core/palette/symbol_ranking.h"

DoodlexSymbolRecognizer::DoodlexSymbolRecognizer() : store_(&DoodlexStore::shared()) {}
DoodlexSymbolRecognizer::DoodlexSymbolRecognizer(DoodlexStore& store) : store_(&store) {}

bool DoodlexSymbolRecognizer::isAvailable() { return store_->isAvailable(); }

QStringList DoodlexSymbolRecognizer::recognize(const Drawing& strokes, qsizetype limit) {
  if (!store_->isAvailable()) return {};
  const std::optional<Doodlex::Image> image = rasterize(strokes);
  if (!image) return {};
  return rankedClassNames(store_->model()->predict(*image), store_->classNames(), limit);
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
double DoodlexSymbolRecognizer::roundHalfAway(double value) { return std::round(value); }

std::optional<Doodlex::Image> DoodlexSymbolRecognizer::rasterize(const Drawing& strokes) {
  double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
  bool anyPoint = false;
  for (const Stroke& stroke : strokes) {
    for (const QPointF& point : stroke) {
      // Skipped here and again while drawing, so a point that is not finite neither stretches the
      // square nor reaches the painter.
      if (!std::isfinite(point.x()) || !std::isfinite(point.y())) continue;
      anyPoint = true;
      minX = std::min(minX, point.x());
      minY = std::min(minY, point.y());
      maxX = std::max(maxX, point.x());
      maxY = std::max(maxY, point.y());
    }
  }
  if (!anyPoint) return std::nullopt;
  const double side = std::max(maxX - minX, maxY - minY);
  // A single dot, or points all in one place, has no extent to scale by.
  if (!(side > 0)) return std::nullopt;
  const double d = side * 1.2 + 20;
  // Points a whole double range apart have no finite square to map.
  if (!std::isfinite(d)) return std::nullopt;
  // Centres the drawing in the square: x from 0 to 100 and y from 0 to 50 give d = 140 and an
  // origin of (-20, -45), which leaves 20 free at the sides and 45 above and below.
  const double originX = (minX + maxX - d) / 2;
  const double originY = (minY + maxY - d) / 2;
  const double s = Doodlex::kSide / d;

  QImage bitmap(Doodlex::kSide, Doodlex::kSide, QImage::Format_Grayscale8);
  if (bitmap.isNull()) return std::nullopt;
  bitmap.fill(255);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // QImage rows already grow downwards, as the canvas's do; the half pixel puts whole-number
    // positions on pixel centres.
    painter.translate(0.5, 0.5);
    QPen pen(Qt::black, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const Stroke& stroke : strokes) {
      QPainterPath path;
      QPointF last;
      bool started = false;
      for (const QPointF& point : stroke) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) continue;
        const QPointF pixel(roundHalfAway((point.x() - originX) * s), roundHalfAway((point.y() - originY) * s));
        if (!started) {
          path.moveTo(pixel);
          started = true;
        } else if (pixel != last) {
          // Points on one pixel add nothing to the line; skipping them keeps long strokes cheap.
          path.lineTo(pixel);
        }
        last = pixel;
      }
      // A stroke whose points all land on one pixel holds just its starting move and leaves no
      // ink.
      if (path.elementCount() > 1) painter.drawPath(path);
    }
  }
  Doodlex::Image out;
  for (int y = 0; y < Doodlex::kSide; ++y) {
    const uchar* row = bitmap.constScanLine(y);
    // Pure white becomes 1 and everything else 0, so the grey edges from antialiasing count as
    // ink.
    for (int x = 0; x < Doodlex::kSide; ++x) out[size_t(y * Doodlex::kSide + x)] = row[x] == 255 ? 1.0f : 0.0f;
  }
  return out;
}
