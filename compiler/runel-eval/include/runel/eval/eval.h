// The evaluator's entries: a source file into a module, a string into a value, and a closure
// call; and the routine table through which the library reaches the last two.
//
// Each runs on its caller's thread with a machine of its own, and answers a value or the
// diagnostics of the first failure; warnings go to the sink. All three are memoised in
// process-wide caches: a cached answer is reused while the calls its run made on the world, the
// introspector, the route, the context and the trace target answer alike, and the sink receives
// again what the run put into it.
#pragma once

#include <string_view>

#include "runel/library/diag.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/routines.h"
#include "runel/library/engine/sink.h"
#include "runel/library/engine/string_span.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/engine/world.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/closure.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/module.h"
#include "runel/library/foundations/scope.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/library.h"
#include "runel/syntax/linked_node.h"
#include "runel/syntax/source.h"

namespace runel {

namespace memo {
class CacheBase;
}  // namespace memo

// Evaluates a source file into its module: named after the file stem, with the file's top-level
// bindings and content. `source` must not be on `route` (imports check for cycles first).
SourceResult<Module> eval(const World& world, const Library& library, const TraceTarget& trace_target, Sink& sink,
                          const Route& route, const Source& source);

// The same evaluation without the cache, for a source that nothing will evaluate again (the main
// file of a one-shot compile): its key would hash the whole tree for a lookup that cannot hit.
SourceResult<Module> eval_uncached(const World& world, const Library& library, const TraceTarget& trace_target,
                                   Sink& sink, const Route& route, const Source& source);

// Parses `text` in `mode` and evaluates it with the bindings of `scope` beneath its own.
SourceResult<Value> eval_string(const World* world, const Library& library, Sink& sink,
                                const Introspector* introspector, const Context& context, std::string_view text,
                                const StringSpan& span, SyntaxMode mode, const Scope& scope);

namespace call {

// Calls a closure with the arguments.
SourceResult<Value> eval_closure(const Func& func, const ClosureRecord& closure, const Routines& routines,
                                 const World* world, const Library* library, const Introspector* introspector,
                                 const TraceTarget* trace_target, Sink& sink, const Route& route, Context& context,
                                 Args args);

}  // namespace call

// The evaluator's entries of the routine table (string evaluation and closure calls), built once.
// Alone they are no table a library or engine can take: `link_routines` completes them.
const Routines& eval_routines();

// The caches of the three entries, for their counters.
struct EntryCaches {
  const memo::CacheBase& eval;
  const memo::CacheBase& eval_string;
  const memo::CacheBase& eval_closure;
};
EntryCaches entry_caches();

}  // namespace runel
