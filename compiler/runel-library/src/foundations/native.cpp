/*
 * Drains the remaining arguments into a fresh list, leaving `args` empty, and finishes that.
 */
#include "runel/library/foundations/native.h"

namespace runel {

SourceResult<void> finish_native_args(Args& args) {
  Args rest(args.span(), std::move(args.items_mut()));
  args.items_mut() = SharedVec<Arg>();
  return std::move(rest).finish();
}

}  // namespace runel
