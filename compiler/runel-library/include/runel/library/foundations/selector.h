// Selector: what a show rule, a query, a counter or a `locate` call addresses.
//
// A tagged union of ten variants, in this fixed order (hashing writes the index first): an element
// kind with an optional field filter, a location, a label, a regular expression (plain text becomes
// one), a capability, `or` and `and` lists, and `before`, `after` and `within` over shared
// sub-selectors. A selector never changes once built. Copies share what can be shared: the lists
// and the operands of the three positional variants cost one atomic increment each, the filter
// values are shallow value copies, so selectors may be copied and read from any thread.
//
// As a language value a selector is the dynamic variant (type `selector`). LocatableSelector and
// ShowableSelector are the same selector after the checks that introspection and show rules need;
// only their casts differ.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/capability.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/label.h"
#include "runel/library/foundations/location.h"
#include "runel/library/foundations/ty.h"
#include "runel/library/foundations/value.h"
#include "runel/library/text/regex.h"
#include "runel/syntax/span.h"
#include "runel/utils/arc.h"
#include "runel/utils/hash.h"

namespace runel {

class Context;
class StyleChain;
class LocatableSelector;
struct Engine;

// One field to compare: the field id (255 for the label) and the value it must have.
struct FieldFilter {
  uint8_t field;
  Value value;

  friend bool operator==(const FieldFilter& a, const FieldFilter& b) {
    return a.field == b.field && a.value == b.value;
  }
};

// The pairs of a field filter in the order they were written. The first pair lives inline, so the
// common one-field filter allocates nothing; from the second on, all pairs move to the heap.
class FieldFilters {
 public:
  using const_iterator = const FieldFilter*;
  using iterator = const_iterator;

  FieldFilters() = default;
  FieldFilters(std::vector<FieldFilter> pairs);  // NOLINT: a list of pairs is a filter

  void push(FieldFilter pair);

  std::span<const FieldFilter> pairs() const;
  size_t size() const { return pairs().size(); }
  bool empty() const { return pairs().empty(); }
  const FieldFilter* begin() const { return pairs().data(); }
  const FieldFilter* end() const { return pairs().data() + pairs().size(); }

  friend bool operator==(const FieldFilters& a, const FieldFilters& b);
  friend bool operator==(const FieldFilters& a, const std::vector<FieldFilter>& b);

 private:
  std::optional<FieldFilter> m_one;
  std::vector<FieldFilter> m_many;
};

class Selector {
 public:
  enum class Kind : uint8_t { Elem, Location, Label, Regex, Can, Or, And, Before, After, Within };

  struct Elem {
    Element element;
    // None and an empty filter match the same elements but are different selectors.
    std::optional<FieldFilters> fields;
    friend bool operator==(const Elem&, const Elem&) = default;
  };
  struct Can {
    u128 capability;  // the capability's type identity, as the descriptors' capability slot takes it
    friend bool operator==(const Can&, const Can&) = default;
  };
  // The list is shared between copies; a shared vector cannot hold the type it is part of.
  struct Or {
    Arc<std::vector<Selector>> selectors;
    friend bool operator==(const Or& a, const Or& b);
  };
  struct And {
    Arc<std::vector<Selector>> selectors;
    friend bool operator==(const And& a, const And& b);
  };
  struct Before {
    Arc<Selector> selector;
    Arc<Selector> end;
    bool inclusive;
    friend bool operator==(const Before& a, const Before& b);
  };
  struct After {
    Arc<Selector> selector;
    Arc<Selector> start;
    bool inclusive;
    friend bool operator==(const After& a, const After& b);
  };
  struct Within {
    Arc<Selector> selector;
    Arc<Selector> ancestor;
    friend bool operator==(const Within& a, const Within& b);
  };

  // Instances of the element, narrowed to those whose fields have the filter's values when given.
  static Selector elem(Element element, std::optional<FieldFilters> fields = std::nullopt);
  static Selector location(Location location);
  static Selector label(Label label);
  static Selector can(Capability capability);
  static Selector can_type_id(u128 capability);
  // The text matched literally, as a regex of the escaped text; empty text fails with "text
  // selector is empty", a text too long for the regex engine with the engine's message.
  static MessageResult<Selector> text(std::string_view text);
  // Fails with "regex selector is empty" or "regex matches empty text".
  static MessageResult<Selector> regex(Regex regex);
  // Any or all of the selectors, tried in this order.
  static Selector any_of(std::vector<Selector> selectors);
  static Selector all_of(std::vector<Selector> selectors);

  // The methods of the language: the others in order, then this one last.
  Selector or_(std::vector<Selector> others) const;
  Selector and_(std::vector<Selector> others) const;
  Selector before(LocatableSelector end, bool inclusive) const;
  Selector after(LocatableSelector start, bool inclusive) const;
  Selector within(LocatableSelector ancestor) const;

