/*
 * Builds binomial and fraction elements from call arguments, taking the positional ones in order
 * and passing on the first error.
 */
#include "runel/library/gen/math/frac.gen.h"
#include "runel/library/diag.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"

namespace runel {

SourceResult<Content> BinomElem::construct(Engine&, Args& args) {
  Content upper = RUNEL_TRY(args.expect_positional<Content>("upper"));
  std::vector<Content> lower = RUNEL_TRY(args.take_all<Content>());
  // Collecting the rest can succeed with an empty list, so a missing lower part must be reported
  // here; upper n followed by k and j gives a list of two.
  if (lower.empty()) return Err(Diagnostics{args.missing_argument("lower")});
  return pack(BinomElem{std::move(upper), std::move(lower)});
}

SourceResult<Content> FracElem::construct(Engine&, Args& args) {
  Content num = RUNEL_TRY(args.expect_positional<Content>("num"));
  Content denom = RUNEL_TRY(args.expect_positional<Content>("denom"));
  std::optional<FracStyle> style = RUNEL_TRY(args.take_named<FracStyle>("style"));
  // Only the slash syntax knows whether an operand lost its parentheses.
  return pack(FracElem{std::move(num), std::move(denom), style, std::nullopt, std::nullopt});
}

}  // namespace runel
