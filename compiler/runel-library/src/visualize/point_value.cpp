/*
 * Converts between a two-item array and a point with relative coordinates. Reading and writing use
 * the same order, x first.
 */
#include "runel/library/visualize/point_value.h"

#include <utility>

#include "runel/library/foundations/array.h"

namespace runel {

HintedResult<Axes<Rel<Length>>> FromValue<Axes<Rel<Length>>>::from_value(Value v) {
  if (v.kind() != ValueKind::Array) return Err(Reflect<Axes<Rel<Length>>>::input().error(v));
  const Array& array = v.as<Array>();
  // An array of one or three items fails here with a hint on what the two items mean. The check
  // also keeps the indexing below within bounds.
  if (array.size() != 2) {
    return Err(HintedString::new_(SharedString("array must contain exactly two items"))
                   .and_hint_str("the first item determines the value for the X axis and the second item the value "
                                 "for the Y axis"));
  }
  Rel<Length> x = RUNEL_TRY(runel::from_value<Rel<Length>>(array.as_slice()[0]));
  Rel<Length> y = RUNEL_TRY(runel::from_value<Rel<Length>>(array.as_slice()[1]));
  return Axes<Rel<Length>>(x, y);
}

Value IntoValue<Axes<Rel<Length>>>::into_value(Axes<Rel<Length>> point) {
  Array array;
  array.push(runel::into_value<Rel<Length>>(point.x));
  array.push(runel::into_value<Rel<Length>>(point.y));
  return Value(std::move(array));
}

}  // namespace runel
