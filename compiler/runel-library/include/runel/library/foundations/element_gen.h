// What the generated element code builds on: the descriptor records, typed views, style lookups,
// argument readers and casts, and the few helpers that the fixed slot patterns share.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/capability.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"

namespace runel {

// The table of every capability without functions.
extern const char kCapabilityMarker;

// The parameters of an element function: every field but the synthesized ones, in field order.
std::vector<NativeParamInfo> element_params(const ContentVtable& element);

// Binds an element function under the element's name, for the scopes of elements with parts.
void define_element(Scope& scope, const ContentVtable& element);

// A variadic field as the language's array.
template <class T>
Value values_of(const std::vector<T>& items) {
  Array array;
  array.reserve(items.size());
  for (const T& item : items) array.push(into_value<T>(item));
  return Value(std::move(array));
}

}  // namespace runel
