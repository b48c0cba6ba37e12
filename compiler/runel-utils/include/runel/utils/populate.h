// Mapping fresh memory in ahead of its first writes: a large buffer of fresh pages faults page by
// page as it is first written, which a thread filling it pays for as it goes. Another thread can
// map the pages in meanwhile, so that the filling thread finds them mapped. What is mapped keeps
// its contents; the call only costs the system the work the faults would have.
#pragma once

#include <atomic>
#include <cstddef>

namespace runel {

// Maps the pages of [data, data + size) in as writing them would, without writing them, a stretch
// at a time until `stop` is set (never when null). Any thread may call it on memory another is
// writing. Where the system cannot, it does nothing and the writes fault as before.
void populate_pages(const void* data, size_t size, const std::atomic<bool>* stop = nullptr);

}  // namespace runel
