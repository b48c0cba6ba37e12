// The rounded outline of one group of selection bands: the union of the stacked bands with each
// corner rounded by up to 5 points (less where an edge is short). GUI types only.
#pragma once

#include <QPainterPath>

#include "core/editor/selection_geometry.h"

QPainterPath roundedOutlinePath(const QList<SelectionGeometry::Band>& group, double radius = 5);
