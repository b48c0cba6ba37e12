/*
 * Converts script values to and from list items and list markers, and picks the marker for a
 * nesting depth. A marker holds either a function or a list of contents, and resolving, comparing,
 * hashing, printing and converting it back all branch on which of the two it is. Depth is a style
 * property whose nested settings add up when read; resolve takes a depth and uses it as an index
 * into the contents or as the function's argument.
 */
#include "runel/library/model/list.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/list.gen.h"
#include "runel/library/text/text_elem.h"

namespace runel {

bool operator==(const ListItem& a, const ListItem& b) { return a.body == b.body; }

CastInfo Reflect<ListItem>::input() { return Reflect<Content>::input(); }

bool Reflect<ListItem>::castable(const Value& v) { return Reflect<Content>::castable(v); }

HintedResult<ListItem> FromValue<ListItem>::from_value(Value v) {
  // This test comes before v is moved, because the error is built from v itself.
  if (!Reflect<Content>::castable(v)) return Err(Reflect<ListItem>::input().error(v));
  Content content = RUNEL_TRY(FromValue<Content>::from_value(std::move(v)));
  // An item given as an item keeps its body instead of nesting inside a new one.
  if (content.is<ListItem>()) return ListItem{unpack<ListItem>(content).body};
  return ListItem{std::move(content)};
}

Value IntoValue<ListItem>::into_value(ListItem v) { return Value(pack(std::move(v))); }

HintedResult<Packed<ListItem>> FromValue<Packed<ListItem>>::from_value(Value v) {
  if (v.kind() == ValueKind::Content) {
    // A value that already is a packed item is returned as that same element, not rebuilt from its
    // body.
    if (std::optional<Packed<ListItem>> item = Packed<ListItem>::from(v.as<Content>())) return std::move(*item);
  }
  ListItem item = RUNEL_TRY(FromValue<ListItem>::from_value(std::move(v)));
  // pack has just built a ListItem, so the cast finds one and the optional is dereferenced without
  // a test.
  return std::move(*Packed<ListItem>::from(pack(std::move(item))));
}

ListMarker ListMarker::default_() {
  // Allocated on the first call and never deleted, so no destructor runs for the contents at exit.
  static const ListMarker* const markers = new ListMarker(std::vector<Content>{
      TextElem::packed(SharedString("\u2022")), TextElem::packed(SharedString("\u2023")),
      TextElem::packed(SharedString("\u2013"))});
  return *markers;
}

SourceResult<Content> ListMarker::resolve(Engine& engine, StyleChain styles, uint64_t depth) const {
  // Levels repeat in a cycle: with the three default markers, depth 4 gives 4 % 3 = 1, the second
  // one. The modulo needs a non-empty list, which is why from_value refuses an empty array.
  if (const std::vector<Content>* contents = levels()) return (*contents)[depth % contents->size()];
  const Func& f = *func();
  Args args(f.span());
  // Script integers are signed, so a depth beyond INT64_MAX is clamped instead of turning
  // negative.
  args.insert(0, f.span(), Value(static_cast<int64_t>(std::min<uint64_t>(depth, INT64_MAX))));
  Context context(std::nullopt, styles);
  return display(RUNEL_TRY(f.call_impl(engine, context, std::move(args))));
}

Style ListElem::set_depth(Depth depth) { return Property::make(vtable(), kDepthInternal, depth); }

uint64_t ListElem::get_depth(StyleChain styles) {
  // Every setting in the style chain is an increment, not an absolute depth: two nested settings
  // of 1 contribute 2.
  return styles
      .get_folded<Depth>(vtable(), kDepthInternal, Depth{},
                         [](Depth inner, Depth outer) { return Depth{inner.value + outer.value}; })
      .value;
}

bool operator==(const ListMarker& a, const ListMarker& b) {
  const Func* fa = a.func();
  const Func* fb = b.func();
  // A function never equals a list of contents: if just one side has a function, the result is
  // false.
  if (fa || fb) return fa && fb && *fa == *fb;
  return a.m_levels == b.m_levels;
}

void ListMarker::hash(StableHasher& h) const {
  h.write_usize(func() ? 1 : 0);
  if (const std::vector<Content>* contents = levels()) {
    h.write_length_prefix(contents->size());
    for (const Content& content : *contents) content.hash(h);
    return;
  }
  func()->hash(h);
  // resolve builds the call's arguments with this span, so the hash covers it along with the
  // function.
  h.write_u64(func()->span().raw());
}

std::string ListMarker::debug() const {
  if (const Func* f = func()) return "Func(" + f->repr().str() + ")";
  std::string out = "Content([";
  for (size_t i = 0; i < levels()->size(); i++) out += (i > 0 ? ", " : "") + (*levels())[i].debug();
  return out + "])";
}

CastInfo Reflect<ListMarker>::input() {
  return CastInfo::type(types::content) + CastInfo::type(types::array) + CastInfo::type(types::function);
}

bool Reflect<ListMarker>::castable(const Value& v) {
  return Reflect<Content>::castable(v) || v.kind() == ValueKind::Array || v.kind() == ValueKind::Func ||
         v.kind() == ValueKind::Type;
}

HintedResult<ListMarker> FromValue<ListMarker>::from_value(Value v) {
  // Content is tried first, so a value that casts to content becomes one fixed marker and the
  // later branches never see it.
  if (Reflect<Content>::castable(v)) {
    Content content = RUNEL_TRY(FromValue<Content>::from_value(std::move(v)));
    return ListMarker(std::vector<Content>{std::move(content)});
  }
  if (v.kind() == ValueKind::Func || v.kind() == ValueKind::Type) {
    Func func = RUNEL_TRY(FromValue<Func>::from_value(std::move(v)));
    return ListMarker(std::move(func));
  }
  if (v.kind() != ValueKind::Array) return Err(Reflect<ListMarker>::input().error(v));
  const Array& array = v.as<Array>();
  if (array.size() == 0) return Err(HintedString::new_("array must contain at least one marker"));
  std::vector<Content> contents;
  contents.reserve(array.size());
  for (const Value* item = array.begin(); item != array.begin() + array.size(); item++) contents.push_back(display(*item));
  return ListMarker(std::move(contents));
}

Value IntoValue<ListMarker>::into_value(ListMarker v) {
  if (const Func* func = v.func()) return Value(*func);
  const std::vector<Content>& contents = *v.levels();
  // A single marker goes back as bare content, so an array of one does not return as an array.
  if (contents.size() == 1) return Value(contents[0]);
  Array array;
  for (const Content& content : contents) array.push(Value(content));
  return Value(std::move(array));
}

}  // namespace runel
