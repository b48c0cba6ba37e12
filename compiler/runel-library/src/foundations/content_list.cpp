/*
 * Casts between an array value and a vector of contents, item by item and in order.
 */
#include "runel/library/foundations/content_list.h"

#include <utility>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/value.h"

namespace runel {

CastInfo Reflect<std::vector<Content>>::input() { return Reflect<Array>::input(); }

// Looks at the outer kind alone: an array whose items do not cast passes here and fails in
// `from_value`.
bool Reflect<std::vector<Content>>::castable(const Value& v) { return v.kind() == ValueKind::Array; }

HintedResult<std::vector<Content>> FromValue<std::vector<Content>>::from_value(Value v) {
  Array array = RUNEL_TRY(FromValue<Array>::from_value(std::move(v)));
  std::vector<Content> out;
  out.reserve(array.size());
  // The first item that does not cast ends the conversion with its error.
  for (const Value& item : array) out.push_back(RUNEL_TRY(FromValue<Content>::from_value(item)));
  return out;
}

Value IntoValue<std::vector<Content>>::into_value(std::vector<Content> list) {
  Array array;
  array.reserve(list.size());
  for (Content& item : list) array.push(Value(std::move(item)));
  return Value(std::move(array));
}

}  // namespace runel
