/*
 * Converts margins and bleeds between script values and four optional sides. A dictionary is
 * resolved from its wide keys down to single sides, and any other accepted value is spread over
 * all four. The two-sided flag records whether the horizontal sides mean inside and outside or
 * left and right, and the way back to a value reads it to choose the key names.
 */
#include "runel/library/layout/margin.h"

#include <string_view>
#include <utility>

#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dict_settings.h"
#include "runel/library/layout/sides_value.h"

namespace runel {

namespace {

// The order in which an unexpected key's message lists the valid ones.
constexpr std::string_view kExpectedKeys[] = {"left", "top", "right", "bottom", "outside", "inside", "x", "y", "rest"};

template <class T>
HintedResult<BasicMargin<T>> from_dict(Dict dict) {
  // Keys are read from the widest to the narrowest, each narrower one overriding the wider.
  std::optional<T> rest = RUNEL_TRY(take_optional<T>(dict, "rest"));
  std::optional<T> x = RUNEL_TRY(take_optional<T>(dict, "x"));
  std::optional<T> y = RUNEL_TRY(take_optional<T>(dict, "y"));
  std::optional<T> top = RUNEL_TRY(take_optional<T>(dict, "top"));
  std::optional<T> bottom = RUNEL_TRY(take_optional<T>(dict, "bottom"));
  std::optional<T> outside = RUNEL_TRY(take_optional<T>(dict, "outside"));
  std::optional<T> inside = RUNEL_TRY(take_optional<T>(dict, "inside"));
  std::optional<T> left = RUNEL_TRY(take_optional<T>(dict, "left"));
  std::optional<T> right = RUNEL_TRY(take_optional<T>(dict, "right"));

  // With `rest: 1, x: 2, left: 3`, x stays 2 and y becomes 1, so top and bottom get 1, left gets 3
  // and right gets 2.
  x = or_else(std::move(x), rest);
  y = or_else(std::move(y), rest);
  top = or_else(std::move(top), y);
  bottom = or_else(std::move(bottom), y);

  // Tested on the keys as given, before `x` reaches the horizontal sides below. A dictionary with
  // only `x`, `y` or `rest` therefore leaves the flag empty.
  bool inner_outer = inside || outside;
  bool left_right = left || right;
  if (inner_outer && left_right) {
    return Err(HintedString(SharedString("`inside` and `outside` are mutually exclusive with `left` and `right`")));
  }
  std::optional<bool> two_sided;
  if (inner_outer) two_sided = true;
  else if (left_right) two_sided = false;

  // Has to follow every take above, as whatever is still in the dictionary counts as unexpected.
  RUNEL_TRY(dict.finish(kExpectedKeys));

  BasicMargin<T> margin;
  // The left slot also stores the inside margin and the right slot the outside one. After the
  // check above only one of the two pairs can be set, so their order here does not matter.
  margin.sides.left = or_else(or_else(std::move(inside), left), x);
  margin.sides.top = std::move(top);
  margin.sides.right = or_else(or_else(std::move(outside), right), x);
  margin.sides.bottom = std::move(bottom);
  margin.two_sided = two_sided;
  return margin;
}

}  // namespace

template <class T>
BasicMargin<T> fold(BasicMargin<T> inner, BasicMargin<T> outer) {
  return BasicMargin<T>{fold_sides(std::move(inner.sides), std::move(outer.sides)), inner.two_sided};
}

template <class T>
CastInfo Reflect<BasicMargin<T>>::input() {
  // A repeated `auto` of the margin's sides is dropped by the union.
  return Reflect<T>::input() + CastInfo::type(types::dictionary) + Reflect<T>::input();
}

template <class T>
bool Reflect<BasicMargin<T>>::castable(const Value& v) {
  return v.kind() == ValueKind::Dict || Reflect<T>::castable(v);
}

template <class T>
HintedResult<BasicMargin<T>> FromValue<BasicMargin<T>>::from_value(Value v) {
  if (v.kind() == ValueKind::Dict) return from_dict<T>(std::move(v).take<Dict>());
  if (Reflect<T>::castable(v)) {
    T side = RUNEL_TRY(runel::from_value<T>(std::move(v)));
    return BasicMargin<T>::splat(std::move(side));
  }
  return Err(Reflect<BasicMargin<T>>::input().error(v));
}

template <class T>
Value IntoValue<BasicMargin<T>>::into_value(BasicMargin<T> v) {
  Sides<std::optional<T>>& sides = v.sides;
  bool two_sided = v.two_sided == std::optional<bool>(true);
  // The short form is kept from two-sided margins because a plain value would lose the flag. If
  // all sides are unset there is no value to return, and the result is an empty dictionary.
  if (!two_sided && sides.is_uniform() && sides.left) return runel::into_value(std::move(*sides.left));

  Dict dict;
  auto put = [&](std::string_view key, std::optional<T>& side) {
    if (side) dict.insert(Str(key), runel::into_value(std::move(*side)));
  };
  put("top", sides.top);
  put("bottom", sides.bottom);
  put(two_sided ? "inside" : "left", sides.left);
  put(two_sided ? "outside" : "right", sides.right);
  return Value(std::move(dict));
}

// The template bodies are visible only in this source file, so each type used elsewhere needs its
// instantiation here to link.
template Margin fold(Margin inner, Margin outer);
template Bleed fold(Bleed inner, Bleed outer);
template struct Reflect<Margin>;
template struct Reflect<Bleed>;
template struct FromValue<Margin>;
template struct FromValue<Bleed>;
template struct IntoValue<Margin>;
template struct IntoValue<Bleed>;

}  // namespace runel
