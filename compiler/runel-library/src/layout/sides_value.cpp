#include "runel/library/layout/sides_value.h"

#include <array>
#include <string_view>

#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/dict_settings.h"
#include "runel/library/layout/length.h"
#include "runel/library/layout/rel.h"
#include "runel/library/visualize/stroke.h"

namespace runel {

namespace {

// In the order the valid-keys message lists them.
constexpr std::string_view kSideKeys[] = {"left", "top", "right", "bottom", "x", "y", "rest"};
constexpr std::string_view kCornerKeys[] = {"top-left", "top-right", "bottom-right", "bottom-left", "left",
                                            "top",      "right",     "bottom",       "rest"};

template <size_t N>
bool has_any_key(const Dict& dict, const std::string_view (&keys)[N]) {
  for (std::string_view key : keys) {
    if (dict.contains(key)) return true;
  }
  return false;
}

// A dictionary without any of the valid keys names all of its keys and no valid ones: it was most
// likely meant as something else entirely.
HintedString unexpected_keys(const Dict& dict) {
  auto result = dict.finish({});
  return HintedString(result.release_error());
}

template <class T>
void insert_set(Dict& dict, std::string_view key, const std::optional<T>& entry) {
  if (entry) dict.insert(Str(key), into_value<T>(*entry));
}

}  // namespace

template <class T>
HintedResult<Sides<std::optional<T>>> FromValue<Sides<std::optional<T>>>::from_value(Value v) {
  using Out = Sides<std::optional<T>>;
  if (v.kind() == ValueKind::Dict) {
    Dict dict = v.as<Dict>();
    if (dict.empty()) return Out();
    if (has_any_key(dict, kSideKeys)) {
      std::optional<T> rest = RUNEL_TRY(take_optional<T>(dict, "rest"));
      std::optional<T> x = or_else(RUNEL_TRY(take_optional<T>(dict, "x")), rest);
      std::optional<T> y = or_else(RUNEL_TRY(take_optional<T>(dict, "y")), rest);
      std::optional<T> left = or_else(RUNEL_TRY(take_optional<T>(dict, "left")), x);
      std::optional<T> top = or_else(RUNEL_TRY(take_optional<T>(dict, "top")), y);
      std::optional<T> right = or_else(RUNEL_TRY(take_optional<T>(dict, "right")), x);
      std::optional<T> bottom = or_else(RUNEL_TRY(take_optional<T>(dict, "bottom")), y);
      RUNEL_TRY(dict.finish(kSideKeys));
      return Out(std::move(left), std::move(top), std::move(right), std::move(bottom));
    }
  }
  if (Reflect<T>::castable(v)) {
    T entry = RUNEL_TRY(runel::from_value<T>(std::move(v)));
    return Out::splat(std::optional<T>(std::move(entry)));
  }
  if (v.kind() == ValueKind::Dict) return Err(unexpected_keys(v.as<Dict>()));
  return Err(Reflect<Out>::input().error(v));
}

template <class T>
Value IntoValue<Sides<std::optional<T>>>::into_value(Sides<std::optional<T>> sides) {
  if (sides.is_uniform() && sides.left) return runel::into_value<T>(std::move(*sides.left));
  Dict dict;
  insert_set(dict, "left", sides.left);
  insert_set(dict, "top", sides.top);
  insert_set(dict, "right", sides.right);
  insert_set(dict, "bottom", sides.bottom);
  return Value(std::move(dict));
}

template <class T>
HintedResult<Corners<std::optional<T>>> FromValue<Corners<std::optional<T>>>::from_value(Value v) {
  using Out = Corners<std::optional<T>>;
  if (v.kind() == ValueKind::Dict) {
    Dict dict = v.as<Dict>();
    if (dict.empty()) return Out();
    if (!has_any_key(dict, kCornerKeys)) return Err(unexpected_keys(dict));
    std::optional<T> rest = RUNEL_TRY(take_optional<T>(dict, "rest"));
    std::optional<T> left = or_else(RUNEL_TRY(take_optional<T>(dict, "left")), rest);
    std::optional<T> top = or_else(RUNEL_TRY(take_optional<T>(dict, "top")), rest);
    std::optional<T> right = or_else(RUNEL_TRY(take_optional<T>(dict, "right")), rest);
    std::optional<T> bottom = or_else(RUNEL_TRY(take_optional<T>(dict, "bottom")), rest);
    // A corner's own key wins, then the horizontal side it touches, then the vertical one.
    std::optional<T> top_left = or_else(or_else(RUNEL_TRY(take_optional<T>(dict, "top-left")), top), left);
    std::optional<T> top_right = or_else(or_else(RUNEL_TRY(take_optional<T>(dict, "top-right")), top), right);
    std::optional<T> bottom_right =
        or_else(or_else(RUNEL_TRY(take_optional<T>(dict, "bottom-right")), bottom), right);
    std::optional<T> bottom_left = or_else(or_else(RUNEL_TRY(take_optional<T>(dict, "bottom-left")), bottom), left);
    RUNEL_TRY(dict.finish(kCornerKeys));
    return Out(std::move(top_left), std::move(top_right), std::move(bottom_right), std::move(bottom_left));
  }
  if (Reflect<T>::castable(v)) {
    T entry = RUNEL_TRY(runel::from_value<T>(std::move(v)));
    return Out::splat(std::optional<T>(std::move(entry)));
  }
  return Err(Reflect<Out>::input().error(v));
}

template <class T>
Value IntoValue<Corners<std::optional<T>>>::into_value(Corners<std::optional<T>> corners) {
  if (corners.is_uniform() && corners.top_left) return runel::into_value<T>(std::move(*corners.top_left));
  Dict dict;
  insert_set(dict, "top-left", corners.top_left);
  insert_set(dict, "top-right", corners.top_right);
  insert_set(dict, "bottom-right", corners.bottom_right);
  insert_set(dict, "bottom-left", corners.bottom_left);
  return Value(std::move(dict));
}

template struct FromValue<Sides<std::optional<Rel<Length>>>>;
template struct IntoValue<Sides<std::optional<Rel<Length>>>>;
template struct FromValue<Sides<std::optional<std::optional<Stroke>>>>;
template struct IntoValue<Sides<std::optional<std::optional<Stroke>>>>;
template struct FromValue<Corners<std::optional<Rel<Length>>>>;
template struct IntoValue<Corners<std::optional<Rel<Length>>>>;

}  // namespace runel
