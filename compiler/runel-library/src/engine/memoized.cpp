#include "runel/library/engine/memoized.h"

#include <cstdint>

#include "runel/library/library.h"

namespace runel {

void write_engine_key(StableHasher& key, const Engine& engine) {
  key.write_u8(engine.library != nullptr ? 1 : 0);
  if (engine.library != nullptr) key.write_u128(engine.library->hash128());
  key.write_u64(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&engine.routines)));
  key.write_u8(engine.world != nullptr ? 1 : 0);
  key.write_u8(engine.introspector != nullptr ? 1 : 0);
  key.write_u8(engine.trace_target != nullptr ? 1 : 0);
}

}  // namespace runel
