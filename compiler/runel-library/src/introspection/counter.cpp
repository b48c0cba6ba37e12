/*
 * Turns counter updates placed in a document into numbers that can be read at a place, and
 * converts counters, keys, states and updates to and from language values. Counter::update only
 * wraps a change in an element; a read selects those elements, replays them in query order through
 * CounterState::update and picks the stop that belongs to the location. The public reads go
 * through record_introspection, while value_at, final_value and both_values compute from a given
 * introspector. The replay is cached by counter and selector, and page counters also advance by
 * the pages passed between stops. ManualPageCounter instead walks one frame at a time and carries
 * its number along.
 */
#include "runel/library/introspection/counter.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "runel/library/engine/engine.h"
#include "runel/library/engine/memoized.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/counter.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/introspection/counter_introspection.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/location_introspection.h"
#include "runel/library/introspection/query.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/layout/frame.h"

namespace runel {

namespace {

// Numbers above this do not fit an int64_t, so the conversions below hand them out as floating
// point rather than let the cast turn them negative.
constexpr uint64_t kCounterLargestExactInt = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

}  // namespace

// --- CounterKey

void CounterKey::hash(StableHasher& h) const {
  // The variant's index goes in first, so a string key and a selector key feed the hash
  // differently even when their contents match. A page key has no payload and is told apart by the
  // index alone.
  h.write_usize(m_repr.index());
  if (const Selector* selector = as_selector()) selector->hash(h);
  if (const SharedString* text = as_str()) h.write_str(text->view());
}

std::string CounterKey::debug() const {
  if (const Selector* selector = as_selector()) return "Selector(" + selector->debug() + ")";
  if (const SharedString* text = as_str()) return fmt::format("Str({:?})", text->view());
  return "Page";
}

CastInfo Reflect<CounterKey>::input() {
  return CastInfo::type(types::str) + CastInfo::type(types::label) + CastInfo::type(types::function) +
         CastInfo::type(types::location) + CastInfo::type(types::selector);
}

bool Reflect<CounterKey>::castable(const Value& v) {
  return Reflect<Str>::castable(v) || v.kind() == ValueKind::Label || Reflect<Func>::castable(v) ||
         Reflect<LocatableSelector>::castable(v);
}

HintedResult<CounterKey> FromValue<CounterKey>::from_value(Value v) {
  if (Reflect<Str>::castable(v)) return CounterKey::str(RUNEL_TRY(FromValue<Str>::from_value(std::move(v))));
  if (v.kind() == ValueKind::Label) return CounterKey::selector(Selector::label(v.as<Label>()));
  // The page element's function is tested before the selector cast below, because it names the
  // page counter and must not become a selector that counts page elements. The value is copied
  // into the cast, not moved, since the later branches and the error still read it.
  if (v.kind() == ValueKind::Func || v.kind() == ValueKind::Type) {
    Func func = RUNEL_TRY(FromValue<Func>::from_value(v));
    std::optional<Element> element = func.element();
    if (element && &element->vtable() == &PageElem::vtable()) return CounterKey::page();
  }
  if (Reflect<LocatableSelector>::castable(v)) {
    LocatableSelector selector = RUNEL_TRY(FromValue<LocatableSelector>::from_value(std::move(v)));
    return CounterKey::selector(std::move(selector).into_selector());
  }
  return Err(Reflect<CounterKey>::input().error(v));
}

Value IntoValue<CounterKey>::into_value(CounterKey key) {
  if (const Selector* selector = key.as_selector()) return IntoValue<Selector>::into_value(*selector);
  if (const SharedString* text = key.as_str()) return Value(*text);
  // The page key goes back out as the page element's function, which from_value reads as the page
  // key again. Counter::select also relies on this form when it compares keys.
  return Value(Func::from(Element(PageElem::vtable())));
}

// --- CounterNumbers

CounterNumbers::CounterNumbers(std::initializer_list<uint64_t> numbers) {
  // Lists longer than kInline need the heap buffer before the copy. The size is stored last,
  // because grow copies the elements counted so far and there are none yet.
  if (numbers.size() > kInline) grow(numbers.size());
  std::copy(numbers.begin(), numbers.end(), data());
  m_size = static_cast<uint32_t>(numbers.size());
}

CounterNumbers::CounterNumbers(const CounterNumbers& other) {
  if (other.m_size > kInline) grow(other.m_size);
  std::copy(other.begin(), other.end(), data());
  m_size = other.m_size;
}

CounterNumbers::CounterNumbers(CounterNumbers&& other) noexcept { take(other); }

CounterNumbers& CounterNumbers::operator=(const CounterNumbers& other) {
  if (this == &other) return *this;
  // Emptying the target first means grow has no old numbers to carry over. If the allocation
  // throws, the target is left empty but valid, still owning its old buffer.
  m_size = 0;
  // An existing buffer is kept whenever it is large enough, even if the new numbers would fit
  // inline.
  if (other.m_size > m_capacity) grow(other.m_size);
  std::copy(other.begin(), other.end(), data());
  m_size = other.m_size;
  return *this;
}

CounterNumbers& CounterNumbers::operator=(CounterNumbers&& other) noexcept {
  if (this == &other) return *this;
  // The old buffer has to go before take, which overwrites the heap pointer without looking at it
  // and would leak the memory.
  if (on_heap()) release();
  take(other);
  return *this;
}

// Requires that this object owns no heap buffer. A heap buffer changes owner by pointer, while
// inline numbers have to be copied. Either way the source ends up empty with inline capacity, so
// its destruction cannot free the buffer a second time.
void CounterNumbers::take(CounterNumbers& other) noexcept {
  m_size = other.m_size;
  m_capacity = other.m_capacity;
  if (other.on_heap()) {
    m_heap = other.m_heap;
    other.m_capacity = kInline;
  } else {
    std::copy(other.m_inline, other.m_inline + other.m_size, m_inline);
  }
  other.m_size = 0;
}

void CounterNumbers::resize(size_t size) {
  if (size > m_capacity) grow(size);
  // Only the slots past the old size are zeroed. Shrinking keeps the capacity and the stale
  // values, so growing again must overwrite them: [4, 7] cut to one number and resized to two
  // reads [4, 0].
  if (size > m_size) std::fill(data() + m_size, data() + size, 0);
  m_size = static_cast<uint32_t>(size);
}

bool operator==(const CounterNumbers& a, const CounterNumbers& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void CounterNumbers::grow(size_t capacity) {
  // Doubling keeps a run of push_back calls linear.
  const size_t chosen = std::max<size_t>(capacity, size_t{m_capacity} * 2);
  // The new buffer is filled before the old one is released, since begin() and end() still read
  // the old storage. A failed allocation therefore changes nothing. With a capacity of 8, a
  // request for 9 gives 16 and a request for 20 gives 20.
  auto* heap = new uint64_t[chosen];
  std::copy(begin(), end(), heap);
  if (on_heap()) release();
  m_heap = heap;
  m_capacity = static_cast<uint32_t>(chosen);
}

void CounterNumbers::release() {
  // Leaves m_size alone, so the caller must install a new buffer or take over another object's
  // numbers before the elements are read again.
  delete[] m_heap;
  m_capacity = kInline;
}

// --- CounterState

CounterState CounterState::init(bool page) { return CounterState(Numbers{page ? 1u : 0u}); }

// Adds to one level, creates missing outer levels as 0 and drops all deeper ones. A step at level
// 2 turns [2, 5, 1] into [2, 6], and a step at level 3 turns [3] into [3, 0, 1]. Passing 0 for the
// amount changes no number but still cuts off the deeper levels.
void CounterState::step(NonZero<uint64_t> level, uint64_t by) {
  // Deeper levels (a heading of level one million) count at the deepest one kept.
  const size_t at = static_cast<size_t>(std::min<uint64_t>(level.get(), kMaxLevels));
  while (m_numbers.size() < at) m_numbers.push_back(0);
  uint64_t& number = m_numbers[at - 1];
  // The comparison subtracts from the maximum instead of adding first, so the test itself cannot
  // overflow. A sum that would pass the maximum stays there.
  number = number > std::numeric_limits<uint64_t>::max() - by ? std::numeric_limits<uint64_t>::max() : number + by;
  m_numbers.resize(at);
}

// Applies one update: a set replaces all numbers, a step adds one at its level, and a function
// computes the next state from the current one. When the function fails or returns something that
// is no state, the error is returned and the old numbers stay in place.
SourceResult<void> CounterState::update(Engine& engine, const CounterUpdate& update) {
  if (const CounterState* state = update.as_set()) {
    *this = *state;
    return {};
  }
  if (const NonZero<uint64_t>* level = update.as_step()) {
    step(*level, 1);
    return {};
  }
  const Func& func = *update.as_func();
  SharedVec<Arg> items;
  // Each number becomes a positional argument of its own, so a function updating [2, 3] is called
  // with two arguments, not with one array.
  for (uint64_t n : m_numbers) {
    Value number = n > kCounterLargestExactInt ? Value(static_cast<double>(n)) : Value(static_cast<int64_t>(n));
    items.push(Arg{std::nullopt, Spanned<Value>(std::move(number), func.span()), func.span()});
  }
  // The function gets a default context instead of the reader's. The cached sequence is keyed
  // without a reader's context, so a result that varied with it could not be shared.
  Context empty;
  Value result = RUNEL_TRY(func.call_impl(engine, empty, Args(func.span(), std::move(items))));
  HintedResult<CounterState> state = FromValue<CounterState>::from_value(std::move(result));
  if (state.is_err()) return Err(state.error().into_diagnostics(func.span()));
  *this = state.release_value();
  return {};
}

SharedString CounterState::numbers_text() const { return SharedString(fmt::format("{}", fmt::join(m_numbers, ", "))); }

void CounterState::hash(StableHasher& h) const {
  // The length goes in front of the numbers, which keeps their boundary clear when more data is
  // hashed after them.
  h.write_length_prefix(m_numbers.size());
  for (uint64_t n : m_numbers) h.write_u64(n);
}

std::string CounterState::debug() const { return fmt::format("CounterState([{}])", fmt::join(m_numbers, ", ")); }

CastInfo Reflect<CounterState>::input() { return CastInfo::type(types::int_) + CastInfo::type(types::array); }

// Looks at the kind only. An array passes here even if from_value then rejects it for its length
// or for an item that is no unsigned integer.
bool Reflect<CounterState>::castable(const Value& v) {
  return v.kind() == ValueKind::Int || v.kind() == ValueKind::Array;
}

// An integer gives a state with one number and an array gives one number per item, so 5 becomes
// [5] and an empty array becomes a state with no numbers. The first item that fails to convert
// ends the whole cast.
HintedResult<CounterState> FromValue<CounterState>::from_value(Value v) {
  if (v.kind() == ValueKind::Int) return CounterState(CounterState::Numbers{RUNEL_TRY(FromValue<uint64_t>::from_value(v))});
  if (v.kind() != ValueKind::Array) return Err(Reflect<CounterState>::input().error(v));
  const Array& items = v.as<Array>();
  // Refusing long arrays here, together with the cap in CounterState::step, keeps states built
  // either way within kMaxLevels.
  if (items.size() > CounterState::kMaxLevels) {
    return Err(HintedString(SharedString(fmt::format("a counter holds at most {} numbers", CounterState::kMaxLevels))));
  }
  CounterState::Numbers numbers;
  for (const Value& item : items) numbers.push_back(RUNEL_TRY(FromValue<uint64_t>::from_value(item)));
  return CounterState(std::move(numbers));
}

// The result is an array even for a single number, so a state cast from the integer 5 comes back
// as an array holding 5.
Value IntoValue<CounterState>::into_value(CounterState state) {
  SharedVec<Value> items;
  items.reserve(state.numbers().size());
  for (uint64_t n : state.numbers()) {
    items.push(n > kCounterLargestExactInt ? Value(static_cast<double>(n)) : Value(static_cast<int64_t>(n)));
  }
  return Value(Array(std::move(items)));
}

// --- CounterUpdate

void CounterUpdate::hash(StableHasher& h) const {
  // The index separates the kinds of update, so a set and a step with the same number inside do
  // not feed the hash alike.
  h.write_usize(m_repr.index());
  if (const CounterState* state = as_set()) state->hash(h);
  if (const NonZero<uint64_t>* level = as_step()) level->hash(h);
  if (const Func* func = as_func()) stable_hash(h, *func);
}

std::string CounterUpdate::debug() const {
  if (const CounterState* state = as_set()) return "Set(" + state->debug() + ")";
  if (const NonZero<uint64_t>* level = as_step()) return "Step(" + level->debug() + ")";
  return "Func(" + debug_of(*as_func()) + ")";
}

CastInfo Reflect<CounterUpdate>::input() { return Reflect<CounterState>::input() + CastInfo::type(types::function); }

bool Reflect<CounterUpdate>::castable(const Value& v) {
  return Reflect<Func>::castable(v) || Reflect<CounterState>::castable(v);
}

// A function becomes a function update, and an integer or array becomes a set. No value casts to a
// step here; steps come from counter::step.
HintedResult<CounterUpdate> FromValue<CounterUpdate>::from_value(Value v) {
  if (Reflect<Func>::castable(v)) return CounterUpdate::func(RUNEL_TRY(FromValue<Func>::from_value(std::move(v))));
  if (Reflect<CounterState>::castable(v)) {
    return CounterUpdate::set(RUNEL_TRY(FromValue<CounterState>::from_value(std::move(v))));
  }
  return Err(Reflect<CounterUpdate>::input().error(v));
}

// --- Counter

Content Counter::update(Span span, CounterUpdate update) const {
  // Nothing is counted at this point. The returned element takes effect once it stands in the
  // document, where the selector built by Counter::select finds it by its key.
  Content content = pack(CounterUpdateElem{m_key, std::move(update)});
  // The call's span is a fallback and does not replace a span the packed element already has.
  if (content.span().is_detached()) content.set_span(span);
  return content;
}

SharedString Counter::repr() const {
  // The page key is printed bare and a string key as a quoted literal, which tells counter(page)
  // apart from counter("page").
  std::string inner = "page";
  if (const Selector* selector = m_key.as_selector()) inner = selector->repr().str();
  if (const SharedString* text = m_key.as_str()) inner = repr::repr_str(text->view()).str();
  return SharedString(fmt::format("counter({})", inner));
}

bool Reflect<Counter>::castable(const Value& v) {
  return v.kind() == ValueKind::Dyn && v.as<DynValue>().downcast<Counter>() != nullptr;
}

HintedResult<Counter> FromValue<Counter>::from_value(Value v) {
  if (v.kind() == ValueKind::Dyn) {
    if (const Counter* counter = v.as<DynValue>().downcast<Counter>()) return *counter;
  }
  return Err(Reflect<Counter>::input().error(v));
}

Value IntoValue<Counter>::into_value(Counter counter) { return Value(DynValue::make(std::move(counter))); }

// Chooses the elements that the replay will visit: update elements carrying this counter's key
// and, for a selector key, the elements matching that selector too. The location matters only for
// page counters. The same selector must serve both the sequence and the count before a location,
// or the stop index would not line up.
Selector Counter::select(const Introspector& introspector, Location location) const {
  // Looked up once and kept for later calls. The dereference requires that the update element has
  // a field called key.
  static const uint8_t kKeyField = *CounterUpdateElem::vtable().field_id("key");
  FieldFilters filter;
  filter.push(FieldFilter{kKeyField, IntoValue<CounterKey>::into_value(m_key)});
  Selector updates = Selector::elem(CounterUpdateElem::vtable(), std::move(filter));
  if (const Selector* counted = m_key.as_selector()) return Selector::any_of({std::move(updates), *counted});
  if (is_page()) {
    // Page-counter updates count only inside the output document that holds them.
    if (std::optional<Location> document = introspector.document(location)) {
      if (auto within = LocatableSelector::from_selector(Selector::location(*document)); within.is_ok()) {
        return updates.within(within.release_value());
      }
    }
  }
  // Reached by string keys, and by page keys when no enclosing document is found or the location
  // does not convert to a locatable selector; updates with the key then count wherever they are.
  return updates;
}

namespace {

// Replays the queried elements and records a stop after each one, with the state and page reached.
// Stop 0 is the starting state, so stop n holds the value after n elements. For a page counter
// whose only update sets 10 on page 3, the stops are [1] on page 1 and [10] on page 3.
SourceResult<CounterSequence> compute_counter_sequence(const Counter& counter, const Selector& selector, Engine& engine,
                                                       const Introspector& introspector) {
  CounterState state = CounterState::init(counter.is_page());
  uint64_t page = 1;
  QueryResult elems = introspector.query(selector);
  CounterSequence stops;
  stops.reserve(elems.size() + 1);
  stops.push(CounterStop{state, *NonZero<uint64_t>::make(1)});
  for (const Content& elem : elems.as_slice()) {
    if (counter.is_page()) {
      // Document order: page numbers never decrease along the query.
      uint64_t at = introspector.page(*elem.header().location).value_or(*NonZero<uint64_t>::make(1)).get();
      // The pages passed since the previous stop are counted before the update is applied, so a
      // function update on page 3 sees 3 and not 1 when nothing came before it.
      if (at > page) state.step(*NonZero<uint64_t>::make(1), at - page);
      page = at;
    }
    // An element without the counting capability applies the default update, while one that has it
    // may answer with no update and leave the state as it is.
    std::optional<CounterUpdate> update = CounterUpdate();
    if (const CountImpl* count = capability_table<CountImpl>(elem)) update = count->update(elem);
    if (update) RUNEL_TRY(state.update(engine, *update));
    // A stop is added even when the element changed nothing. Skipping it would shift later stops
    // away from the query counts that value_at uses as indices.
    stops.push(CounterStop{state, *NonZero<uint64_t>::make(page)});
  }
  return stops;
}

// Steps a page counter's value from the page of its last update to `page`.
void counter_catch_up(CounterState& state, const CounterStop& stop, uint64_t page) {
  // Both branches reduce the state to its first number, which is why the second one steps by 0.
  // With [4, 2] set on page 3, a read on page 3 gives [4] and a read on page 5 gives [6].
  if (page > stop.page.get())
    state.step(*NonZero<uint64_t>::make(1), page - stop.page.get());
  else
    state.step(*NonZero<uint64_t>::make(1), 0);
}

uint64_t counter_page_of(const Introspector& introspector, Location location) {
  return introspector.page(location).value_or(*NonZero<uint64_t>::make(1)).get();
}

}  // namespace

SourceResult<CounterSequence> Counter::state_sequence(const Selector& selector, Engine& engine,
                                                      const Introspector& introspector) const {
  // Through the process-wide memo cache, as the state's sequence: every `context` body and every
  // memoised layout reads through a tracked introspector of its own, and a cache on that one
  // started empty each time, rebuilding the whole sequence per read.
  static auto* cache = new EngineCache<CounterSequence>("counter_state_sequence");
  // The key covers the counter and the selector. The selector has to be part of it because the
  // page counter's selector depends on the document that holds the location.
  StableHasher key;
  hash(key);
  selector.hash(key);
  // The sequence follows the introspector asked, which the memo cache tracks.
  Engine asking = engine.with_introspector(&introspector);
  // The computation reads through the engine it is handed, not through the introspector argument,
  // so that its queries belong to the tracked call.
  return memoized(*cache, std::move(key), asking, [&](Engine& tracked) {
    return compute_counter_sequence(*this, selector, tracked, introspector_of(tracked));
  });
}

SourceResult<CounterState> Counter::value_at(Engine& engine, const Introspector& introspector,
                                             Location location) const {
  Selector selector = select(introspector, location);
  CounterSequence stops = RUNEL_TRY(state_sequence(selector, engine, introspector));
  // The number of elements before the location is directly the index of the stop, as stop 0 stands
  // for none. The upper bound keeps the index inside the sequence, which is never empty.
  size_t k = std::min(introspector.query_count_before(selector, location), stops.size() - 1);
  CounterState state = stops[k].state;
  // The stop knows the value only as of its own page. With 10 set on page 3, a location on page 5
  // reads 12.
  if (is_page()) counter_catch_up(state, stops[k], counter_page_of(introspector, location));
  return state;
}

SourceResult<CounterState> Counter::final_value(Engine& engine, const Introspector& introspector,
                                                Location location) const {
  CounterSequence stops = RUNEL_TRY(state_sequence(select(introspector, location), engine, introspector));
  CounterState state = stops.back().state;
  if (is_page()) {
    // The last update may lie well before the end, so the remaining pages are added up to the
    // introspector's page total, with 1 standing in when there is none.
    counter_catch_up(state, stops.back(), introspector.pages().value_or(*NonZero<uint64_t>::make(1)).get());
  }
  return state;
}

SourceResult<CounterState> Counter::both_values(Engine& engine, const Introspector& introspector,
                                                Location location) const {
  CounterState here = RUNEL_TRY(value_at(engine, introspector, location));
  CounterState last = RUNEL_TRY(final_value(engine, introspector, location));
  // Deeper levels are dropped so that the result is exactly two numbers, the current and the final
  // one. A counter at [2, 3] that ends at [5, 1] gives [2, 5].
  return CounterState(CounterState::Numbers{here.leading_number(), last.leading_number()});
}

SourceResult<CounterState> Counter::at(Engine& engine, Context& context, Span span,
                                       const LocatableSelector& selector) const {
  // The selector must resolve to a single location, and a failure to do so is returned before the
  // counter is asked.
  Location location = RUNEL_TRY(selector.resolve_unique(engine, context, span));
  return record_introspection(engine, CounterAtIntrospection{{*this, location, span}});
}

SourceResult<CounterState> Counter::get(Engine& engine, Context& context, Span span) const {
  // Reading the current value needs a location in the context. Without one the error is reported
  // at the span of the call.
  HintedResult<Location> location = context.location();
  if (location.is_err()) return Err(location.error().into_diagnostics(span));
  return record_introspection(engine, CounterAtIntrospection{{*this, *location, span}});
}

SourceResult<CounterState> Counter::final_(Engine& engine, Context& context, Span span) const {
  // The final value needs a location too, since the page counter's updates are limited to the
  // document around it.
  HintedResult<Location> location = context.location();
  if (location.is_err()) return Err(location.error().into_diagnostics(span));
  return record_introspection(engine, CounterFinalIntrospection{{*this, *location, span}});
}

namespace {

// The numbering of the counted element at the location: its own when set, else the one its
// styles give; only headings, figures, equations and footnotes number themselves.
std::optional<Numbering> counted_numbering(Engine& engine, Element element, Location location, StyleChain styles,
                                           Span span) {
  static constexpr std::string_view kNumbered[] = {"heading", "figure", "equation", "footnote"};
  if (std::find(std::begin(kNumbered), std::end(kNumbered), element.name()) == std::end(kNumbered)) {
    return std::nullopt;
  }
  std::optional<uint8_t> id = element.field_id("numbering");
  if (!id) return std::nullopt;
  const FieldVtable& field = element.vtable().fields[*id];
  auto numbering_of = [](std::optional<Value> value) -> std::optional<Numbering> {
    if (!value || value->kind() == ValueKind::None) return std::nullopt;
    HintedResult<Numbering> numbering = FromValue<Numbering>::from_value(std::move(*value));
    if (numbering.is_err()) return std::nullopt;
    return numbering.release_value();
  };
  std::optional<Content> found =
      record_introspection(engine, QueryFirstIntrospection{{Selector::location(location), span}});
  // The location may belong to another kind of element than the counted one, as when a heading
  // counter is shown inside a figure. The field is read from the found element only if the kinds
  // agree.
  if (found && found->elem() == element && field.is_set(*found)) {
    if (std::optional<Numbering> own = numbering_of(field.get(*found))) return own;
  }
  return numbering_of(field.get_from_styles(styles));
}

// Finds a numbering when the caller gave none. Page counters use the numbering of the page, and
// selector counters that of the counted element. String keys, selectors that name no single
// element and contexts without styles give nothing, and display then uses its default pattern.
std::optional<Numbering> automatic_numbering(const Counter& counter, Engine& engine, const Context& context,
                                             Location location, Span span) {
  HintedResult<StyleChain> styles = context.styles();
  if (styles.is_err()) return std::nullopt;
  if (counter.is_page()) return record_introspection(engine, PageNumberingIntrospection{{location, span}});
  const Selector* selector = counter.key().as_selector();
  if (!selector) return std::nullopt;
  std::optional<Element> element = selector->element();
  if (!element) return std::nullopt;
  return counted_numbering(engine, *element, location, *styles, span);
}

}  // namespace

// Reads the counter at the context's location or at the one place the selector names, then applies
// the numbering to the numbers. With both set, the numbering receives the current and the final
// number, so page 2 of 9 supplies 2 and 9.
SourceResult<Value> Counter::display(Engine& engine, Context& context, Span span, Smart<Numbering> numbering,
                                     Smart<LocatableSelector> at, bool both) const {
  // A placeholder value only; both branches below replace it or return an error.
  Location location(u128{0});
  if (at.is_auto()) {
    HintedResult<Location> here = context.location();
    if (here.is_err()) return Err(here.error().into_diagnostics(span));
    location = *here;
  } else {
    location = RUNEL_TRY(at.custom_value().resolve_unique(engine, context, span));
  }
  CounterState state = both ? RUNEL_TRY(record_introspection(engine, CounterBothIntrospection{{*this, location, span}}))
                            : RUNEL_TRY(record_introspection(engine, CounterAtIntrospection{{*this, location, span}}));
  Numbering chosen =
      numbering.is_custom()
          ? numbering.custom_value()
          : automatic_numbering(*this, engine, context, location, span).value_or(Numbering::pattern(Str("1.1")));
  if (at.is_auto()) return chosen.apply(engine, context, span, std::span<const uint64_t>(state.numbers()));
  // Numbering functions that read counters see the displayed place.
  HintedResult<StyleChain> styles = context.styles();
  Context there(location, styles.is_ok() ? std::optional<StyleChain>(*styles) : std::nullopt);
  return chosen.apply(engine, there, span, std::span<const uint64_t>(state.numbers()));
}

// The variant for callers that already hold a location, styles and a numbering. The numbering runs
// in a context made from them, so counters it reads are seen from that location.
SourceResult<Content> Counter::display_at(Engine& engine, Location location, StyleChain styles,
                                          const Numbering& numbering, Span span) const {
  CounterState state = RUNEL_TRY(record_introspection(engine, CounterAtIntrospection{{*this, location, span}}));
  Context there(location, styles);
  Value shown = RUNEL_TRY(numbering.apply(engine, there, span, std::span<const uint64_t>(state.numbers())));
  // The qualified name is needed because a plain display would find the member functions of
  // Counter here.
  return runel::display(std::move(shown));
}

// Lists the values observed for this counter, with failed runs shown as errored, so a reader can
// follow how they changed.
CompilerDiagnostic Counter::convergence_warning(Span span, const CounterObservations& observations) const {
  std::string subject = is_page() ? std::string("the page counter") : fmt::format("`{}`", repr().view());
  SharedString observed = format_observations("values", observations, [](const SourceResult<CounterState>& value) {
    return value.is_ok() ? value->numbers_text().str() : std::string("(errored)");
  });
  return CompilerDiagnostic::warning_at(span, SharedString(fmt::format("value of {} did not converge", subject)))
      .and_hint(std::move(observed));
}

void stable_hash(StableHasher& h, const SourceResult<CounterState>& value) { hash_sequence_answer(h, value); }

// --- The language's functions

namespace counter {

Counter construct(CounterKey key) { return Counter(std::move(key)); }

SourceResult<CounterState> get(Engine& engine, Context& context, Span span, Counter self) {
  return self.get(engine, context, span);
}

SourceResult<Value> display(Engine& engine, Context& context, Span span, Counter self, Smart<Numbering> numbering,
                            Smart<LocatableSelector> at, bool both) {
  return self.display(engine, context, span, std::move(numbering), std::move(at), both);
}

SourceResult<CounterState> at(Engine& engine, Context& context, Span span, Counter self, LocatableSelector selector) {
  return self.at(engine, context, span, selector);
}

SourceResult<CounterState> final_(Engine& engine, Context& context, Span span, Counter self) {
  return self.final_(engine, context, span);
}

HintedResult<Content> step(Span span, Counter self, NonZero<uint64_t> level) {
  // CounterState::step would quietly count a deeper level at kMaxLevels. A level given by the user
  // is refused instead, before an update element exists.
  if (level.get() > CounterState::kMaxLevels) {
    return Err(HintedString(SharedString(fmt::format("counter level must be at most {}", CounterState::kMaxLevels))));
  }
  return self.update(span, CounterUpdate::step(level));
}

SourceResult<Content> update(Span span, Counter self, Spanned<Value> update) {
  HintedResult<CounterUpdate> cast = FromValue<CounterUpdate>::from_value(std::move(update.v));
  // A failed cast is reported at the span of the argument, which is narrower than the span of the
  // call.
  if (cast.is_err()) return Err(cast.error().into_diagnostics(update.span));
  return self.update(span, cast.release_value());
}

}  // namespace counter

// --- ManualPageCounter

SourceResult<void> ManualPageCounter::visit(Engine& engine, const Frame& frame, bool* met) {
  if (met != nullptr) *met = false;
  // Pages rarely set their own counter: those that do not are passed by without a walk.
  const ContentVtable& updates = CounterUpdateElem::vtable();
  if (!frame.may_start(updates)) return {};
  // Items still to visit, innermost group last, so deep nesting costs heap and not stack.
  std::vector<std::span<const FrameEntry>> pending{frame.items()};
  // Visits entries in frame order: a group is pushed and emptied before the rest of its parent
  // goes on. The order matters, because each update starts from the number the previous one left.
  while (!pending.empty()) {
    std::span<const FrameEntry>& items = pending.back();
    if (items.empty()) {
      pending.pop_back();
      continue;
    }
    const FrameItem& item = items.front().second;
    // The entry is taken off before a group is pushed, since pushing may move the vector's storage
    // and leave this reference dangling.
    items = items.subspan(1);
    if (const GroupItem* group = item.as_group()) {
      if (group->frame.may_start(updates)) pending.push_back(group->frame.items());
      continue;
    }
    const Tag* tag = item.as_tag();
    if (!tag || !tag->as_start()) continue;
    const Content& elem = tag->as_start()->elem;
    if (&elem.vtable() != &updates) continue;
    const CounterUpdateElem& update = unpack<CounterUpdateElem>(elem);
    if (update.key.kind() != CounterKey::Kind::Page) continue;
    if (met != nullptr) *met = true;
    // The update runs on a state holding just the logical number, and only the first number is
    // kept. From 7, a step at level 1 gives 8, a step at level 2 leaves 7, and setting [3, 1]
    // gives 3. If the update fails, the logical number keeps its last good value.
    CounterState state(CounterState::Numbers{logical});
    RUNEL_TRY(state.update(engine, update.update));
    logical = state.leading_number();
  }
  return {};
}

void ManualPageCounter::step() {
  // The physical number stops at the maximum, because one more would wrap to 0, which a NonZero
  // cannot hold.
  if (physical.get() < std::numeric_limits<uint64_t>::max()) physical = *NonZero<uint64_t>::make(physical.get() + 1);
  logical += 1;
}

std::optional<CounterUpdate> CounterUpdateElem::count_update(const Content& elem) {
  return unpack<CounterUpdateElem>(elem).update;
}

}  // namespace runel
