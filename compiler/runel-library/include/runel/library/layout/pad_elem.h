// PadElem: content with space added at its sides.
#pragma once

#include "runel/library/gen/layout/pad.gen.h"
