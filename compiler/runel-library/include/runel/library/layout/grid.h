// What the grid elements' fields are made of: track sizes, per-cell settings, per-side cell strokes
// and insets, line strokes and positions, positive spans and levels.
//
// The elements themselves are generated; include runel/library/gen/layout/grid.gen.h for them.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/foundations/value.h"
#include "runel/library/layout/align.h"
#include "runel/library/layout/field_values.h"
#include "runel/library/layout/rel.h"
#include "runel/library/layout/sides.h"
#include "runel/library/layout/sides_value.h"
#include "runel/library/visualize/paint.h"
#include "runel/library/visualize/stroke.h"
