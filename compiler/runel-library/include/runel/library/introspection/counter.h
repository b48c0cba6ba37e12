// Counters: what a counter counts (CounterKey), its value (CounterState), a change to it
// (CounterUpdate), the counter itself, and the page counter as page layout advances it.
//
// All of these are values: copying shares the selector, string or function they hold (reference
// increments), a state of up to three numbers lives inline, and any thread may read them.
//
// A counter's value is never stored: it is computed from the previous layout's document through
// one shared sequence of stops per counter and introspector (`Counter::state_sequence`).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/location.h"
#include "runel/library/foundations/nonzero.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/foundations/value.h"
#include "runel/library/model/numbering.h"
#include "runel/syntax/span.h"
#include "runel/utils/shared_string.h"

namespace runel {

class Context;
class Frame;
struct Engine;

class CounterKey {
 public:
  enum class Kind : uint8_t { Page, Selector, Str };

  CounterKey() = default;  // the page counter
  static CounterKey page() { return CounterKey(); }
  static CounterKey selector(Selector selector) { return CounterKey(Repr(std::move(selector))); }
  static CounterKey str(SharedString text) { return CounterKey(Repr(std::move(text))); }

  Kind kind() const { return static_cast<Kind>(m_repr.index()); }
  const Selector* as_selector() const { return std::get_if<Selector>(&m_repr); }
  const SharedString* as_str() const { return std::get_if<SharedString>(&m_repr); }

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const CounterKey&, const CounterKey&) = default;

 private:
  using Repr = std::variant<std::monostate, Selector, SharedString>;
  explicit CounterKey(Repr repr) : m_repr(std::move(repr)) {}

  Repr m_repr;
};

// A string (a symbol as its text), a label, the page element, another element function, a
// location or a selector; anything else fails with the mismatch naming string, label, function,
// location and selector.
template <>
struct Reflect<CounterKey> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<CounterKey> {
  static HintedResult<CounterKey> from_value(Value v);
};
// The page element's function, the selector, or the string.
template <>
struct IntoValue<CounterKey> {
  static Value into_value(CounterKey key);
};

class CounterUpdate;

// A state's numbers: up to three live inline, more in one heap block of their own; a copy copies
// them. Reading is inline, growing and copying are in counter.cpp.
class CounterNumbers {
 public:
  static constexpr uint32_t kInline = 3;

  CounterNumbers() = default;
  CounterNumbers(std::initializer_list<uint64_t> numbers);
  CounterNumbers(const CounterNumbers& other);
  CounterNumbers(CounterNumbers&& other) noexcept;
  CounterNumbers& operator=(const CounterNumbers& other);
  CounterNumbers& operator=(CounterNumbers&& other) noexcept;
  ~CounterNumbers() {
    if (on_heap()) release();
  }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const uint64_t* data() const { return on_heap() ? m_heap : m_inline; }
  uint64_t* data() { return on_heap() ? m_heap : m_inline; }
  const uint64_t* begin() const { return data(); }
  const uint64_t* end() const { return data() + m_size; }
  uint64_t* begin() { return data(); }
  uint64_t* end() { return data() + m_size; }
  uint64_t operator[](size_t i) const { return data()[i]; }
  uint64_t& operator[](size_t i) { return data()[i]; }

  void push_back(uint64_t number) {
    if (m_size == m_capacity) grow(m_size + 1);
    data()[m_size++] = number;
  }
  // Drops the numbers past `size`, or pads with zeros up to it.
  void resize(size_t size);

  friend bool operator==(const CounterNumbers& a, const CounterNumbers& b);

 private:
  bool on_heap() const { return m_capacity > kInline; }
  // Room for at least `capacity` numbers, keeping the present ones.
  void grow(size_t capacity);
  void release();
  // Moves `other`'s numbers in (this holds none on the heap), leaving it empty.
  void take(CounterNumbers& other) noexcept;

  union {
    uint64_t m_inline[kInline];
    uint64_t* m_heap;
  };
  uint32_t m_size = 0;
  uint32_t m_capacity = kInline;
};

// A counter's numbers, level 1 first; may be empty.
class CounterState {
 public:
  using Numbers = CounterNumbers;
  // The most numbers a state holds: every stop of a counter's sequence keeps its own copy, so a
  // deep level costs memory once per counted element.
  static constexpr uint64_t kMaxLevels = 256;

  CounterState() = default;
  explicit CounterState(Numbers numbers) : m_numbers(std::move(numbers)) {}
  // One number: 1 for the page counter, 0 for the others.
  static CounterState init(bool page);

  const Numbers& numbers() const { return m_numbers; }
  // Pads with zeros up to `level` (from 1), adds `by` there (saturating) and drops deeper numbers.
  void step(NonZero<uint64_t> level, uint64_t by);
  // Applies the update; on an error the state stays as it was.
  SourceResult<void> update(Engine& engine, const CounterUpdate& update);
  // The first number, 1 for an empty state.
  uint64_t leading_number() const { return m_numbers.empty() ? 1 : m_numbers[0]; }
  // "1, 2".
  SharedString numbers_text() const;

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const CounterState&, const CounterState&) = default;

 private:
  Numbers m_numbers;
};

