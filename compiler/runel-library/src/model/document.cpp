#include "runel/library/model/document.h"

#include <utility>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/block.h"
#include "runel/library/foundations/content.h"

namespace runel {

std::string StrList::debug() const { return debug_of(m_items); }

HintedResult<StrList> FromValue<StrList>::from_value(Value v) {
  if (Reflect<Str>::castable(v)) return StrList({RUNEL_TRY(FromValue<Str>::from_value(std::move(v)))});
  if (v.kind() != ValueKind::Array) return Err(Reflect<StrList>::input().error(v));
  std::vector<Str> items;
  for (const Value& item : v.as<Array>()) items.push_back(RUNEL_TRY(FromValue<Str>::from_value(item)));
  return StrList(std::move(items));
}

Value IntoValue<StrList>::into_value(StrList v) {
  Array array;
  array.reserve(v.items().size());
  for (const Str& item : v.items()) array.push(Value(item));
  return Value(std::move(array));
}

namespace document {

SourceResult<Content> reject_outside_bundle(const Content& content, Engine&, StyleChain) {
  return Err(Diagnostics{
      CompilerDiagnostic::error_at_str(content.span(), "constructing a document is only supported in the bundle target")
          .and_hint_str("try enabling the bundle target")
          .and_hint_str("or use a `set document(..)` rule to configure metadata")});
}

}  // namespace document

}  // namespace runel
