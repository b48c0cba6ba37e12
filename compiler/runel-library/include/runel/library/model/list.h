// How a bullet list's items and marker are given, and the nesting depth that picks the marker.
//
// The generated record of the item (runel/library/gen/model/list.gen.h) includes this header, so
// the item is only declared here. A marker owns its contents or function; copies share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/value.h"

namespace runel {

struct Engine;
class StyleChain;
struct ListItem;

// A number of nested lists; values set at several levels of the chain add up.
struct Depth {
  uint64_t value = 0;

  void hash(StableHasher& h) const { h.write_u64(value); }
  std::string debug() const { return "Depth(" + std::to_string(value) + ")"; }
  friend bool operator==(const Depth&, const Depth&) = default;
};

bool operator==(const ListItem& a, const ListItem& b);

// Content: an item stays itself (its body shared), other content becomes the body of a new item;
// none, strings and symbols become content first. Anything else fails naming content.
template <>
struct Reflect<ListItem> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ListItem> {
  static HintedResult<ListItem> from_value(Value v);
};
// The item as content.
template <>
struct IntoValue<ListItem> {
  static Value into_value(ListItem v);
};

// A list's child: content that is an item already stays that content, with its location and
// label; anything else is cast as above and packed into a new item.
template <>
struct Reflect<Packed<ListItem>> {
  static CastInfo input() { return Reflect<ListItem>::input(); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v) { return Reflect<ListItem>::castable(v); }
};
template <>
struct FromValue<Packed<ListItem>> {
  static HintedResult<Packed<ListItem>> from_value(Value v);
};
template <>
struct IntoValue<Packed<ListItem>> {
  static Value into_value(Packed<ListItem> v) { return Value(std::move(v).into_content()); }
};

// One content per nesting level, used in turn, or a function of the nesting depth.
class ListMarker {
 public:
  explicit ListMarker(std::vector<Content> levels) : m_levels(std::move(levels)) {}
  explicit ListMarker(Func func) : m_func(std::move(func)) {}

  // "•", "‣" and "–", built once and shared.
  static ListMarker default_();

  // The marker of lists nested `depth` deep: the level at `depth` modulo their count, or the
  // function called with the depth (its result displayed) and its error passed on.
  SourceResult<Content> resolve(Engine& engine, StyleChain styles, uint64_t depth) const;

  // The levels; null for a function.
  const std::vector<Content>* levels() const { return func() ? nullptr : &m_levels; }
  const Func* func() const { return m_func.kind() == ValueKind::Func ? &m_func.as<Func>() : nullptr; }

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const ListMarker& a, const ListMarker& b);

 private:
  // A plain pair rather than a variant: GCC 12 misreads the variant's storage when a marker is
  // moved into a style and warns of uninitialised reads.
  std::vector<Content> m_levels;
  Value m_func;  // the function, or none for levels
};

// Content (none, strings and symbols too) gives one level; a function or a type gives the
// function; an array gives one level per item, each displayed as content ("array must contain at
// least one marker" when empty). Anything else fails naming content, array and function.
template <>
struct Reflect<ListMarker> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ListMarker> {
  static HintedResult<ListMarker> from_value(Value v);
};
// A function, the one content of a single level, or an array of the levels.
template <>
struct IntoValue<ListMarker> {
  static Value into_value(ListMarker v);
};

}  // namespace runel
