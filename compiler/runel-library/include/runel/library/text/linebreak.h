// LinebreakElem: a break to the next line of a paragraph.
#pragma once

#include "runel/library/gen/text/linebreak.gen.h"
