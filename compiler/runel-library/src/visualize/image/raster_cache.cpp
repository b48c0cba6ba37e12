#include "visualize/image/raster_cache.h"

#include <deque>
#include <mutex>
#include <utility>

#include "runel/memo/cache.h"

namespace runel::raster_cache {

namespace {

constexpr size_t kMaxEntries = 32;
constexpr uint64_t kMaxBytes = uint64_t{768} << 20;

struct Entry {
  u128 key;
  RasterImage image;
  // Eviction rounds since the last hit.
  size_t age = 0;
};

uint64_t size_of(const RasterImage& image) { return image.pixels()->bytes().size(); }

class Cache final : public memo::CacheBase {
 public:
  Cache() : CacheBase("raster_image") {}

  std::optional<RasterImage> get(u128 key) {
    std::lock_guard lock(m_mutex);
    for (Entry& entry : m_entries) {
      if (entry.key != key) continue;
      count_hit();
      entry.age = 0;
      return entry.image;
    }
    count_miss();
    return std::nullopt;
  }

  RasterImage insert(u128 key, RasterImage image) {
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_entries) {
      if (entry.key == key) return entry.image;
    }
    m_bytes += size_of(image);
    m_entries.push_back(Entry{key, image});
    while (m_entries.size() > 1 && (m_entries.size() > kMaxEntries || m_bytes > kMaxBytes)) {
      m_bytes -= size_of(m_entries.front().image);
      m_entries.pop_front();
    }
    return image;
  }

  size_t size() const override {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
  }

  void evict(size_t max_age) override {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](Entry& entry) {
      if (++entry.age <= max_age) return false;
      m_bytes -= size_of(entry.image);
      return true;
    });
    if (m_entries.empty()) std::deque<Entry>().swap(m_entries);
  }

 private:
  mutable std::mutex m_mutex;
  std::deque<Entry> m_entries;  // oldest first
  uint64_t m_bytes = 0;
};

// Never freed, so that records outlive every static that may still hold one at exit.
Cache& cache() {
  static auto* instance = new Cache();
  return *instance;
}

}  // namespace

std::optional<RasterImage> get(u128 key) { return cache().get(key); }

RasterImage insert(u128 key, RasterImage image) { return cache().insert(key, std::move(image)); }

void clear() { cache().evict(0); }

}  // namespace runel::raster_cache
