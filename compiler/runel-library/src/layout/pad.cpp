#include "runel/library/layout/pad.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/dict_settings.h"

namespace runel {

namespace {

using MaybeRel = std::optional<Rel<Length>>;

}  // namespace

SourceResult<PadSides> pad_set(Args& args) {
  MaybeRel rest = RUNEL_TRY(args.take_named<Rel<Length>>("rest"));
  // Taken out in any case, so that it cannot pass for the body; `rest` wins over it.
  MaybeRel positional = RUNEL_TRY(args.find_positional<Rel<Length>>());
  MaybeRel all = rest ? rest : positional;
  MaybeRel x = or_else(RUNEL_TRY(args.take_named<Rel<Length>>("x")), all);
  MaybeRel y = or_else(RUNEL_TRY(args.take_named<Rel<Length>>("y")), all);
  PadSides sides;
  sides.left = or_else(RUNEL_TRY(args.take_named<Rel<Length>>("left")), x);
  sides.top = or_else(RUNEL_TRY(args.take_named<Rel<Length>>("top")), y);
  sides.right = or_else(RUNEL_TRY(args.take_named<Rel<Length>>("right")), x);
  sides.bottom = or_else(RUNEL_TRY(args.take_named<Rel<Length>>("bottom")), y);
  return sides;
}

SourceResult<PadFields> pad_construct(Args& args) {
  PadSides sides = RUNEL_TRY(pad_set(args));
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  return PadFields{std::move(sides), std::move(body)};
}

}  // namespace runel
