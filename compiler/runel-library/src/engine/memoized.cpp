#include "runel/library/engine/memoized.h"

#include <cstdint>

#include "runel/library/library.h"

namespace runel {

namespace {

// The engine's part of a key, digested: the same few parts come with every memoised call of a
// compile, so each thread digests them again only when they change.
struct EnginePart {
  uint64_t parts = 0;
  u128 library = 0;
  uint64_t routines = 0;
  uint64_t pin = 0;
  u128 digest = 0;
  bool known = false;
};

}  // namespace

u128 engine_key_digest(const Engine& engine, uint64_t pin) {
  // Which parts the engine has, and whether its world is pinned, as bits of one word.
  const uint64_t parts = (engine.library != nullptr ? 1 : 0) | (engine.world != nullptr ? 2 : 0) |
                         (engine.introspector != nullptr ? 4 : 0) | (engine.trace_target != nullptr ? 8 : 0) |
                         (pin != 0 ? 16 : 0);
  const u128 library = engine.library != nullptr ? engine.library->hash128() : 0;
  const uint64_t routines = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&engine.routines));
  thread_local EnginePart last;
  if (!last.known || last.parts != parts || last.library != library || last.routines != routines ||
      last.pin != pin) {
    StableHasher h;
    h.write_u64(parts);
    if (engine.library != nullptr) h.write_u128(library);
    h.write_u64(routines);
    if (pin != 0) h.write_u64(pin);
    last = EnginePart{parts, library, routines, pin, h.finish128(), true};
  }
  return last.digest;
}

void write_engine_key(StableHasher& key, const Engine& engine, uint64_t pin) {
  key.write_u128(engine_key_digest(engine, pin));
}

}  // namespace runel
