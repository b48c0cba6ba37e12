// A routine table for tests of the library alone, which link nothing above it. Every entry is
// set, so a library takes the table; the rules are the library's own, and every other entry ends
// the process when called, since a test that reaches the evaluator, realization or layout belongs
// with the package that provides it.
#pragma once

#include "runel/library/engine/routines.h"

namespace runel::test_support {

const Routines& stub_routines();

}  // namespace runel::test_support
