// The smooth preview's geometry as plain values, in the document view's points (y down): the
// render scale and its hysteresis, page origins snapped to device pixels, revealing a page and
// bringing a page point into view. The column of pages is the preview's shared layout.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

#include "core/preview/preview_geometry.h"

// Pixels per point wanted for pages at magnification `m` on `backing` device pixels per point.
double smoothRenderScale(double backing, double magnification);
// Whether a bitmap drawn at `current` pixels per point should be drawn again for `target`.
bool needsRerender(double current, double target, bool isNew);

// `value` moved to the nearest whole device pixel at `scale` device pixels per point (halves
// away from zero); a scale below 0.01 counts as 0.01.
double snapToDevicePixels(double value, double scale);

// The top of the viewport that shows page frame `frameTop` 6 points below it, as far as the
// document's height allows.
double revealPageTop(double frameTop, double visibleHeight, double documentHeight);

// The clip origin that centres `point` in the viewport, or none when it lies within 12 points
// of the visible rectangle already.
std::optional<QPointF> pointRevealOrigin(const QRectF& visible, QSizeF document, QPointF point);
