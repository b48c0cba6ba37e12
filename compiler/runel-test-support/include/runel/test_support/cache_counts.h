// The counters of the process's memo caches, for tests that count what a compile did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace runel::test_support {

// The hits and misses that the cache of this name has counted in this process.
std::pair<uint64_t, uint64_t> cache_counts(std::string_view name);
// The entries that the caches of this name hold now.
size_t cache_size(std::string_view name);

}  // namespace runel::test_support