// An integer or an array of non-negative integers; else the mismatch naming integer and array.
template <>
struct Reflect<CounterState> {
  static CastInfo input();
  static CastInfo output() { return CastInfo::type(types::array); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<CounterState> {
  static HintedResult<CounterState> from_value(Value v);
};
// An array of integers; a number at or above 2^63 becomes a float.
template <>
struct IntoValue<CounterState> {
  static Value into_value(CounterState state);
};

class CounterUpdate {
 public:
  enum class Kind : uint8_t { Set, Step, Func };

  // Step(1).
  CounterUpdate() : m_repr(*NonZero<uint64_t>::make(1)) {}
  static CounterUpdate set(CounterState state) { return CounterUpdate(Repr(std::move(state))); }
  static CounterUpdate step(NonZero<uint64_t> level) { return CounterUpdate(Repr(level)); }
  static CounterUpdate func(Func func) { return CounterUpdate(Repr(std::move(func))); }

  Kind kind() const { return static_cast<Kind>(m_repr.index()); }
  const CounterState* as_set() const { return std::get_if<CounterState>(&m_repr); }
  const NonZero<uint64_t>* as_step() const { return std::get_if<NonZero<uint64_t>>(&m_repr); }
  const Func* as_func() const { return std::get_if<Func>(&m_repr); }

  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const CounterUpdate&, const CounterUpdate&) = default;

 private:
  using Repr = std::variant<CounterState, NonZero<uint64_t>, Func>;
  explicit CounterUpdate(Repr repr) : m_repr(std::move(repr)) {}

  Repr m_repr;
};

// A function (a type or symbol through the function cast), or a state; else the mismatch naming
// integer, array and function.
template <>
struct Reflect<CounterUpdate> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<CounterUpdate> {
  static HintedResult<CounterUpdate> from_value(Value v);
};

class Counter;
class Introspector;

// The states after each element that affects a counter, in document order, with the page each
// one sits on (1 for counters other than the page counter); entry 0 is the initial state.
struct CounterStop {
  CounterState state;
  NonZero<uint64_t> page;
};
using CounterSequence = SharedVec<CounterStop>;
// What a counter record answered against each introspector of a history (see record.h).
using CounterObservations = std::array<std::pair<const Introspector*, SourceResult<CounterState>>, 6>;

class Counter {
 public:
  explicit Counter(CounterKey key) : m_key(std::move(key)) {}

  const CounterKey& key() const { return m_key; }
  bool is_page() const { return m_key.kind() == CounterKey::Kind::Page; }

  // The elements that change this counter: its update elements, and for a selector key also the
  // elements the key counts.
  Selector select(const Introspector& introspector, Location location) const;
  // The stops over the introspector's document, computed once per counter and introspector; an
  // update function's error ends it.
  SourceResult<CounterSequence> state_sequence(const Selector& selector, Engine& engine,
                                               const Introspector& introspector) const;
  // The value at the location, the final value, and both leading numbers, answered by the
  // introspector (not recorded: the records and the methods below record).
  SourceResult<CounterState> value_at(Engine& engine, const Introspector& introspector, Location location) const;
  SourceResult<CounterState> final_value(Engine& engine, const Introspector& introspector, Location location) const;
  SourceResult<CounterState> both_values(Engine& engine, const Introspector& introspector, Location location) const;

  // The methods: the value at the one element the selector names, at the context's location,
  // and at the document's end (which needs a known location too).
  SourceResult<CounterState> at(Engine& engine, Context& context, Span span, const LocatableSelector& selector) const;
  SourceResult<CounterState> get(Engine& engine, Context& context, Span span) const;
  SourceResult<CounterState> final_(Engine& engine, Context& context, Span span) const;

  // An update element with this counter's key and the update, at `span` unless it has a span.
  Content update(Span span, CounterUpdate update) const;
  // The counter's value (or both leading numbers) formatted by the numbering, at `at` or the
  // context's location; an automatic numbering is the counted element's, else "1.1".
  SourceResult<Value> display(Engine& engine, Context& context, Span span, Smart<Numbering> numbering,
                              Smart<LocatableSelector> at, bool both) const;
  // The value at a known location, formatted, as content.
  SourceResult<Content> display_at(Engine& engine, Location location, StyleChain styles, const Numbering& numbering,
                                   Span span) const;

  // "value of `counter(heading)` did not converge" (the page counter: "value of the page
  // counter ..."), with the values each run observed.
  CompilerDiagnostic convergence_warning(Span span, const CounterObservations& observations) const;

  static Type native_type() { return Type(types::counter); }
  // "counter(page)", "counter(heading)", "counter(<intro>)", "counter(\"x\")".
  SharedString repr() const;
  // The key's kind, then its payload.
  void hash(StableHasher& h) const { m_key.hash(h); }
  std::string debug() const { return "Counter(" + m_key.debug() + ")"; }
  friend bool operator==(const Counter&, const Counter&) = default;

 private:
  CounterKey m_key;
};

// Only a counter; anything else fails with the mismatch naming counter.
template <>
struct Reflect<Counter> {
  static CastInfo input() { return CastInfo::type(types::counter); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<Counter> {
  static HintedResult<Counter> from_value(Value v);
};
template <>
struct IntoValue<Counter> {
  static Value into_value(Counter counter);
};

// The page counter while page layout finishes pages: the physical position and the number shown.
struct ManualPageCounter {
  NonZero<uint64_t> physical = *NonZero<uint64_t>::make(1);
  uint64_t logical = 1;

  // Applies the page-counter updates whose start tags the frame holds, depth first; an update's
  // error ends the walk. `met`, if given, tells whether the frame holds any.
  SourceResult<void> visit(Engine& engine, const Frame& frame, bool* met = nullptr);
  // After a finished page: both counts advance, the physical one saturating.
  void step();
};

}  // namespace runel
