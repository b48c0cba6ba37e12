/*
 * Turns script arguments into block elements or block styles, and converts baseline positions to
 * and from script values. Construction and set rules share one parser that leaves fields empty
 * when they are not given, so a set rule can push just the properties that were named.
 */
#include "runel/library/layout/container.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dict_settings.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"

namespace runel {

namespace {

using StrokeSides = Sides<std::optional<std::optional<Stroke>>>;
using RelSides = Sides<std::optional<Rel<Length>>>;
using RelCorners = Corners<std::optional<Rel<Length>>>;

// A block's arguments in field order. `spacing` is only the fallback of `above` and `below`, so an
// explicit `above` or `below` wins over it.
SourceResult<BlockElem> take_block(Args& args) {
  BlockElem block;
  block.width = RUNEL_TRY(args.take_named<Smart<Rel<Length>>>("width"));
  block.height = RUNEL_TRY(args.take_named<Sizing>("height"));
  block.breakable = RUNEL_TRY(args.take_named<bool>("breakable"));
  block.fill = RUNEL_TRY(args.take_named<std::optional<Paint>>("fill"));
  block.stroke = RUNEL_TRY(args.take_named<StrokeSides>("stroke"));
  block.radius = RUNEL_TRY(args.take_named<RelCorners>("radius"));
  block.inset = RUNEL_TRY(args.take_named<RelSides>("inset"));
  block.outset = RUNEL_TRY(args.take_named<RelSides>("outset"));
  // Taken even when `above` and `below` are both given, so that it does not stay behind among the
  // arguments. With `spacing` 10pt and `above` 4pt, the block gets 4pt above and 10pt below.
  std::optional<Smart<Spacing>> spacing = RUNEL_TRY(args.take_named<Smart<Spacing>>("spacing"));
  block.above = RUNEL_TRY(args.take_named<Smart<Spacing>>("above"));
  // An explicit `auto` counts as given and is not replaced by the spacing.
  if (!block.above) block.above = spacing;
  block.below = RUNEL_TRY(args.take_named<Smart<Spacing>>("below"));
  if (!block.below) block.below = spacing;
  block.clip = RUNEL_TRY(args.take_named<bool>("clip"));
  block.sticky = RUNEL_TRY(args.take_named<bool>("sticky"));
  // The outer optional says whether a body was passed, the inner one whether it was `none`.
  block.body = RUNEL_TRY(args.find_positional<std::optional<BlockBody>>());
  return block;
}

}  // namespace

void BaselinePos::hash(StableHasher& h) const {
  stable_hash(h, at);
  stable_hash(h, shift);
}

std::string BaselinePos::debug() const {
  return "BaselinePos { at: " + debug_of(at) + ", shift: " + debug_of(shift) + " }";
}

CastInfo Reflect<BaselinePos>::input() {
  return Reflect<Smart<VAlignment>>::input() + Reflect<Rel<Length>>::input() + CastInfo::type(types::dictionary);
}

// Accepts the same three forms as from_value, which tests them in turn; a new form has to be added
// to both and to input().
bool Reflect<BaselinePos>::castable(const Value& v) {
  return v.kind() == ValueKind::Dict || Reflect<Smart<VAlignment>>::castable(v) || Reflect<Rel<Length>>::castable(v);
}

// Takes a dictionary with both parts or a single value for one of them. `horizon` sets `at` and
// leaves `shift` empty; a length does the reverse.
HintedResult<BaselinePos> FromValue<BaselinePos>::from_value(Value v) {
  if (v.kind() == ValueKind::Dict) {
    Dict dict = v.as<Dict>();
    static constexpr std::string_view kKeys[] = {"at", "shift"};
    BaselinePos pos;
    pos.at = RUNEL_TRY(take_optional<Smart<VAlignment>>(dict, "at"));
    pos.shift = RUNEL_TRY(take_optional<Rel<Length>>(dict, "shift"));
    // Called after both keys were taken, so that what remains in the dictionary is unexpected; the
    // key list names what is allowed.
    RUNEL_TRY(dict.finish(kKeys));
    return pos;
  }
  if (Reflect<Smart<VAlignment>>::castable(v)) {
    Smart<VAlignment> at = RUNEL_TRY(runel::from_value<Smart<VAlignment>>(std::move(v)));
    return BaselinePos{at, std::nullopt};
  }
  if (Reflect<Rel<Length>>::castable(v)) {
    Rel<Length> shift = RUNEL_TRY(runel::from_value<Rel<Length>>(std::move(v)));
    return BaselinePos{std::nullopt, shift};
  }
  return Err(Reflect<BaselinePos>::input().error(v));
}

// Writes a dictionary even if the position was read from a single value. Empty parts are left out,
// so they are empty again when read back.
Value IntoValue<BaselinePos>::into_value(BaselinePos v) {
  Dict dict;
  if (v.at) dict.insert(Str("at"), runel::into_value(*v.at));
  if (v.shift) dict.insert(Str("shift"), Value(*v.shift));
  return Value(std::move(dict));
}

Content BlockElem::packed(Content body) {
  BlockElem block;
  // The inner optional is spelled out because the field tells an unset body from an empty one.
  block.body = std::optional<BlockBody>(BlockBody(std::move(body)));
  return pack(std::move(block));
}

BlockElem BlockElem::with_body(BlockElem block, std::optional<BlockBody> body) {
  block.body = std::move(body);
  return block;
}

SourceResult<Content> BlockElem::construct(Engine&, Args& args) {
  BlockElem block = RUNEL_TRY(take_block(args));
  return pack(std::move(block));
}

// Arguments are parsed in full before a style is made, so an error yields no partial set. Fields
// that were not given push nothing and leave outer styles in force. `spacing` has no property of
// its own and arrives as `above` and `below`.
SourceResult<Styles> BlockElem::set(Engine&, Args& args) {
  BlockElem block = RUNEL_TRY(take_block(args));
  Styles styles;
  if (block.width) styles.push(set_width(std::move(*block.width)));
  if (block.height) styles.push(set_height(std::move(*block.height)));
  if (block.breakable) styles.push(set_breakable(*block.breakable));
  if (block.fill) styles.push(set_fill(std::move(*block.fill)));
  if (block.stroke) styles.push(set_stroke(std::move(*block.stroke)));
  if (block.radius) styles.push(set_radius(std::move(*block.radius)));
  if (block.inset) styles.push(set_inset(std::move(*block.inset)));
  if (block.outset) styles.push(set_outset(std::move(*block.outset)));
  if (block.above) styles.push(set_above(std::move(*block.above)));
  if (block.below) styles.push(set_below(std::move(*block.below)));
  if (block.clip) styles.push(set_clip(*block.clip));
  if (block.sticky) styles.push(set_sticky(*block.sticky));
  if (block.body) styles.push(set_body(std::move(*block.body)));
  return styles;
}

}  // namespace runel
