#include "runel/library/layout/repeat.h"

#include <utility>

#include "runel/library/foundations/args.h"

namespace runel {

SourceResult<RepeatSet> repeat_set(Args& args) {
  RepeatSet set;
  set.gap = RUNEL_TRY(args.take_named<Length>("gap"));
  set.justify = RUNEL_TRY(args.take_named<bool>("justify"));
  return set;
}

SourceResult<RepeatFields> repeat_construct(Args& args) {
  std::optional<Content> body = RUNEL_TRY(args.take_positional<Content>());
  RepeatSet set = RUNEL_TRY(repeat_set(args));
  if (!body) return Err(Diagnostics{args.missing_argument("body")});
  return RepeatFields{std::move(*body), set.gap, set.justify};
}

}  // namespace runel
