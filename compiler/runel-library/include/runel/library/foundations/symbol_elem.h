// SymbolElem: a symbol shown in content, holding the symbol's text at the time it was placed.
#pragma once

#include "runel/library/gen/foundations/symbol.gen.h"
