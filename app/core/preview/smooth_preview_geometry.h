// The smooth preview's own geometry as plain values, in document points (y down): its render
// scale and revealing a page. Layout, hysteresis, fit and sync scrolling are the preview's shared
// geometry.
#pragma once

#include "core/preview/preview_geometry.h"

// Pixels per point wanted for pages at magnification `m` on `backing` device pixels per point.
double smoothRenderScale(double backing, double magnification);

// The top of the viewport that shows page frame `frameTop` 6 points below it, as far as the
// document's height allows.
double revealPageTop(double frameTop, double visibleHeight, double documentHeight);
