// TextElem: a run of text in content, what markup text and strings placed in content become.
#pragma once

#include "runel/library/gen/text/text.gen.h"
