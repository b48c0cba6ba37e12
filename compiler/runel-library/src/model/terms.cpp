/*
 * Reads term lists from arguments and values, and keeps the within flag in the style chain. An
 * item may come as content holding a TermItem or as an array of term and description. The
 * conversion to TermItem does the checks; the one to a packed item adds a shortcut for content
 * that already is an item, and construct asks for its children in that packed form.
 */
#include "runel/library/model/terms.h"

#include <utility>

#include "model/list_deprecation.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/native.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/terms.gen.h"

namespace runel {

bool operator==(const TermItem& a, const TermItem& b) { return a.term == b.term && a.description == b.description; }

CastInfo Reflect<TermItem>::input() { return Reflect<Array>::input() + Reflect<Content>::input(); }

// Looks only at the kind of value: content that is no term item and arrays of the wrong length
// pass here and are refused in from_value.
bool Reflect<TermItem>::castable(const Value& v) { return v.kind() == ValueKind::Array || Reflect<Content>::castable(v); }

HintedResult<TermItem> FromValue<TermItem>::from_value(Value v) {
  if (Reflect<Content>::castable(v)) {
    Content content = RUNEL_TRY(FromValue<Content>::from_value(std::move(v)));
    if (!content.is<TermItem>()) return Err(HintedString::new_("expected term item or array"));
    return unpack<TermItem>(content);
  }
  if (v.kind() != ValueKind::Array) return Err(Reflect<TermItem>::input().error(v));
  const Array& array = v.as<Array>();
  // The pair is read by position, term first; an array of one or three entries is refused before
  // either is converted.
  if (array.size() != 2) return Err(HintedString::new_("array must contain exactly two entries"));
  Content term = RUNEL_TRY(FromValue<Content>::from_value(array.begin()[0]));
  Content description = RUNEL_TRY(FromValue<Content>::from_value(array.begin()[1]));
  return TermItem{std::move(term), std::move(description)};
}

Value IntoValue<TermItem>::into_value(TermItem v) { return Value(pack(std::move(v))); }

HintedResult<Packed<TermItem>> FromValue<Packed<TermItem>>::from_value(Value v) {
  if (v.kind() == ValueKind::Content) {
    // An existing item is taken over as packed content; the path below copies its fields out and
    // packs them into new content.
    if (std::optional<Packed<TermItem>> item = Packed<TermItem>::from(v.as<Content>())) return std::move(*item);
  }
  TermItem item = RUNEL_TRY(FromValue<TermItem>::from_value(std::move(v)));
  // Dereferenced without a test, because content just packed from a TermItem matches that type.
  return std::move(*Packed<TermItem>::from(pack(std::move(item))));
}

Style TermsElem::set_within(bool within) { return Property::make(vtable(), kWithinInternal, within); }

bool TermsElem::get_within(StyleChain styles) {
  // A chain without the property reads as false.
  return styles.find_copy<bool>(vtable(), kWithinInternal).value_or(false);
}

SourceResult<Content> TermsElem::construct(Engine& engine, Args& args) {
  TermsElem elem;
  elem.tight = RUNEL_TRY(args.take_named<bool>("tight"));
  elem.separator = RUNEL_TRY(args.take_named<Content>("separator"));
  elem.indent = RUNEL_TRY(args.take_named<Length>("indent"));
  elem.hanging_indent = RUNEL_TRY(args.take_named<Length>("hanging-indent"));
  elem.spacing = RUNEL_TRY(args.take_named<Smart<Length>>("spacing"));
  // Has to look at the children before take_all removes them from args.
  warn_array_children(engine, args, "terms.item", "use `terms.item(term, description)` instead");
  elem.children = RUNEL_TRY(args.take_all<Packed<TermItem>>());
  return pack(std::move(elem));
}

}  // namespace runel
