// HeadingElem: a section heading, its level, the styles it gives itself, and what references,
// outlines and the heading counter read of it.
#pragma once

#include "runel/library/gen/model/heading.gen.h"