  Kind kind() const { return static_cast<Kind>(m_repr.index()); }
  template <class T>
  const T* as() const {
    return std::get_if<T>(&m_repr);
  }
  // The element and the filter of an `Elem` selector; none for the other variants.
  std::optional<Element> element() const;
  const std::optional<FieldFilters>& filter() const;

  // Whether this one content matches, reading unset settable fields of a filter from `styles`
  // (their defaults when no style sets them). Without a chain such a field never matches. Regex,
  // before, after and within selectors never match here: only a document query decides them.
  bool matches(const Content& target) const;
  bool matches(const Content& target, StyleChain styles) const;

  // The language form: `heading`, `heading.where(level: 1)`, `selector.or(heading, <intro>)`, ...
  SharedString repr() const;
  // The same text: it already names every part.
  std::string debug() const { return repr().str(); }
  // The variant's index, then its fields in declaration order.
  template <class H>
  void hash(H& h) const;
  static Type native_type() { return Type(types::selector); }

  // Variant by variant and part by part; lists item by item in order.
  friend bool operator==(const Selector& a, const Selector& b);

 private:
  using Repr = std::variant<Elem, Location, Label, Regex, Can, Or, And, Before, After, Within>;

  explicit Selector(Repr repr) : m_repr(std::move(repr)) {}
  bool matches_impl(const Content& target, const StyleChain* styles) const;
  bool matches_lists(const Content& target, const StyleChain* styles) const;

  Repr m_repr;
};

// A selector every part of which names elements that receive locations.
class LocatableSelector {
 public:
  // The check of the cast: element kinds without the locatable capability (or with the one that
  // excludes them from queries) fail with "<name> is not locatable", text with "text is not
  // locatable", capabilities with "capability is not locatable".
  static MessageResult<LocatableSelector> from_selector(Selector selector);

  const Selector& selector() const& { return m_selector; }
  Selector into_selector() && { return std::move(m_selector); }

  // As the selector it wraps, so that an element field can hold one.
  std::string debug() const { return m_selector.debug(); }
  template <class H>
  void hash(H& h) const {
    m_selector.hash(h);
  }

  // The one location this selector designates: a location selector's own at once, anything else
  // through the engine's introspector, which needs a known context ("can only be used when
  // context is known" with two hints otherwise). Errors lie at `span`.
  SourceResult<Location> resolve_unique(Engine& engine, const Context& context, Span span) const;

  friend bool operator==(const LocatableSelector&, const LocatableSelector&) = default;

 private:
  explicit LocatableSelector(Selector selector) : m_selector(std::move(selector)) {}
  Selector m_selector;
};

// A selector that a show rule can target.
class ShowableSelector {
 public:
  // Regexes only at the top, never inside `or` or `and`; locations, capabilities, `before` and
  // `after` fail with "this selector cannot be used with show", `within` with a message and hint
  // of its own.
  static HintedResult<ShowableSelector> from_selector(Selector selector);

  const Selector& selector() const& { return m_selector; }
  Selector into_selector() && { return std::move(m_selector); }

  friend bool operator==(const ShowableSelector&, const ShowableSelector&) = default;

 private:
  explicit ShowableSelector(Selector selector) : m_selector(std::move(selector)) {}
  Selector m_selector;
};

// The first content of the tree, depth first from the root, that the selector matches without
// styles: the root itself, else the content in its fields in field order (arrays item by item).
std::optional<Content> query_first_naive(const Content& content, const Selector& selector);

// A selector, a string or symbol (text), an element function or type, a label, a regex or a
// location; anything else fails with "expected string, function, label, regex, location, or
// selector, found ...", other functions with "only element functions can be used as selectors".
template <>
struct Reflect<Selector> {
  static CastInfo input();
  static CastInfo output() { return CastInfo::type(types::selector); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Selector> {
  static HintedResult<Selector> from_value(Value v);
};
template <>
struct IntoValue<Selector> {
  static Value into_value(Selector v) { return Value(DynValue::make(std::move(v))); }
};

// What Selector takes, then the locatable check; other values fail listing label, function,
// location and selector only.
template <>
struct Reflect<LocatableSelector> {
  static CastInfo input();
  static CastInfo output() { return CastInfo::type(types::selector); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<LocatableSelector> {
  static HintedResult<LocatableSelector> from_value(Value v);
};
template <>
struct IntoValue<LocatableSelector> {
  static Value into_value(LocatableSelector v) { return IntoValue<Selector>::into_value(std::move(v).into_selector()); }
};

// What Selector takes, then the show check; other values fail listing symbol, string, label,
// function, regex and selector (a location is taken without being listed).
template <>
struct Reflect<ShowableSelector> {
  static CastInfo input();
  static CastInfo output() { return CastInfo::type(types::selector); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<ShowableSelector> {
  static HintedResult<ShowableSelector> from_value(Value v);
};
template <>
struct IntoValue<ShowableSelector> {
  static Value into_value(ShowableSelector v) { return IntoValue<Selector>::into_value(std::move(v).into_selector()); }
};

}  // namespace runel
