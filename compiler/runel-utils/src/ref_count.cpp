#include "runel/utils/ref_count.h"

#include "runel/utils/fatal.h"

namespace runel {

void ref_count_overflow(uint64_t* count) {
  // The count stays truthful for a post-mortem.
  __atomic_fetch_sub(count, 1, __ATOMIC_RELAXED);
  fatal("reference count overflow");
}

}  // namespace runel
