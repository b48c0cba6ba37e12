// The work item of parallel page layout: one page run laid out on a pool thread with an engine of
// its own, whose sink collects that run's warnings, delayed errors and introspection requests
// apart from every other run's.
//
// The forked engine shares the caller's routines, world, introspector, traced span and library
// (only read), and continues the caller's route with a segment that adds no level. Nothing shared
// is written, so any number of workers run at once.
#pragma once

#include <utility>

#include "runel/parallel/parallel.h"

namespace runel {

// `layout(Engine&, const Run&)` lays the run out, typically `layout_page_run`; the result comes back
// with the run's sink, also when the layout failed.
template <class Run, class Layout>
auto page_run_worker(const Engine& engine, const Run& run, Layout&& layout) {
  return run_forked(engine, [&](Engine& forked) { return layout(forked, run); });
}

}  // namespace runel
