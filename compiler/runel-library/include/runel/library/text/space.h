// SpaceElem: a space between words.
#pragma once

#include "runel/library/gen/text/space.gen.h"
