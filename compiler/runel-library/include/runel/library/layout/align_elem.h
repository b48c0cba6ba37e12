// AlignElem: content placed at a horizontal and/or vertical position in the space it gets.
#pragma once

#include "runel/library/gen/layout/align.gen.h"
