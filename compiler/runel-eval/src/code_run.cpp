#include "code.h"
#include "code.h"

// TODO: stand-ins until this concern is built.

namespace runel {

SourceResult<Value> eval_code_run(Vm&, ExprIter, ExprIter) { return Value(); }

}  // namespace runel
