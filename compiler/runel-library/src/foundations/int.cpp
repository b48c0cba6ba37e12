// The integer methods that are one computation each.
#include "runel/library/gen/foundations/int.gen.h"

namespace runel::i64 {

int64_t signum(int64_t self_) { return (self_ > 0) - (self_ < 0); }
int64_t bit_not(int64_t self_) { return ~self_; }
int64_t bit_and(int64_t self_, int64_t rhs) { return self_ & rhs; }
int64_t bit_or(int64_t self_, int64_t rhs) { return self_ | rhs; }
int64_t bit_xor(int64_t self_, int64_t rhs) { return self_ ^ rhs; }

}  // namespace runel::i64
