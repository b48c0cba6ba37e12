#include "runel/utils/shared_vec.h"

#include "runel/utils/fatal.h"

namespace runel::detail {

SharedVecSentinel g_shared_vec_sentinel{{0, 0, 0}, {}};

void shared_vec_refcount_overflow(SharedVecHeader* header) {
  header->refs.fetch_sub(1, std::memory_order_relaxed);
  fatal("reference count overflow");
}

}  // namespace runel::detail
