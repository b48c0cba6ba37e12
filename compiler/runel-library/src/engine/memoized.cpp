#include "runel/library/engine/memoized.h"

#include <cstdint>

#include "runel/library/library.h"

namespace runel {

void write_engine_key(StableHasher& key, const Engine& engine, uint64_t pin) {
  // Which parts the engine has, and whether its world is pinned, as bits of one word: every
  // memoised call writes them.
  key.write_u64((engine.library != nullptr ? 1 : 0) | (engine.world != nullptr ? 2 : 0) |
                (engine.introspector != nullptr ? 4 : 0) | (engine.trace_target != nullptr ? 8 : 0) |
                (pin != 0 ? 16 : 0));
  if (engine.library != nullptr) key.write_u128(engine.library->hash128());
  key.write_u64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&engine.routines)));
  if (pin != 0) key.write_u64(pin);
}

}  // namespace runel
