// `analyze`: after a fifth iteration that did not stabilise, the warnings of the recorded
// introspections whose answers still moved between that iteration and the final document.
//
// Keeps nothing: the re-asked answers and their warnings' scratch sink go when it returns. Runs on
// the compiling thread.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/sink.h"
#include "runel/library/introspection/introspect.h"
#include "runel/utils/shared_vec.h"

namespace runel {

// Empty when no record moved; otherwise the summary "document did not converge within five
// attempts" first, then each record's warning once (by span and message), in record order. `env`
// gives the routines, world and library of the engines that re-ask; its sink is not touched.
Diagnostics analyze(Engine& env, const IntrospectorHistory& history, const SharedVec<IntrospectHandle>& records);

}  // namespace runel
