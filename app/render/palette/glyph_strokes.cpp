/*
 * Turns glyph outlines into strokes: textStrokes resolves a string to a single glyph, and
 * glyphStrokes flattens and scales its path. Unusable input gives an empty drawing.
 */
#include "render/palette/glyph_strokes.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>
#include <QTransform>

Drawing glyphStrokes(const QRawFont& font, quint32 glyphIndex, double longerSide) {
  const QPainterPath path = font.pathForGlyph(glyphIndex);
  const QRectF box = path.boundingRect();
  const double side = std::max(box.width(), box.height());
  if (path.isEmpty() || !(side > 0)) return {};
  const double scale = longerSide / side;
  QTransform transform;
  // The translation, added last, applies first: with left 2, side 10 and longerSide 100, x = 12
  // becomes 10, then 100.
  transform.scale(scale, scale);
  transform.translate(-box.left(), -box.top());
  Drawing out;
  for (const QPolygonF& polygon : path.toSubpathPolygons(transform)) {
    if (polygon.size() < 2) continue;
    out.append(Stroke(polygon.cbegin(), polygon.cend()));
  }
  return out;
}

Drawing textStrokes(const QRawFont& font, const QString& text, double longerSide) {
  const QList<quint32> glyphs = font.glyphIndexesForString(text);
  // Glyph index 0 means the font lacks the character.
  if (glyphs.size() != 1 || glyphs.front() == 0) return {};
  return glyphStrokes(font, glyphs.front(), longerSide);
}
