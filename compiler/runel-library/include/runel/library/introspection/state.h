// States: a key and an initial value (State), and a change to one (StateUpdate).
//
// Both are values: copying shares the key, the value or the function they hold (reference
// increments), and any thread may read them. A state's value is never stored: it is computed from
// the previous layout's document through one shared sequence of values per state and document
// (`State::value_sequence`), from the state's own initial value and every update with its key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "runel/library/diag.h"
#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/func.h"
#include "runel/library/foundations/location.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/foundations/str.h"
#include "runel/library/foundations/value.h"
#include "runel/syntax/span.h"

namespace runel {

class Context;
class Introspector;
struct Engine;

class StateUpdate {
 public:
  enum class Kind : uint8_t { Set, Func };

  // Set(none).
  StateUpdate() = default;
  static StateUpdate set(Value value) { return StateUpdate(Kind::Set, std::move(value)); }
  static StateUpdate func(Func func) { return StateUpdate(Kind::Func, Value(std::move(func))); }

  Kind kind() const { return m_kind; }
  const Value* as_set() const { return m_kind == Kind::Set ? &m_value : nullptr; }
  const Func* as_func() const { return m_kind == Kind::Func ? &m_value.as<Func>() : nullptr; }

  // Which case, then the value or the function.
  void hash(StableHasher& h) const;
  std::string debug() const;
  friend bool operator==(const StateUpdate&, const StateUpdate&) = default;

 private:
  // A function travels as a function value: one payload for both cases keeps the update as cheap
  // to move as a value.
  StateUpdate(Kind kind, Value value) : m_kind(kind), m_value(std::move(value)) {}

  Kind m_kind = Kind::Set;
  Value m_value;
};

// A function, type or symbol goes through the function cast (and fails with its error); every
// other value sets. A function is therefore never a state's value through an update.
template <>
struct Reflect<StateUpdate> {
  static CastInfo input();
  static CastInfo output() { return input(); }
  static bool castable(const Value&) { return true; }
};
template <>
struct FromValue<StateUpdate> {
  static HintedResult<StateUpdate> from_value(Value v);
};

// Entry 0 is the initial value, entry k the value after the k-th update, in document order.
using StateSequence = SharedVec<Value>;
// What a state record answered against each introspector of a history (see record.h).
using StateObservations = std::array<std::pair<const Introspector*, SourceResult<Value>>, 6>;

class State {
 public:
  State(Str key, Value init) : m_key(std::move(key)), m_init(std::move(init)) {}

  const Str& key() const { return m_key; }
  const Value& init() const { return m_init; }

  // The update elements with this state's key.
  Selector select() const;
  // The values over the introspector's document, memoised: every reader whose query of the
  // updates answers alike shares one computation. An update function's error ends it.
  SourceResult<StateSequence> value_sequence(Engine& engine, const Introspector& introspector) const;
  // The value at the location and the final value, answered by the introspector (not recorded:
  // the records and the methods below record).
  SourceResult<Value> value_at(Engine& engine, const Introspector& introspector, Location location) const;
  SourceResult<Value> final_value(Engine& engine, const Introspector& introspector) const;

  // The methods: the value at the one element the selector names, at the context's location, and
  // at the document's end (a known context suffices, no location is needed).
  SourceResult<Value> at(Engine& engine, Context& context, Span span, const LocatableSelector& selector) const;
  SourceResult<Value> get(Engine& engine, Context& context, Span span) const;
  SourceResult<Value> final_(Engine& engine, Context& context, Span span) const;

  // An update element with this state's key (not its initial value) and the update, at `span`.
  Content update(Span span, StateUpdate update) const;

  // "value of `state(\"x\")` did not converge", with the values each run observed and the help
  // page about state convergence.
  CompilerDiagnostic convergence_warning(Span span, const StateObservations& observations) const;

  static Type native_type() { return Type(types::state); }
  // "state(\"x\", 0)".
  SharedString repr() const;
  // The key, then the initial value.
  void hash(StableHasher& h) const;
  void hash(DynHasher& h) const;
  std::string debug() const;
  // The key decides alone when it differs; then the language's equality of the initial values.
  friend bool operator==(const State& a, const State& b) { return a.m_key == b.m_key && a.m_init == b.m_init; }

 private:
  Str m_key;
  Value m_init;
};

// Only a state; anything else fails with the mismatch naming state.
template <>
struct Reflect<State> {
  static CastInfo input() { return CastInfo::type(types::state); }
  static CastInfo output() { return input(); }
  static bool castable(const Value& v);
};
template <>
struct FromValue<State> {
  static HintedResult<State> from_value(Value v);
};
template <>
struct IntoValue<State> {
  static Value into_value(State state);
};

}  // namespace runel
