/*
 * Evaluates whole sources, strings and closures, each behind a cache of its own. The public entry
 * points hash the inputs that identify a piece of work into a key, put the rest into an engine and
 * call `memoized`; its callback then does the real work with the tracked engine it is handed.
 * Sources and strings share the steps around that work: syntax errors are reported first, a fresh
 * vm evaluates the tree, and a control flow event left at the end becomes an error. The routine
 * table leads back to the cached entry points, so nested calls made through it are memoized too.
 */
#include <optional>
#include <string>
#include <utility>

#include "closure.h"
#include "code.h"
#include "markup.h"
#include "markup_reuse.h"
#include "math.h"
#include "runel/eval/eval.h"
#include "runel/eval/vm.h"
#include "runel/library/engine/memoized.h"
#include "runel/library/foundations/value_hash.h"
#include "runel/library/foundations/scopes.h"
#include "runel/syntax/parser.h"
#include "runel/syntax/path.h"
#include "runel/timing/timing.h"
#include "runel/utils/fatal.h"

namespace runel {

namespace {

CompilerDiagnostic from_syntax(const SyntaxDiagnostic& syntax, Severity severity) {
  CompilerDiagnostic diag;
  diag.span = syntax.span;
  diag.hints = syntax.hints;
  diag.message = syntax.message;
  diag.severity = severity;
  return diag;
}

// Warnings go to the sink; the errors are answered in tree order.
Diagnostics report_syntax(const SyntaxNode& root, Sink& sink) {
  SyntaxDiagnostics found = root.errors_and_warnings();
  // Sent before the caller looks at the errors, so a text that fails to parse still gives its
  // warnings.
  for (const SyntaxDiagnostic& warning : found.warnings) sink.warn(from_syntax(warning, Severity::Warning));
  Diagnostics errors;
  for (const SyntaxDiagnostic& error : found.errors) errors.push(from_syntax(error, Severity::Error));
  return errors;
}

// Evaluates the root markup in fresh scopes over the library. Whatever the top scope holds
// afterwards becomes the module's bindings, and the markup's result becomes its content.
SourceResult<Module> eval_source_impl(const World& world, const Library& library, const TraceTarget& trace_target,
                                      Sink& sink, const Route& route, const Source& source) {
  FileId id = source.id();
  // Precondition: the caller has already ruled out a cycle, since meeting one here ends in a fatal
  // error and not in a diagnostic. The test has to use the incoming route: `inner` gets this id
  // below and would always match.
  if (route.contains(id)) fatal("internal error: Tried to cyclicly evaluate " + std::string(id->path.fmt()));
  // A main file (no import around it adds a level) evaluated again: its markup may take what the
  // evaluation before made. Only which contents are kept depends on this, never the module.
  bool main_file = true;
  // One route with a level anywhere in the chain is enough: levels 0, 1, 0 give false, and only a
  // chain of zeros leaves it true.
  for (const Route* at = &route; at != nullptr; at = at->outer()) main_file = main_file && at->levels() == 0;
  // Its first evaluation keeps nothing, nor do the imports it evaluates on the way.
  std::optional<markup_reuse::NoKeeping> first;
  // The order of the tests matters: `start_main` is only told about main files, and only while
  // keeping is on. The guard sits in an optional declared outside the `if`, so it lasts until the
  // function returns and covers the markup evaluation below.
  if (main_file && markup_reuse::keeping() && !markup_reuse::start_main(id)) first.emplace();

  Route inner = Route::extend(route);
  inner.with_id(id);
  Engine engine{sink, inner, library.routines(), &world, &EmptyIntrospector::shared(), &trace_target, &library};
  Context context;
  const SyntaxNode& root = source.root();
  Vm vm(engine, context, Scopes::new_(&library), root.span());

  Diagnostics errors = report_syntax(root, sink);
  // An inspected vm goes on with the tree in spite of syntax errors; any other stops before
  // evaluating.
  if (!errors.empty() && !vm.inspected) return Err(std::move(errors));

  std::optional<ast::Markup> markup = ast::Markup::from_untyped(root);
  if (!markup) fatal("internal error: the root of a source must be markup");
  Content content = RUNEL_TRY(main_file ? eval_main_markup(vm, *markup, id) : eval_markup(vm, *markup));
  // Nothing encloses the top level of a file, so an event still set here found no construct to
  // consume it.
  if (vm.flow) return Err(Diagnostics{vm.flow->forbidden()});

  std::optional<std::string_view> stem = id->path.file_stem();
  // The scope is moved out of the vm, so this must stay the vm's last use. A path without a stem
  // gives a module with an empty name.
  return Module::new_(SharedString(stem.value_or("")), std::move(vm.scopes.top()))
      .with_content(std::move(content))
      .with_file_id(id);
}

// String evaluation starts a fresh route, so text that evaluates itself again would never meet the
// call depth; nested evaluations on one thread are counted instead.
thread_local size_t t_string_depth = 0;

// Counts one level for as long as it lives. The destructor also runs on early error returns, which
// keeps the count balanced; a copy would subtract a level that was never added, hence no copying.
struct StringDepthGuard {
  StringDepthGuard() { t_string_depth++; }
  ~StringDepthGuard() { t_string_depth--; }
  StringDepthGuard(const StringDepthGuard&) = delete;
  StringDepthGuard& operator=(const StringDepthGuard&) = delete;
};

// Where to report an error about the string as a whole. `plain` is dereferenced only once `mapped`
// has answered null.
Span error_span(const StringSpan& span) {
  if (const MappedStringSpan* mapped = span.mapped()) return mapped->error_span;
  return *span.plain();
}

SourceResult<Value> eval_string_impl(const World* world, const Library& library, Sink& sink,
                                     const Introspector* introspector, const Context& context, std::string_view text,
                                     const StringSpan& span, SyntaxMode mode, const Scope& scope) {
  SyntaxNode root = mode == SyntaxMode::Code ? parse_code(text) : mode == SyntaxMode::Math ? parse_math(text) : parse(text);
  // Spans go onto the tree before `report_syntax`, because diagnostics take theirs from the nodes.
  // A mapping that cannot be applied is itself an error at the mapped span; with a detached plain
  // span the tree stays as parsed.
  if (const MappedStringSpan* mapped = span.mapped()) {
    Result<void, SharedString> applied = root.synthesize_mapped(mapped->file, mapped->mapper);
    if (applied.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(mapped->error_span, applied.error())});
  } else if (!span.plain()->is_detached()) {
    root.synthesize(*span.plain());
  }
  Diagnostics errors = report_syntax(root, sink);
  if (!errors.empty()) return Err(std::move(errors));

