// The compile entry: a world's main file evaluated once and laid out into a paged document in up to
// five iterations, each reading the introspector of the one before, until an iteration's answers
// no longer change; and `trace`, the same loop run for the values at one span.
//
// Nothing of a compile outlives the call except what the memoisation caches keep; the returned
// document owns its pages and its introspector. Runs on the caller's thread; layout inside an
// iteration may use more.
#pragma once

#include <cstdint>

#include "runel/layout/paged_document.h"
#include "runel/library/diag.h"
#include "runel/library/engine/sink.h"
#include "runel/library/engine/trace_target.h"
#include "runel/library/engine/world.h"
#include "runel/library/file_error.h"
#include "runel/syntax/file_id.h"
#include "runel/syntax/span.h"
#include "runel/utils/shared_vec.h"

namespace runel {

struct CompileResult {
  // The document, or a non-empty list of errors without two of the same span and message.
  SourceResult<PagedDocument> output;
  // In the order they reached the compile's sink, unique by span and message; present on failure
  // too.
  Diagnostics warnings;
  // The compile failed because its cancel flag was set: its errors and warnings say nothing of
  // the document.
  bool cancelled = false;
};

// What a compile leaves in the memoisation caches. An editor or a watcher keeps every iteration's
// results, since its next compile runs the same iterations again. A one-shot compile (the command
// line) has no next compile: after each iteration it drops what the one before made and this one
// did not reuse, which bounds the memory to about two iterations' results.
enum class CacheUse : uint8_t { Keep, OneShot };

CompileResult compile(const World& world, CacheUse caches = CacheUse::Keep);

// The loop behind `compile` and `trace`: everything it reports besides the output goes to `sink`.
SourceResult<PagedDocument> compile_impl(const World& world, const TraceTarget& trace_target, Sink& sink,
                                         CacheUse caches = CacheUse::Keep);

// The values that the expressions at `span` took, as the compile's sink kept them (at most ten);
// errors only end the compile early.
SharedVec<TracedValue> trace(const World& world, Span span);

// Keeps the first of the diagnostics that share a span and a message, in order.
Diagnostics deduplicate(Diagnostics diagnostics);

// The one error of a main file that failed to load, with hints for a file that may not be the
// Runel file its author meant; looks for the ".rnl" sibling through `world`.
Diagnostics hint_invalid_main_file(const World& world, const FileError& error, FileId main);

}  // namespace runel
