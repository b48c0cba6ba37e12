// Freeing off the critical path: what an eviction dropped is destroyed on a thread of its own,
// in the order it was handed over, while the caller goes on.
#pragma once

#include <string_view>
#include <vector>

#include "runel/memo/eviction.h"

namespace runel::memo {

// Destroys `dropped` on the releasing thread, after everything handed over before it.
void release_later(Dropped dropped);

// `evict(max_age)`, with what it drops destroyed on the releasing thread: between the compiles of
// an editor, freeing the entries an edit left behind costs about a millisecond that the next
// keystroke need not wait for.
void evict_later(size_t max_age);

// `evict_into(max_age)`, then `evict_named_into(name, 0)` for each of `emptied`, and what they
// drop destroyed there with `dropped`: the round starts here, its walk comes on the releasing
// thread. For a caller that goes on at once with work the eviction does not change, only makes
// slower where it drops an entry before the caller's first use of it; what the caller uses
// meanwhile counts for the new round. At 1,000 sections, the walk between a one-shot compile's
// second and third iterations is 13 ms of the compiling thread. The names must outlive the call.
void evict_later(size_t max_age, std::vector<std::string_view> emptied, Dropped dropped);

// `drop_unused_into`, on the releasing thread, and what it drops destroyed there.
void drop_unused_later();

// `drop_unused_into` when `unused`, then `evict_named_into(name, 0)` for each of `emptied`, on the
// releasing thread, and what they drop destroyed there; no round starts. The names must outlive
// the call.
void drop_later(bool unused, std::vector<std::string_view> emptied);

// `drop_unused_named_into` for each of `unused`, then `evict_named_into(name, 0)` for each of
// `emptied`, on the releasing thread, and what they drop destroyed there; no round starts. For a
// one-shot layout partway through an iteration, past the last lookups of some memos but not of
// the others. The names must outlive the call.
void drop_named_later(std::vector<std::string_view> unused, std::vector<std::string_view> emptied);

// Returns once everything handed over so far is destroyed.
void wait_released();

// For a process about to end: returns once the releasing thread has finished the record it is
// destroying. What it had not destroyed yet, and everything handed over later, stays allocated and
// reachable until the exit, when the system takes it back at once; `wait_released` returns at
// once from then on. At 1,000 sections the tail a one-shot compile leaves is about 50 ms of frees.
void stop_releasing();

// Asks the process's allocator, when it is one that returns freed pages to the system soon after a
// free (mimalloc), to keep them a quarter of a second first. A process that compiles again and
// again, as an editor does on every keystroke, then serves the next compile from pages the last one
// freed; returned pages are faulted in afresh, and those faults hold up every layout thread on the
// kernel's map of the process. A process that compiles once keeps the default: there the pages
// would only add to its peak. Idempotent; does nothing under any other allocator.
void keep_freed_pages();

// For a process that compiles once, when its layout is done: asks the allocator to give freed
// pages back within a few milliseconds. The pages the releasing thread empties then belong to
// threads the export hardly allocates on, so kept, they could serve nothing until the exit: at
// 1,000 sections they held the peak about 55 MB higher. Until `keep_freed_pages` is called again;
// does nothing under any other allocator.
void return_freed_pages_soon();

// For a process that compiles once, before a step that allocates much at once: gives back now the
// pages freed so far, which the allocator's delay would otherwise keep while the step's own pages
// come in. Does nothing under any other allocator than jemalloc.
void return_freed_pages_now();

}  // namespace runel::memo
