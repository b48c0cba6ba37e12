// Freeing off the critical path: what an eviction dropped is destroyed on a thread of its own,
// in the order it was handed over, while the caller goes on.
#pragma once

#include "runel/memo/cache.h"

namespace runel::memo {

// Destroys `dropped` on the releasing thread, after everything handed over before it.
void release_later(Dropped dropped);

// `evict(max_age)`, with what it drops destroyed on the releasing thread: between the compiles of
// an editor, freeing the entries an edit left behind costs about a millisecond that the next
// keystroke need not wait for.
void evict_later(size_t max_age);

// Returns once everything handed over so far is destroyed.
void wait_released();

// Asks the process's allocator, when it is one that returns freed pages to the system soon after a
// free (mimalloc), to keep them a quarter of a second first. A process that compiles again and
// again, as an editor does on every keystroke, then serves the next compile from pages the last one
// freed; returned pages are faulted in afresh, and those faults hold up every layout thread on the
// kernel's map of the process. A process that compiles once keeps the default through its layout:
// there the pages would only add to its peak. Idempotent; does nothing under any other allocator.
void keep_freed_pages();

// The opposite, for a process that compiles once, from the end of its layout on: its caches are
// freed while its export allocates, and pages kept after their last free would stay resident
// beside the export's new ones (about 50 MB at the end of a 1,000-section document's export).
// Through the layout the same setting would cost about a sixth of its time in faults; the export
// frees and allocates little enough for none to show. Undone by `keep_freed_pages`; does nothing
// under any other allocator.
void return_freed_pages();

}  // namespace runel::memo
