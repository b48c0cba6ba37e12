// Layout's entries of the routine table: the paged target's native show rules, in a map of the
// library's own rules that they join, and the single-frame layout. Built once, on first use, and
// then only read; the other entries are unset, for `link_routines` to combine.
#pragma once

namespace runel {

struct Routines;

const Routines& layout_routines();

}  // namespace runel
