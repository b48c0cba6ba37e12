/*
 * Builds selectors from values, tests content against them, and gives them equality, hashing and a
 * text form. A selector is a variant whose lists and relations hold further selectors, nested
 * without limit, so the walks over a selector keep an explicit stack, while the text form recurses
 * only to a fixed depth. Casts first make a plain Selector; the locatable and showable wrappers
 * then check its whole tree before taking it. Matching looks at one element at a time, so
 * relations such as before or within are not decided here but by the introspector's queries.
 */
#include "runel/library/foundations/selector.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/compare.h"
#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/dict.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/location_value.h"
#include "runel/library/introspection/record.h"
#include "runel/library/text/regex_value.h"
#include "runel/utils/fatal.h"

namespace runel {

// --- Field filters

FieldFilters::FieldFilters(std::vector<FieldFilter> pairs) {
  // A lone filter lives in m_one and leaves m_many empty; any other number lives in m_many with
  // m_one unset. The two are never both filled, which pairs() depends on.
  if (pairs.size() == 1) {
    m_one = std::move(pairs[0]);
    return;
  }
  m_many = std::move(pairs);
}

void FieldFilters::push(FieldFilter pair) {
  // The first filter pushed takes the single slot, so the vector stays empty until a second one
  // arrives.
  if (!m_one && m_many.empty()) {
    m_one = std::move(pair);
    return;
  }
  // The single filter moves to the vector's front, which keeps the order of pushes. Without the
  // reset, pairs() would go on returning the moved-from filter alone.
  if (m_one) {
    m_many.push_back(std::move(*m_one));
    m_one.reset();
  }
  m_many.push_back(std::move(pair));
}

// The span points into this object, so a push or the object's end invalidates it. With no filters
// it is empty.
std::span<const FieldFilter> FieldFilters::pairs() const {
  if (m_one) return {&*m_one, 1};
  return m_many;
}

// Compares in order, so the same filters pushed in another order are unequal. Going through
// pairs() makes the storage form irrelevant.
bool operator==(const FieldFilters& a, const FieldFilters& b) {
  return std::ranges::equal(a.pairs(), b.pairs());
}

bool operator==(const FieldFilters& a, const std::vector<FieldFilter>& b) { return std::ranges::equal(a.pairs(), b); }

// --- Equality: by value, not by sharing

namespace {

// The `or` or `and` list of a selector; null for the other variants.
const std::vector<Selector>* sub_list(const Selector& selector) {
  if (const Selector::Or* any = selector.as<Selector::Or>()) return &*any->selectors;
  if (const Selector::And* all = selector.as<Selector::And>()) return &*all->selectors;
  return nullptr;
}

// Pairs of sub-selectors still to compare. Nesting has no bound (a loop of `.or` calls builds one
// level per call), so the comparison walks an explicit stack instead of recursing.
using SelectorPairs = std::vector<std::pair<const Selector*, const Selector*>>;

// Indexes b by a's size, so callers must have compared the sizes first. The pairs only point at
// the operands' sub-selectors, which must outlive the work list.
void push_pairs(const std::vector<Selector>& a, const std::vector<Selector>& b, SelectorPairs& work) {
  for (size_t i = 0; i < a.size(); i++) work.emplace_back(&a[i], &b[i]);
}

// Compares what the two selectors hold themselves and queues the sub-selectors.
bool eq_step(const Selector& a, const Selector& b, SelectorPairs& work) {
  // Equal kinds are what allow each case below to dereference both as<> results without a null
  // test.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Selector::Kind::Elem: return *a.as<Selector::Elem>() == *b.as<Selector::Elem>();
    case Selector::Kind::Location: return *a.as<Location>() == *b.as<Location>();
    case Selector::Kind::Label: return *a.as<Label>() == *b.as<Label>();
    case Selector::Kind::Regex: return *a.as<Regex>() == *b.as<Regex>();
    case Selector::Kind::Can: return *a.as<Selector::Can>() == *b.as<Selector::Can>();
    case Selector::Kind::Or:
    case Selector::Kind::And: {
      const std::vector<Selector>& la = *sub_list(a);
      const std::vector<Selector>& lb = *sub_list(b);
      // Lists compare item by item, so `or` of a, b differs from `or` of b, a although both match
      // the same content.
      if (la.size() != lb.size()) return false;
      push_pairs(la, lb, work);
      return true;
    }
    case Selector::Kind::Before: {
      const Selector::Before& va = *a.as<Selector::Before>();
      const Selector::Before& vb = *b.as<Selector::Before>();
      // The flag is compared at once, so a mismatch ends the comparison before either operand is
      // queued.
      if (va.inclusive != vb.inclusive) return false;
      work.emplace_back(&*va.selector, &*vb.selector);
      work.emplace_back(&*va.end, &*vb.end);
      return true;
    }
    case Selector::Kind::After: {
      const Selector::After& va = *a.as<Selector::After>();
      const Selector::After& vb = *b.as<Selector::After>();
      if (va.inclusive != vb.inclusive) return false;
      work.emplace_back(&*va.selector, &*vb.selector);
      work.emplace_back(&*va.start, &*vb.start);
      return true;
    }
    case Selector::Kind::Within: {
      const Selector::Within& va = *a.as<Selector::Within>();
      const Selector::Within& vb = *b.as<Selector::Within>();
      work.emplace_back(&*va.selector, &*vb.selector);
      work.emplace_back(&*va.ancestor, &*vb.ancestor);
      return true;
    }
  }
  return false;
}

// Takes the pair queued last first. The order cannot change the answer, since one unequal pair
// settles it; the pairs then left over are dropped with the caller's list.
bool eq_all(SelectorPairs& work) {
  while (!work.empty()) {
    auto [a, b] = work.back();
    work.pop_back();
    if (!eq_step(*a, *b, work)) return false;
  }
  return true;
}

bool lists_eq(const std::vector<Selector>& a, const std::vector<Selector>& b) {
  if (a.size() != b.size()) return false;
  SelectorPairs work;
  push_pairs(a, b, work);
  return eq_all(work);
}

bool operands_eq(std::initializer_list<std::pair<const Selector*, const Selector*>> pairs) {
  SelectorPairs work(pairs);
  return eq_all(work);
}

}  // namespace

