/*
 * Reads the arguments of padding and turns them into either a padded element or a set of styles.
 * Both routes share one reader, which lets narrow arguments override wide ones and leaves a side
 * empty if nothing covers it.
 */
#include "runel/library/layout/pad.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/dict_settings.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/layout/pad_elem.h"
#include "runel/library/layout/sides.h"

namespace runel {

namespace {

using MaybeRel = std::optional<Rel<Length>>;

}  // namespace

SourceResult<PadSides> pad_set(Args& args) {
  MaybeRel rest = RUNEL_TRY(args.take_named<Rel<Length>>("rest"));
  // Taken out in any case, so that it cannot pass for the body; `rest` wins over it.
  MaybeRel positional = RUNEL_TRY(args.find_positional<Rel<Length>>());
  MaybeRel all = rest ? rest : positional;
  // With a positional 10pt, `x: 4pt` and `left: 1pt`, left is 1pt, right is 4pt, and top and
  // bottom are 10pt.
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
  // Must come after the sides, which have by now removed a positional length from the arguments.
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  return PadFields{std::move(sides), std::move(body)};
}

SourceResult<Content> PadElem::construct(Engine&, Args& args) {
  PadFields fields = RUNEL_TRY(pad_construct(args));
  const PadSides& sides = fields.sides;
  return pack(PadElem{sides.left, sides.top, sides.right, sides.bottom, std::move(fields.body)});
}

SourceResult<Styles> PadElem::set(Engine&, Args& args) {
  PadSides sides = RUNEL_TRY(pad_set(args));
  Styles styles;
  // Only sides that were given become styles; pushing the others would override values from outer
  // rules.
  if (sides.left) styles.push(set_left(*sides.left));
  if (sides.top) styles.push(set_top(*sides.top));
  if (sides.right) styles.push(set_right(*sides.right));
  if (sides.bottom) styles.push(set_bottom(*sides.bottom));
  return styles;
}

Content Content::padded(Sides<Rel<Length>> padding) && {
  // Read before `*this` is moved into the new element as its body, so that the padding carries the
  // span of the content it wraps.
  Span span = m_span;
  return pack(PadElem{padding.left, padding.top, padding.right, padding.bottom, std::move(*this)}).spanned(span);
}

}  // namespace runel
