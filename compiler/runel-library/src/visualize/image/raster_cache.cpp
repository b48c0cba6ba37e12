#include "visualize/image/raster_cache.h"

#include <deque>
#include <mutex>
#include <utility>

namespace runel::raster_cache {

namespace {

constexpr size_t kMaxEntries = 32;
constexpr uint64_t kMaxBytes = uint64_t{768} << 20;

struct Entry {
  u128 key;
  RasterImage image;
};

struct Cache {
  std::mutex mutex;
  std::deque<Entry> entries;  // oldest first
  uint64_t bytes = 0;
};

// Never freed, so that records outlive every static that may still hold one at exit.
Cache& cache() {
  static auto* instance = new Cache();
  return *instance;
}

uint64_t size_of(const RasterImage& image) { return image.pixels()->bytes().size(); }

}  // namespace

std::optional<RasterImage> get(u128 key) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  for (const Entry& entry : c.entries) {
    if (entry.key == key) return entry.image;
  }
  return std::nullopt;
}

RasterImage insert(u128 key, RasterImage image) {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  for (const Entry& entry : c.entries) {
    if (entry.key == key) return entry.image;
  }
  c.bytes += size_of(image);
  c.entries.push_back(Entry{key, image});
  while (c.entries.size() > 1 && (c.entries.size() > kMaxEntries || c.bytes > kMaxBytes)) {
    c.bytes -= size_of(c.entries.front().image);
    c.entries.pop_front();
  }
  return image;
}

void clear() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  c.entries.clear();
  c.bytes = 0;
}

}  // namespace runel::raster_cache
