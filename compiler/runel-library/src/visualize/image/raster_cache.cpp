/*
 * Keeps decoded rasters in one process-wide store keyed by a 128-bit hash. Lookups take read
 * access and insertions write access; since a miss and the insertion after it are separate steps,
 * an insertion may find its key already taken.
 */
#include "visualize/image/raster_cache.h"

#include <unordered_map>
#include <utility>

#include "runel/memo/store_impl.h"

namespace runel::raster_cache {

namespace {

using Cache = memo::Store<std::unordered_map<u128, memo::Held<RasterImage>, memo::WordsHash>>;

// Never freed, so that records outlive every static that may still hold one at exit.
Cache& cache() {
  static auto* instance = new Cache("raster_image", {.aging = memo::Aging::Rounds,
                                                     .max_entries = 32,
                                                     .max_bytes = uint64_t{768} << 20,
                                                     .bytes = [](const RasterImage& image) -> uint64_t {
                                                       // Only decoded pixels count towards the 768 MiB
                                                       // bound, not the source file or the colour profile.
                                                       return image.pixels()->bytes().size();
                                                     }});
  return *instance;
}

}  // namespace

std::optional<RasterImage> get(u128 key) {
  Cache& store = cache();
  {
    // `found` points into the store, so the value is copied out while the reader is still alive.
    auto reader = store.read();
    if (const auto* found = reader.find(key)) {
      store.hit();
      reader.use(*found);
      return found->value;
    }
  }
  store.miss();
  return std::nullopt;
}

// emplace leaves an existing entry alone, and `first` then points at that entry rather than at the
// new image.
RasterImage insert(u128 key, RasterImage image) { return cache().write().emplace(key, std::move(image)).first->value; }

void clear() { cache().evict(0); }

}  // namespace runel::raster_cache
