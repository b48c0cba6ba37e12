// HideElem, which keeps its body's space but draws nothing of it, and LayoutElem, which calls a
// function with the size of the outer container.
#pragma once

#include "runel/library/gen/layout/hide.gen.h"
#include "runel/library/gen/layout/layout.gen.h"