// Two leaves are settled by eq_step alone; the loop has work only when it queued sub-selectors.
bool operator==(const Selector& a, const Selector& b) {
  SelectorPairs work;
  return eq_step(a, b, work) && eq_all(work);
}

// eq_step does not use these operators for lists and relations: calling them from there would
// recurse once per level of nesting, which the work list exists to avoid.
bool operator==(const Selector::Or& a, const Selector::Or& b) { return lists_eq(*a.selectors, *b.selectors); }
bool operator==(const Selector::And& a, const Selector::And& b) { return lists_eq(*a.selectors, *b.selectors); }
bool operator==(const Selector::Before& a, const Selector::Before& b) {
  return a.inclusive == b.inclusive && operands_eq({{&*a.selector, &*b.selector}, {&*a.end, &*b.end}});
}
bool operator==(const Selector::After& a, const Selector::After& b) {
  return a.inclusive == b.inclusive && operands_eq({{&*a.selector, &*b.selector}, {&*a.start, &*b.start}});
}
bool operator==(const Selector::Within& a, const Selector::Within& b) {
  return operands_eq({{&*a.selector, &*b.selector}, {&*a.ancestor, &*b.ancestor}});
}

// --- Construction

namespace {

// The text as a pattern that matches exactly it: every character the pattern syntax gives a
// meaning to is escaped. The engine takes any escaped ASCII punctuation as itself.
std::string escape_pattern(std::string_view text) {
  constexpr std::string_view kMeta = "\\.+*?()|[]{}^$#&-~";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // "a.b" becomes "a\.b", so the dot matches only a dot.
    if (kMeta.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

// Without fields the selector matches all elements of the type. An empty filter set matches the
// same ones, yet compares, hashes and prints differently from no filter.
Selector Selector::elem(Element element, std::optional<FieldFilters> fields) {
  return Selector(Elem{element, std::move(fields)});
}
Selector Selector::location(Location location) { return Selector(location); }
Selector Selector::label(Label label) { return Selector(label); }
// A capability is stored by its type id, so this and can_type_id give equal selectors for the same
// capability.
Selector Selector::can(Capability capability) { return can_type_id(type_id_of(capability)); }
Selector Selector::can_type_id(u128 capability) { return Selector(Can{capability}); }

MessageResult<Selector> Selector::text(std::string_view text) {
  // An empty pattern would match at every position without covering any text, so it is refused
  // before compiling.
  if (text.empty()) return Err(SharedString("text selector is empty"));
  Regex regex = RUNEL_TRY(Regex::compile(escape_pattern(text)));
  return Selector(std::move(regex));
}

MessageResult<Selector> Selector::regex(Regex regex) {
  // The empty pattern also matches empty text, so it must be tested first to get its own message.
  if (regex.pattern().empty()) return Err(SharedString("regex selector is empty"));
  // `a*` is refused here because it can match nothing at all, while `a+` passes.
  if (regex.is_match("")) return Err(SharedString("regex matches empty text"));
  return Selector(std::move(regex));
}

// With an empty list this matches nothing, as no item can decide it in its favour.
Selector Selector::any_of(std::vector<Selector> selectors) {
  return Selector(Or{Arc<std::vector<Selector>>::make(std::move(selectors))});
}
// With an empty list this matches everything, as no item can refuse.
Selector Selector::all_of(std::vector<Selector> selectors) {
  return Selector(And{Arc<std::vector<Selector>>::make(std::move(selectors))});
}

namespace {

// The receiver goes last: a.or_({b, c}) holds b, c, a. Equality, hash and text all follow that
// order, so changing it changes all three.
std::vector<Selector> others_then(std::vector<Selector> others, const Selector& self) {
  others.push_back(self);
  return others;
}

}  // namespace

Selector Selector::or_(std::vector<Selector> others) const { return any_of(others_then(std::move(others), *this)); }
Selector Selector::and_(std::vector<Selector> others) const { return all_of(others_then(std::move(others), *this)); }

// The end arrives already checked as locatable, but this selector is not checked here;
// LocatableSelector::from_selector walks both sides if the result is used as one.
Selector Selector::before(LocatableSelector end, bool inclusive) const {
  return Selector(Before{Arc<Selector>::make(*this), Arc<Selector>::make(std::move(end).into_selector()), inclusive});
}
Selector Selector::after(LocatableSelector start, bool inclusive) const {
  return Selector(After{Arc<Selector>::make(*this), Arc<Selector>::make(std::move(start).into_selector()), inclusive});
}
Selector Selector::within(LocatableSelector ancestor) const {
  return Selector(Within{Arc<Selector>::make(*this), Arc<Selector>::make(std::move(ancestor).into_selector())});
}

// Only a plain element selector names an element. A list gives none, even if all its items select
// the same one.
std::optional<Element> Selector::element() const {
  if (const Elem* elem = as<Elem>()) return elem->element;
  return std::nullopt;
}

const std::optional<FieldFilters>& Selector::filter() const {
  // Gives the other kinds something to return a reference to that outlives the call.
  static const std::optional<FieldFilters> kNone;
  if (const Elem* elem = as<Elem>()) return elem->fields;
  return kNone;
}

// --- Matching

namespace {

// The value the filter compares for one field of the target: the label for 255, else what the
// field's descriptor reads, with the chain when there is one.
std::optional<Value> filtered_value(const Content& target, uint8_t id, const StyleChain* styles) {
  // An unlabelled target falls through to the range test below.
  if (id == ContentVtable::kLabelField && target.header().label) return Value(*target.header().label);
  std::span<const FieldVtable> fields = target.vtable().fields;
  // An id outside the element's table yields no value, which the caller counts as a miss.
  if (id >= fields.size()) return std::nullopt;
  const FieldVtable& field = fields[id];
  // The style-aware reader comes first, so one filter may hold with a chain and fail without it. A
  // field with neither reader has no value.
  if (styles && field.get_with_styles) return field.get_with_styles(target, *styles);
  if (field.get) return field.get(target);
  return std::nullopt;
}

}  // namespace

bool Selector::matches(const Content& target) const { return matches_impl(target, nullptr); }
// The chain is passed as a pointer to this call's own parameter, so the matching code must not
// keep it.
bool Selector::matches(const Content& target, StyleChain styles) const { return matches_impl(target, &styles); }

bool Selector::matches_impl(const Content& target, const StyleChain* styles) const {
  switch (kind()) {
    case Kind::Elem: {
      const Elem& elem = std::get<Elem>(m_repr);
      if (target.elem() != elem.element) return false;
      if (!elem.fields) return true;
      for (const FieldFilter& pair : *elem.fields) {
        std::optional<Value> actual = filtered_value(target, pair.field, styles);
        // All filters must hold. A field without a value fails its filter, whatever value the
        // filter asks for.
        if (!actual || !ops::equal(*actual, pair.value)) return false;
      }
      return true;
    }
    // The header's location is optional, and an absent one equals no location, so an element not
    // yet given one does not match.
    case Kind::Location: return target.header().location == std::get<Location>(m_repr);
    case Kind::Label: return target.header().label == std::get<Label>(m_repr);
    case Kind::Can: return target.elem().can_type_id(std::get<Can>(m_repr).capability);
    case Kind::Or:
    case Kind::And: return matches_lists(target, styles);
    case Kind::Regex:
    case Kind::Before:
    case Kind::After:
    // One element alone cannot answer these kinds. An `or` can still match through another item,
    // but an `and` that holds one of them never matches.
    case Kind::Within: return false;
  }
  return false;
}

// Nested lists are walked with an explicit stack, which allocates only once a list holds a list.
bool Selector::matches_lists(const Content& target, const StyleChain* styles) const {
  // The items of one list still to try; an `or` list is decided by a match, an `and` list by a
  // miss, and one that runs out is decided the other way.
  struct Frame {
    // A view into the selector's own list, shortened from the front as items are tried.
    std::span<const Selector> rest;
    // True for `or`, false for `and`; it is also the item result that decides the list at once.
    bool any;
  };
  std::vector<Frame> outer;
  Frame frame{*sub_list(*this), kind() == Kind::Or};
  for (;;) {
    bool decided_as;
    if (frame.rest.empty()) {
      // No item decided the list: an `or` has seen only misses and fails, an `and` only matches
      // and holds.
      decided_as = !frame.any;
    } else {
      const Selector& sub = frame.rest.front();
      // The item is dropped before any descent, so the saved frame resumes after the nested list
      // and does not enter it again.
      frame.rest = frame.rest.subspan(1);
      if (const std::vector<Selector>* list = sub_list(sub)) {
        outer.push_back(frame);
        frame = Frame{*list, sub.kind() == Kind::Or};
        continue;
      }
      // The item is not a list here, so this call goes no deeper than one level. A result that
      // does not decide the list moves on to the next item.
      if (sub.matches_impl(target, styles) != frame.any) continue;
      decided_as = frame.any;
    }
    // A decided list is an item of the one around it, which it may decide in turn.
    for (;;) {
      if (outer.empty()) return decided_as;
      frame = outer.back();
      outer.pop_back();
      // Take `or` of (`and` of a, b) and c, on a target that matches a and c only. The `and` is
      // decided false by b; false does not decide the `or`, so the walk resumes at c, which
      // decides it true. A result that does decide the outer list is carried further out instead.
      if (decided_as != frame.any) break;
    }
  }
}

// --- Text forms

namespace {

// The filter as the dictionary `where` would take: field names in filter order, a repeated name
// in its first place with its last value.
Dict filter_dict(Element element, const FieldFilters& fields) {
  Dict dict;
  for (const FieldFilter& pair : fields) {
    std::optional<std::string_view> name = element.field_name(pair.field);
    // Matching treats an unknown field id as a miss, but the text needs a name, so here it is an
    // internal error.
    if (!name) fatal("internal error: selector filter names a field outside its element");
    dict.insert(Str(*name), pair.value);
  }
  return dict;
}

// Beyond this nesting a part prints as "..": the text of an unbounded nesting (a loop of `.or`
// calls builds one level per call) would grow with the square of its depth, and building it would
// recurse as deep.
constexpr size_t kReprDepth = 64;

// Declared ahead because sub_repr and nested_repr call each other.
SharedString nested_repr(const Selector& selector, size_t depth);

// Printing a part goes through here so that the depth grows by one per level. The outermost
// selector has depth 0, so parts at depths 1 to 64 print in full and deeper ones as "..".
SharedString sub_repr(const Selector& selector, size_t depth) {
  if (depth >= kReprDepth) return "..";
  return nested_repr(selector, depth + 1);
}

SharedString list_repr(std::string_view head, const std::vector<Selector>& selectors, size_t depth) {
  std::vector<SharedString> parts;
  parts.reserve(selectors.size());
  for (const Selector& sub : selectors) parts.push_back(sub_repr(sub, depth));
  SharedString out(head);
  out.push_str(repr::repr_paren_list(parts, false));
  return out;
}

// The method text brings its own opening parenthesis, as in ".before(", and this closes it.
// Inclusive is the unmarked form: a.before(b) when true, a.before(b, inclusive: false) when false.
SharedString bounded_repr(const Selector& selector, std::string_view method, const Selector& bound, bool inclusive,
                          size_t depth) {
  SharedString out = sub_repr(selector, depth);
  out.push_str(method);
  out.push_str(sub_repr(bound, depth));
  if (!inclusive) out.push_str(", inclusive: false");
  out.push_str(")");
  return out;
}

SharedString nested_repr(const Selector& selector, size_t depth) {
  switch (selector.kind()) {
    case Selector::Kind::Elem: {
      const Selector::Elem& elem = *selector.as<Selector::Elem>();
      SharedString out(elem.element.name());
      if (!elem.fields) return out;
      out.push_str(".where");
      // The dictionary's text follows `.where` directly; no parentheses are added here.
      out.push_str(Value(filter_dict(elem.element, *elem.fields)).repr());
      return out;
    }
    // Fixed text, as for capabilities below: different locations print alike, so the text cannot
    // tell selectors apart.
    case Selector::Kind::Location: return "location(..)";
    case Selector::Kind::Label: return selector.as<Label>()->repr();
    case Selector::Kind::Regex: return RegexValue{*selector.as<Regex>()}.repr();
    case Selector::Kind::Can: return "selector(..)";
    case Selector::Kind::Or: return list_repr("selector.or", *sub_list(selector), depth);
    case Selector::Kind::And: return list_repr("selector.and", *sub_list(selector), depth);
    case Selector::Kind::Before: {
      const Selector::Before& before = *selector.as<Selector::Before>();
      return bounded_repr(*before.selector, ".before(", *before.end, before.inclusive, depth);
    }
    case Selector::Kind::After: {
      const Selector::After& after = *selector.as<Selector::After>();
      return bounded_repr(*after.selector, ".after(", *after.start, after.inclusive, depth);
    }
    case Selector::Kind::Within: {
      const Selector::Within& within = *selector.as<Selector::Within>();
      SharedString out = sub_repr(*within.selector, depth);
      out.push_str(".within(");
      out.push_str(sub_repr(*within.ancestor, depth));
      out.push_str(")");
      return out;
    }
  }
  return "";
}

}  // namespace

SharedString Selector::repr() const { return nested_repr(*this, 0); }

// --- Hashing

template <class H>
void Selector::hash(H& h) const {
  // Sub-selectors still to hash, or (null) a closing `inclusive` byte: nesting has no bound, so the
  // walk keeps an explicit stack and writes the same bytes a recursive one would.
  struct Item {
    // Points into the selector being hashed; null marks an item that only stands for a closing
    // byte.
    const Selector* selector;
    bool inclusive;
  };
  std::vector<Item> work;
  const Selector* next = this;
  for (;;) {
    const Selector& sel = *next;
    // The variant's index comes first, so parts of different kinds start differently even if their
    // contents would write the same bytes.
    h.write_usize(sel.m_repr.index());
    switch (sel.kind()) {
      case Kind::Elem: {
        const Elem& elem = std::get<Elem>(sel.m_repr);
        h.write_usize(element_word(elem.element.vtable()));
        // Separates an element without a filter from one with an empty filter, as equality does.
        h.write_usize(elem.fields ? 1 : 0);
        if (!elem.fields) break;
        h.write_length_prefix(elem.fields->size());
        // Filters are hashed in their stored order, in keeping with equality, which also depends
        // on that order.
        for (const FieldFilter& pair : *elem.fields) {
          h.write_u8(pair.field);
          pair.value.hash(h);
        }
        break;
      }
      case Kind::Location: std::get<Location>(sel.m_repr).hash(h); break;
      case Kind::Label: std::get<Label>(sel.m_repr).hash(h); break;
      // The pattern text stands for the whole regex.
      case Kind::Regex: h.write_str(std::get<Regex>(sel.m_repr).pattern()); break;
      case Kind::Can: h.write_u128(std::get<Can>(sel.m_repr).capability); break;
      case Kind::Or:
      case Kind::And: {
        const std::vector<Selector>& list = *sub_list(sel);
        // The count shows where the list ends, so the items of a nested list cannot be confused
        // with those that follow it.
        h.write_length_prefix(list.size());
        // Pushed from the back, so they pop in list order: for a, b, c the stack receives c, b, a
        // and a is hashed first.
        for (size_t i = list.size(); i-- > 0;) work.push_back({&list[i], false});
        break;
      }
      case Kind::Before: {
        const Before& v = std::get<Before>(sel.m_repr);
        // Pushed first and so popped last: the selector with all its parts is hashed, then the
        // end, and only then this flag byte.
        work.push_back({nullptr, v.inclusive});
        work.push_back({&*v.end, false});
        work.push_back({&*v.selector, false});
        break;
      }
      case Kind::After: {
        const After& v = std::get<After>(sel.m_repr);
        work.push_back({nullptr, v.inclusive});
        work.push_back({&*v.start, false});
        work.push_back({&*v.selector, false});
        break;
      }
      case Kind::Within: {
        const Within& v = std::get<Within>(sel.m_repr);
        // The ancestor lies below the selector on the stack, so the selector is hashed first.
        // There is no flag to close with.
        work.push_back({&*v.ancestor, false});
        work.push_back({&*v.selector, false});
        break;
      }
    }
    // Writes pending flag bytes until a selector turns up to be hashed next. Several can follow
    // one another when relations nest in the last operand, and an empty stack ends the whole walk.
    for (;;) {
      if (work.empty()) return;
      Item item = work.back();
      work.pop_back();
      if (item.selector) {
        next = item.selector;
        break;
      }
      h.write_u8(item.inclusive ? 1 : 0);
    }
  }
}
// The template's body is in this source file, so other source files can link only against the
// hashers instantiated here.
template void Selector::hash(StableHasher&) const;
template void Selector::hash(DynHasher&) const;

// --- Checked selectors

namespace {

// Both checks walk an explicit stack, first part first, since nesting has no bound.

// The failure of this one part, queueing its sub-selectors.
std::optional<SharedString> locatable_step(const Selector& selector, std::vector<const Selector*>& work) {
  switch (selector.kind()) {
    case Selector::Kind::Elem: {
      Element element = *selector.element();
      // The element needs the first capability and must lack the second. Its field filters play no
      // part in the check.
      if (element.can(Capability::Locatable) && !element.can(capabilities::kQueryExcluded)) return std::nullopt;
      SharedString message(element.name());
      message.push_str(" is not locatable");
      return message;
    }
    case Selector::Kind::Location:
    case Selector::Kind::Label: return std::nullopt;
    case Selector::Kind::Regex: return SharedString("text is not locatable");
    case Selector::Kind::Can: return SharedString("capability is not locatable");
    case Selector::Kind::Or:
    case Selector::Kind::And: {
      const std::vector<Selector>& list = *sub_list(selector);
      // Reversed so that the first item is checked first; the error reported is then that of the
      // first offending part in reading order.
      for (size_t i = list.size(); i-- > 0;) work.push_back(&list[i]);
      return std::nullopt;
    }
    case Selector::Kind::Before: {
      const Selector::Before& v = *selector.as<Selector::Before>();
      // Both operands must pass, the end as well as the selector, with the selector on top so it
      // is checked first.
      work.push_back(&*v.end);
      work.push_back(&*v.selector);
      return std::nullopt;
    }
    case Selector::Kind::After: {
      const Selector::After& v = *selector.as<Selector::After>();
      work.push_back(&*v.start);
      work.push_back(&*v.selector);
      return std::nullopt;
    }
    case Selector::Kind::Within: {
      const Selector::Within& v = *selector.as<Selector::Within>();
      work.push_back(&*v.ancestor);
      work.push_back(&*v.selector);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Returns the first failure, or nothing if every part passes. The list holds pointers into the
// selector, which must stay in place during the walk.
std::optional<SharedString> validate_locatable(const Selector& selector) {
  std::vector<const Selector*> work{&selector};
  while (!work.empty()) {
    const Selector* next = work.back();
    work.pop_back();
    if (std::optional<SharedString> error = locatable_step(*next, work)) return error;
  }
  return std::nullopt;
}

// The failure of this one part, queueing the items of a list; `nested` inside a list.
HintedResult<void> showable_step(const Selector& selector, bool nested, std::vector<const Selector*>& work) {
  auto refused = [] { return Err(HintedString(SharedString("this selector cannot be used with show"))); };
  switch (selector.kind()) {
    case Selector::Kind::Elem:
    case Selector::Kind::Label: return {};
    case Selector::Kind::Regex:
      // A regex is accepted only as the whole selector; inside a list, even a list of one, it is
      // refused.
      if (nested) return refused();
      return {};
    case Selector::Kind::Or:
    case Selector::Kind::And: {
      const std::vector<Selector>& list = *sub_list(selector);
      // Queues the items without judging them. An empty list therefore passes.
      for (size_t i = list.size(); i-- > 0;) work.push_back(&list[i]);
      return {};
    }
    case Selector::Kind::Location:
    case Selector::Kind::Can:
    case Selector::Kind::Before:
    case Selector::Kind::After: return refused();
    case Selector::Kind::Within:
      // Has a message and hint of its own, apart from the general refusal.
      return Err(HintedString(SharedString("this selector cannot currently be used with show"))
                     .and_hint_str("support for this is planned for the future"));
  }
  return {};
}

HintedResult<void> validate_showable(const Selector& selector) {
  std::vector<const Selector*> work;
  // Only this first call is unnested. Whatever it queues came out of a list, so the loop passes
  // true for all the rest.
  RUNEL_TRY(showable_step(selector, false, work));
  while (!work.empty()) {
    const Selector* next = work.back();
    work.pop_back();
    RUNEL_TRY(showable_step(*next, true, work));
  }
  return {};
}

}  // namespace

// The check borrows the selector and finishes before it is moved into the wrapper.
MessageResult<LocatableSelector> LocatableSelector::from_selector(Selector selector) {
  if (std::optional<SharedString> error = validate_locatable(selector)) return Err(std::move(*error));
  return LocatableSelector(std::move(selector));
}

// Turns the selector into one location. Failures of the context or the query come back as
// diagnostics at the span.
SourceResult<Location> LocatableSelector::resolve_unique(Engine& engine, const Context& context, Span span) const {
  // A location selector is its own answer, so it needs neither introspection nor a context that
  // allows it.
  if (const Location* location = m_selector.as<Location>()) return *location;
  // Must succeed before the query: a context without introspection gives its own error instead of
  // a query result.
  HintedResult<void> known = context.introspect();
  if (known.is_err()) return Err(known.error().into_diagnostics(span));
  MessageResult<Content> found = record_introspection(engine, QueryUniqueIntrospection{{m_selector, span}});
  if (found.is_err()) return Err(Diagnostics{CompilerDiagnostic::error_at(span, found.release_error())});
  const std::optional<Location>& location = found->header().location;
  // A query result without a location breaks the introspector's promise, so it is treated as an
  // internal error and not reported to the user.
  if (!location) fatal("internal error: the introspector returned an element without a location");
  return *location;
}

// A refusal returns early with its hints intact, so the wrapper is built only from a selector that
// passed.
HintedResult<ShowableSelector> ShowableSelector::from_selector(Selector selector) {
  RUNEL_TRY(validate_showable(selector));
  return ShowableSelector(std::move(selector));
}

// --- Naive query

namespace {

// Looks into content and into arrays, including arrays within arrays. Other values, dictionaries
// among them, are not entered and count as no match.
std::optional<Content> first_in_value(const Value& value, const Selector& selector) {
  if (value.is<Content>()) return query_first_naive(value.as<Content>(), selector);
  if (value.is<Array>()) {
    for (const Value& item : value.as<Array>()) {
      if (std::optional<Content> found = first_in_value(item, selector)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

// Searches depth first, testing the content itself before its fields, so an outer match wins over
// one inside it. No style chain is used, and the recursion goes as deep as the content nests.
std::optional<Content> query_first_naive(const Content& content, const Selector& selector) {
  if (selector.matches(content)) return content;
  Dict fields = content_fields(content);
  for (const auto& [name, value] : fields) {
    // The match is returned by value, so it does not depend on the local field dictionary.
    if (std::optional<Content> found = first_in_value(value, selector)) return found;
  }
  return std::nullopt;
}

// --- Casts

namespace {

// The pointer leads into the given value and is null for anything but a stored selector, so the
// value must outlive its use.
const Selector* as_selector(const Value& v) {
  return v.kind() == ValueKind::Dyn ? v.as<DynValue>().downcast<Selector>() : nullptr;
}

// What every selector cast takes before its own check.
bool selector_castable(const Value& v) {
  // Looks at the kind of value only. An empty string or a function that is no element is accepted
  // here and still fails in from_value.
  switch (v.kind()) {
    case ValueKind::Str:
    case ValueKind::Symbol:
    case ValueKind::Func:
    case ValueKind::Type:
    case ValueKind::Label: return true;
    case ValueKind::Dyn: {
      const DynValue& dyn = v.as<DynValue>();
      return dyn.downcast<Selector>() || as_regex(dyn) || dyn.downcast<LocationValue>();
    }
    default: return false;
  }
}

// Rewraps the plain message as a hinted one, with no hint added.
HintedResult<Selector> text_selector(std::string_view text) {
  MessageResult<Selector> selector = Selector::text(text);
  if (selector.is_err()) return Err(HintedString(selector.release_error()));
  return selector.release_value();
}

}  // namespace

// Supplies the accepted types for the cast's error; castable decides by selector_castable and does
// not read this list.
CastInfo Reflect<Selector>::input() {
  return CastInfo::type(types::str) + CastInfo::type(types::function) + CastInfo::type(types::label) +
         CastInfo::type(types::regex) + CastInfo::type(types::location) + CastInfo::type(types::selector);
}

bool Reflect<Selector>::castable(const Value& v) { return selector_castable(v); }

HintedResult<Selector> FromValue<Selector>::from_value(Value v) {
  // A value that already holds a selector is copied out unchanged, without passing the text or
  // regex checks again.
  if (const Selector* selector = as_selector(v)) return *selector;
  switch (v.kind()) {
    case ValueKind::Str:
    case ValueKind::Symbol: {
      // A symbol is cast to a string first, so it selects its text just as a string would.
      Str text = RUNEL_TRY(FromValue<Str>::from_value(std::move(v)));
      return text_selector(text.view());
    }
    case ValueKind::Func:
    case ValueKind::Type: {
      // Types go through the function cast too, and the result must then belong to an element. The
      // selector made from it has no field filter.
      Func func = RUNEL_TRY(FromValue<Func>::from_value(std::move(v)));
      std::optional<Element> element = func.element();
      if (!element) return Err(HintedString(SharedString("only element functions can be used as selectors")));
      return Selector::elem(*element);
    }
    case ValueKind::Label: return Selector::label(v.as<Label>());
    case ValueKind::Dyn: {
      const DynValue& dyn = v.as<DynValue>();
      if (const Regex* regex = as_regex(dyn)) {
        // Goes through the checked constructor, so a regex that can match empty text fails the
        // cast.
        MessageResult<Selector> selector = Selector::regex(*regex);
        if (selector.is_err()) return Err(HintedString(selector.release_error()));
        return selector.release_value();
      }
      if (const LocationValue* location = dyn.downcast<LocationValue>()) return Selector::location(location->location);
      break;
    }
    default: break;
  }
  // The value is still whole here: the cases that move it all return before this point.
  return Err(Reflect<Selector>::input().error(v));
}

CastInfo Reflect<LocatableSelector>::input() {
  return CastInfo::type(types::label) + CastInfo::type(types::function) + CastInfo::type(types::location) +
         CastInfo::type(types::selector);
}

// Accepting a value does not promise that the cast succeeds: a non-empty string passes, becomes a
// text selector and then fails with "text is not locatable".
bool Reflect<LocatableSelector>::castable(const Value& v) { return selector_castable(v); }

HintedResult<LocatableSelector> FromValue<LocatableSelector>::from_value(Value v) {
  // Tested before the inner cast so that the error lists the types this cast accepts, not those of
  // a plain selector, and while the value has not yet been moved.
  if (!selector_castable(v)) return Err(Reflect<LocatableSelector>::input().error(v));
  Selector selector = RUNEL_TRY(FromValue<Selector>::from_value(std::move(v)));
  MessageResult<LocatableSelector> checked = LocatableSelector::from_selector(std::move(selector));
  if (checked.is_err()) return Err(HintedString(checked.release_error()));
  return checked.release_value();
}

CastInfo Reflect<ShowableSelector>::input() {
  return CastInfo::type(types::symbol) + CastInfo::type(types::str) + CastInfo::type(types::label) +
         CastInfo::type(types::function) + CastInfo::type(types::regex) + CastInfo::type(types::selector);
}

// As with the locatable cast, a later check can still refuse: a location passes here but is
// rejected by validate_showable.
bool Reflect<ShowableSelector>::castable(const Value& v) { return selector_castable(v); }

HintedResult<ShowableSelector> FromValue<ShowableSelector>::from_value(Value v) {
  // Comes first for the same reason as in the locatable cast: the error should name this cast's
  // own types.
  if (!selector_castable(v)) return Err(Reflect<ShowableSelector>::input().error(v));
  Selector selector = RUNEL_TRY(FromValue<Selector>::from_value(std::move(v)));
  return ShowableSelector::from_selector(std::move(selector));
}

}  // namespace runel
