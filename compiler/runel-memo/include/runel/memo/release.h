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

}  // namespace runel::memo
