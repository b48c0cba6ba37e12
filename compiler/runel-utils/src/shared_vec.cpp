/*
 * Defines the one value-initialised sentinel object in a single translation unit.
 */
#include "runel/utils/shared_vec.h"

namespace runel::detail {

SharedVecSentinel g_shared_vec_sentinel{};

}  // namespace runel::detail
