// The standard library as far as it is built: the global scope with the definitions that exist,
// and the math module.
//
// TODO: the remaining definitions (data loading, "pdf", and what foundations, model,
// text and introspection still lack) and the math module's contents come with their subsystems.
#pragma once

#include "runel/library/library.h"

namespace runel {

// A new library on every call; it shares no state with earlier ones, so callers keep the one they
// build. Evaluations reach the evaluator's routines through `eval_routines()`.
Library default_library();

}  // namespace runel
