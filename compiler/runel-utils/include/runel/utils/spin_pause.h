// spin_pause: one round of a spinning wait.
#pragma once

namespace runel {

// Lets a waiting core idle a little, which spares the line it waits on and the sibling thread; a
// plain round of the loop where the processor has no such hint.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace runel
