// How the items of a term list are given: as term items, or as arrays of a term and its
// description.
//
// The generated record of the item (runel/library/gen/model/terms.gen.h) includes this header, so
// the item is only declared here.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/value.h"

namespace runel {

struct TermItem;

bool operator==(const TermItem& a, const TermItem& b);

// An array must hold exactly two entries ("array must contain exactly two entries"), the term and
// the description, each cast to content. Content must be a term item ("expected term item or
// array"); none, strings and symbols count as content. Anything else fails naming array and content.
template <>
struct Reflect<TermItem> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<TermItem> {
  static HintedResult<TermItem> from_value(Value v);
};
// The item as content.
template <>
struct IntoValue<TermItem> {
  static Value into_value(TermItem v);
};

// A list's child: an item keeps its location and label; an array is cast as above and packed into
// a new item.
template <>
struct Reflect<Packed<TermItem>> {
  static CastInfo input() { return Reflect<TermItem>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<TermItem>::castable(v); }
};
template <>
struct FromValue<Packed<TermItem>> {
  static HintedResult<Packed<TermItem>> from_value(Value v);
};
template <>
struct IntoValue<Packed<TermItem>> {
  static Value into_value(Packed<TermItem> v) { return Value(std::move(v).into_content()); }
};

}  // namespace runel
