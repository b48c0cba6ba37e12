// A complete routine table put together from the partial tables of the packages a program links.
//
// Each package above the library offers the entries it owns as a table whose other entries are
// unset (`eval_routines`, `realize_routines`, `layout_routines`). `link_routines` combines such
// parts and fills every entry that none of them sets with one that answers an internal error
// naming what the program does not link, so the result always passes `check_complete`. A test
// binary then links only the packages it tests, and the compiler's table is the combination of all.
#pragma once

#include <initializer_list>

#include "runel/library/engine/routines.h"

namespace runel {

// Takes each entry from the one part that sets it; two parts setting the same entry end the
// process. Without a part that brings a rule map the table has the library's own rules
// (`NativeRuleMap::new_`). The HTML target does not exist yet, so its entries always come from
// the filler. The parts and the rule map must outlive the table; callers keep it for good.
Routines link_routines(std::initializer_list<const Routines*> parts);

}  // namespace runel
