#include "runel/library/layout/hide.h"

#include <utility>

#include "runel/library/foundations/args.h"

namespace runel {

SourceResult<HideFields> hide_construct(Args& args) {
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  return HideFields{std::move(body)};
}

SourceResult<LayoutFields> layout_construct(Args& args) {
  Func func = RUNEL_TRY(args.expect_positional<Func>("func"));
  return LayoutFields{std::move(func)};
}

}  // namespace runel