  TraceTarget no_target;
  Route route = Route::root();
  Engine engine{sink, route, library.routines(), world, introspector, &no_target, &library};
  Vm vm(engine, context, Scopes::new_(&library), root.span());
  // The given scope is copied in beneath a newly entered one, so names the text defines land in a
  // scope of their own and the caller's stays as it was.
  vm.scopes.top() = scope;
  vm.scopes.enter();

  Value value;
  switch (mode) {
    case SyntaxMode::Code: {
      std::optional<ast::Code> code = ast::Code::from_untyped(root);
      if (!code) fatal("internal error: the root of code must be code");
      auto exprs = code->exprs();
      value = RUNEL_TRY(eval_code_run(vm, exprs.begin(), exprs.end()));
      break;
    }
    case SyntaxMode::Markup: {
      std::optional<ast::Markup> markup = ast::Markup::from_untyped(root);
      if (!markup) fatal("internal error: the root of markup must be markup");
      value = Value(RUNEL_TRY(eval_markup(vm, *markup)));
      break;
    }
    case SyntaxMode::Math: {
      std::optional<ast::Math> math = ast::Math::from_untyped(root);
      if (!math) fatal("internal error: the root of math must be math");
      value = Value(RUNEL_TRY(eval_equation_of(vm, *math, false)).spanned(root.span()));
      break;
    }
  }
  // Checked for all three modes: the vm is local, so an event raised in the text would otherwise
  // vanish with it instead of reaching the caller.
  if (vm.flow) return Err(Diagnostics{vm.flow->forbidden()});
  return value;
}

// Forwards to the public `eval_string`, not to the implementation above, so calls through the
// routine table are counted for depth and cached as well.
SourceResult<Value> eval_string_routine(const World* world, const Library& library, Sink& sink,
                                        const Introspector* introspector, const Context& context,
                                        std::string_view text, const StringSpan& span, SyntaxMode mode,
                                        const Scope& scope) {
  return eval_string(world, library, sink, introspector, context, text, span, mode, scope);
}


using EvalCache = EngineCache<Module>;
using EvalStringCache = EngineCache<Value, ContextTrack>;
using EvalClosureCache = EngineCache<Value, ContextTrack>;

// Never destroyed: they stay registered for eviction until the process ends.
EvalCache& eval_cache() {
  // Made on the first call, and only once even if several threads get here together, as the
  // language promises for function statics.
  static EvalCache* const cache = new EvalCache("eval");
  return *cache;
}
EvalStringCache& eval_string_cache() {
  static EvalStringCache* const cache = new EvalStringCache("eval_string");
  return *cache;
}
EvalClosureCache& eval_closure_cache() {
  static EvalClosureCache* const cache = new EvalClosureCache("eval_closure");
  return *cache;
}

// Feeds all parts of the span into the key, since they decide the spans in the result and in its
// errors. The leading 1 or 0 keeps mapped and plain spans apart, and the pair count marks where
// the pairs end: pairs (0, 10) and (4, 20) write 1, the file, the prefix for 2, then 0, 10, 4, 20,
// the length and the error span.
void hash_string_span(StableHasher& h, const StringSpan& span) {
  if (const MappedStringSpan* mapped = span.mapped()) {
    h.write_u64(1);
    mapped->file.hash(h);
    h.write_length_prefix(mapped->mapper.pairs().size());
    for (const OffsetMapper::Pair& pair : mapped->mapper.pairs()) {
      h.write_u64(pair.derived);
      h.write_u64(pair.source);
    }
    h.write_u64(mapped->mapper.len());
    h.write_u64(mapped->error_span.raw());
    return;
  }
  h.write_u64(0);
  h.write_u64(span.plain()->raw());
}

}  // namespace

