// Routines: the table through which the library calls back into the evaluator, which sits above
// it and so cannot be linked from here.
//
// A table of plain function pointers, filled once by the evaluator and never changed; it is
// borrowed by every engine, so any thread may read it. An entry is null until the evaluator exists.
//
// TODO: the string-evaluation routine and the routines of realization and layout come with their
// subsystems.
#pragma once

#include "runel/library/diag.h"

namespace runel {

class Args;
class Context;
class Func;
class Route;
class Sink;
class Value;
struct ClosureRecord;

// TODO: the world (files, fonts, the date), the introspector of the previous layout and the record
// of spans whose values the editor traces come with the driver and introspection.
class World;
class Introspector;
class Traced;

struct Routines {
  // Binds the arguments to the closure's parameters and evaluates its body. `func` is the function
  // value being called, so that the body can refer to itself.
  using EvalClosure = SourceResult<Value> (*)(const Func& func, const ClosureRecord& closure,
                                              const Routines& routines, const World* world,
                                              const Introspector* introspector, const Traced* traced,
                                              Sink& sink, const Route& route, Context& context, Args args);

  EvalClosure eval_closure = nullptr;
};

}  // namespace runel
