// SmartQuoteElem: a quote that becomes the opening or closing quote fitting its context.
#pragma once

#include "runel/library/gen/text/smartquote.gen.h"