SourceResult<Module> eval(const World& world, const Library& library, const TraceTarget& trace_target, Sink& sink,
                          const Route& route, const Source& source) {
  TimingScope timing("eval", source.root().span().raw());
  StableHasher key;
  key.write_u128(source.hash128());
  // No introspector: a source evaluates before anything is laid out.
  Engine engine{sink, route, library.routines(), &world, nullptr, &trace_target, &library};
  // The callback takes world, trace target, sink and route from `tracked`, not from the parameters
  // of the same name: what is read past it would escape the tracking.
  return memoized(eval_cache(), key, engine, [&](Engine& tracked) {
    return eval_source_impl(*tracked.world, library, *tracked.trace_target, tracked.sink, tracked.route, source);
  });
}

// Runs the same evaluation without looking this source up in the cache, and with the keeping of
// markup runs switched off until it returns.
SourceResult<Module> eval_uncached(const World& world, const Library& library, const TraceTarget& trace_target,
                                   Sink& sink, const Route& route, const Source& source) {
  TimingScope timing("eval", source.root().span().raw());
  markup_reuse::NoKeeping no_keeping;
  return eval_source_impl(world, library, trace_target, sink, route, source);
}

SourceResult<Value> eval_string(const World* world, const Library& library, Sink& sink,
                                const Introspector* introspector, const Context& context, std::string_view text,
                                const StringSpan& span, SyntaxMode mode, const Scope& scope) {
  // The nesting count is state of the thread, not of the arguments: checked before the cache.
  StringDepthGuard depth;
  // The guard has already counted this call, so a depth equal to the limit still passes: were the
  // limit 3, the third nested string would run and the fourth would fail.
  if (t_string_depth > Route::MAX_CALL_DEPTH) {
    return Err(Diagnostics{CompilerDiagnostic::error_at_str(error_span(span), "maximum function call depth exceeded")});
  }
  StableHasher key;
  key.write_str(text);
  hash_string_span(key, span);
  key.write_u64(static_cast<uint64_t>(mode));
  scope.hash(key);
  // The text runs on a route of its own and traces nothing.
  Route route = Route::root();
  Engine engine{sink, route, library.routines(), world, introspector, nullptr, &library};
  // Tracking is taken off here and put back in the callback with the recorder of this evaluation;
  // the caller's own recorder is handed to `memoized` separately.
  Context base_context = context.untracked();
  return memoized(
      eval_string_cache(), key, engine,
      [&](Engine& tracked, ContextRecorder* context_recorder) {
        return eval_string_impl(tracked.world, library, tracked.sink, tracked.introspector,
                                base_context.tracked(context_recorder), text, span, mode, scope);
      },
      {&base_context, context.recorder()});
}

namespace call {

// `func` need not be a plain closure itself, so it enters the key next to the closure record,
// followed by the arguments.
SourceResult<Value> eval_closure(const Func& func, const ClosureRecord& closure, const Routines& routines,
                                 const World* world, const Library* library, const Introspector* introspector,
                                 const TraceTarget* trace_target, Sink& sink, const Route& route, Context& context,
                                 Args args) {
  StableHasher key;
  const u128 closure_key = closure_hash(closure);
  if (func.kind() == Func::Kind::Closure) {
    // The stream `func.hash` writes for a plain closure, without going through the value walker.
    const ClosureRecord* record = func.closure();
    key.write_usize(static_cast<uint64_t>(Func::Kind::Closure));
    // If the function's own record is the very object passed in, its hash is reused; otherwise
    // that record is hashed separately.
    key.write_u128(record == &closure ? closure_key : closure_hash(*record));
  } else {
    func.hash(key);
  }
  key.write_u128(closure_key);
  hash_args(key, args.items().as_slice());
  Engine engine{sink, route, routines, world, introspector, trace_target, library};
  Context base_context = context.untracked();
  return memoized(
      eval_closure_cache(), key, engine,
      [&](Engine& tracked, ContextRecorder* context_recorder) {
        Context tracked_context = base_context.tracked(context_recorder);
        // The arguments are moved away here, so the key must be finished before this runs, and the
        // callback can run only once per call.
        return eval_closure_impl(func, closure, routines, tracked.world, library, tracked.introspector,
                                 tracked.trace_target, tracked.sink, tracked.route, tracked_context, std::move(args));
      },
      {&base_context, context.recorder()});
}

}  // namespace call

// The table is a static, so references to it may be held by libraries and engines while the
// program runs.
const Routines& eval_routines() {
  static const Routines routines{
      .eval_string = eval_string_routine,
      .eval_closure = call::eval_closure,
  };
  return routines;
}

// Asking for the caches also creates those that no evaluation has used yet.
EntryCaches entry_caches() { return {eval_cache(), eval_string_cache(), eval_closure_cache()}; }

}  // namespace runel
