// ColumnsElem, which separates a region into equally sized columns, and ColbreakElem, which
// continues in the next one.
#pragma once

#include "runel/library/gen/layout/columns.gen.h"
