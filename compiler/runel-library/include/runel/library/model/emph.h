// EmphElem: content set in italics.
#pragma once

#include "runel/library/gen/model/emph.gen.h"
