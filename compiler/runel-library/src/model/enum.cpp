/*
 * Builds numbered lists from call arguments, converts their items to and from values, and keeps
 * the numbers of the enclosing lists. An item can arrive as a finished item, as other content or
 * as an array of number and body, and all three end up as a packed `EnumItem`. The enclosing
 * numbers travel in the style chain as an internal property holding an `EnumParents`, and
 * `get_parents` folds the nested settings into one list.
 */
#include "runel/library/model/enum.h"

#include <algorithm>
#include <utility>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/element_gen.h"
#include "runel/library/foundations/native.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/model/enum.gen.h"
#include "model/list_deprecation.h"

namespace runel {

bool operator==(const EnumItem& a, const EnumItem& b) { return a.number == b.number && a.body == b.body; }

CastInfo Reflect<EnumItem>::input() { return Reflect<Array>::input() + Reflect<Content>::input(); }

bool Reflect<EnumItem>::castable(const Value& v) { return v.kind() == ValueKind::Array || Reflect<Content>::castable(v); }

HintedResult<EnumItem> FromValue<EnumItem>::from_value(Value v) {
  if (Reflect<Content>::castable(v)) {
    Content content = RUNEL_TRY(FromValue<Content>::from_value(std::move(v)));
    // A finished item is unpacked, so it keeps its number instead of becoming the body of a new
    // item.
    if (content.is<EnumItem>()) return unpack<EnumItem>(content);
    // An empty optional means that no number was written. The array form below fills it even when
    // the number given is auto.
    return EnumItem{std::nullopt, std::move(content)};
  }
  if (v.kind() != ValueKind::Array) return Err(Reflect<EnumItem>::input().error(v));
  const Array& array = v.as<Array>();
  // Checked before the two entries are read by index. An array of 3 and some content gives an item
  // numbered 3 with that content as its body.
  if (array.size() != 2) return Err(HintedString::new_("array must contain exactly two entries"));
  Smart<uint64_t> number = RUNEL_TRY(FromValue<Smart<uint64_t>>::from_value(array.begin()[0]));
  Content body = RUNEL_TRY(FromValue<Content>::from_value(array.begin()[1]));
  return EnumItem{std::move(number), std::move(body)};
}

Value IntoValue<EnumItem>::into_value(EnumItem v) { return Value(pack(std::move(v))); }

HintedResult<Packed<EnumItem>> FromValue<Packed<EnumItem>>::from_value(Value v) {
  // An item that is already packed is returned as it is and keeps its span. The route below
  // unpacks the item and packs a new one, which would lose it.
  if (v.kind() == ValueKind::Content) {
    if (std::optional<Packed<EnumItem>> item = Packed<EnumItem>::from(v.as<Content>())) return std::move(*item);
  }
  EnumItem item = RUNEL_TRY(FromValue<EnumItem>::from_value(std::move(v)));
  // The optional is certain to hold a value, because the content was packed from an `EnumItem` in
  // the same expression.
  return std::move(*Packed<EnumItem>::from(pack(std::move(item))));
}

EnumParents::EnumParents(std::span<const uint64_t> numbers) {
  for (uint64_t number : numbers) push(number);
}

void EnumParents::push(uint64_t number) {
  // Once the vector is in use it holds the whole list, so this test has to come before the one on
  // the inline array, whose length no longer changes.
  if (!m_spill.empty()) {
    m_spill.push_back(number);
    return;
  }
  if (m_len < m_inline.size()) {
    m_inline[m_len++] = number;
    return;
  }
  // The inline array is full: its numbers are copied over first, so the vector has the complete
  // list in order and not just the overflow. With room for n numbers inline, push n + 1 leaves n +
  // 1 numbers in the vector.
  m_spill.assign(m_inline.begin(), m_inline.end());
  m_spill.push_back(number);
}

void EnumParents::hash(StableHasher& h) const {
  // Reads the same span as the comparison below, so equal lists hash alike whether their numbers
  // are stored inline or in the vector.
  std::span<const uint64_t> all = numbers();
  h.write_length_prefix(all.size());
  for (uint64_t number : all) h.write_u64(number);
}

std::string EnumParents::debug() const {
  std::string out = "[";
  std::span<const uint64_t> all = numbers();
  for (size_t i = 0; i < all.size(); i++) out += (i > 0 ? ", " : "") + std::to_string(all[i]);
  return out + "]";
}

bool operator==(const EnumParents& a, const EnumParents& b) {
  std::span<const uint64_t> x = a.numbers();
  std::span<const uint64_t> y = b.numbers();
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

Style EnumElem::set_parents(EnumParents parents) {
  return Property::make(vtable(), kParentsInternal, std::move(parents));
}

// The outer lists' numbers come first.
EnumParents EnumElem::get_parents(StyleChain styles) {
  return styles.get_folded<EnumParents>(vtable(), kParentsInternal, EnumParents(),
                                        [](EnumParents inner, EnumParents outer) {
                                          // The fold passes the inner value first, so its numbers
                                          // are appended to the outer ones: outer 1, 2 and inner 3
                                          // give 1, 2, 3.
                                          for (uint64_t number : inner.numbers()) outer.push(number);
                                          return outer;
                                        });
}

SourceResult<Content> EnumElem::construct(Engine& engine, Args& args) {
  EnumElem elem;
  elem.tight = RUNEL_TRY(args.take_named<bool>("tight"));
  elem.numbering = RUNEL_TRY(args.take_named<Numbering>("numbering"));
  elem.start = RUNEL_TRY(args.take_named<Smart<uint64_t>>("start"));
  elem.full = RUNEL_TRY(args.take_named<bool>("full"));
  elem.reversed = RUNEL_TRY(args.take_named<bool>("reversed"));
  elem.indent = RUNEL_TRY(args.take_named<Length>("indent"));
  elem.body_indent = RUNEL_TRY(args.take_named<Length>("body-indent"));
  elem.spacing = RUNEL_TRY(args.take_named<Smart<Length>>("spacing"));
  elem.number_align = RUNEL_TRY(args.take_named<Alignment>("number-align"));
  // Has to run while the children are still in `args`, because `take_all` on the next line removes
  // them.
  warn_array_children(engine, args, "enum.item", "use `enum.item(number)[body]` instead");
  elem.children = RUNEL_TRY(args.take_all<Packed<EnumItem>>());
  return pack(std::move(elem));
}

}  // namespace runel
