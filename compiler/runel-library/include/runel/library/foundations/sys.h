// The `sys` module: what a document may know about the system compiling it.
#pragma once

#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/module.h"

namespace runel::sys {

// "sys", binding "version" (the compiler's own version) and then "inputs" (the dictionary, shared
// as given). Built once per library and never changed.
Module module(Dict inputs);

}  // namespace runel::sys
