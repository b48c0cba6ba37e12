/*
 * Works out what a state holds at a location by replaying its updates. An update is an element
 * that carries the state's key; value_sequence queries those elements and folds them over the
 * initial value into a memoized list. From that list, value_at picks an entry by counting the
 * updates before a location, and final_value takes the last one. The calls made from the language,
 * get, at and final_, first consult their context or resolve their selector, then record an
 * introspection instead of reading the list themselves.
 */
#include "runel/library/introspection/state.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "runel/library/docs.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/memoized.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/dynamic.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/repr.h"
#include "runel/library/gen/introspection/state.gen.h"
#include "runel/library/introspection/introspector.h"
#include "runel/library/introspection/state_introspection.h"
#include "runel/timing/timing.h"

namespace runel {

// --- StateUpdate

void StateUpdate::hash(StableHasher& h) const {
  // The kind goes in first, so that setting a value and calling a function cannot feed the hasher
  // the same input.
  h.write_usize(static_cast<uint64_t>(m_kind));
  if (const Func* func = as_func()) {
    stable_hash(h, *func);
    return;
  }
  m_value.hash(h);
}

std::string StateUpdate::debug() const {
  if (const Value* value = as_set()) return "Set(" + value->debug() + ")";
  return "Func(" + debug_of(*as_func()) + ")";
}

CastInfo Reflect<StateUpdate>::input() { return CastInfo::type(types::function) + CastInfo::any(); }

HintedResult<StateUpdate> FromValue<StateUpdate>::from_value(Value v) {
  // Functions are tested first because the fallback accepts every value. A function passed here
  // therefore becomes an update to call, not a value to store.
  if (Reflect<Func>::castable(v)) return StateUpdate::func(RUNEL_TRY(FromValue<Func>::from_value(std::move(v))));
  return StateUpdate::set(std::move(v));
}

// --- State

Selector State::select() const {
  // Matches on the key alone: two states with the same key but different initial values find the
  // same update elements.
  FieldFilters filter;
  filter.push(FieldFilter{StateUpdateElem::kKeyField, Value(m_key)});
  return Selector::elem(StateUpdateElem::vtable(), std::move(filter));
}

namespace {

// Entry k is the value after the first k updates, so n updates give n + 1 entries. An initial
// value of 1, then a set to 5, then a function that adds one, give 1, 5, 6. The first function
// that fails ends the whole computation with its error, and no partial sequence is returned.
SourceResult<StateSequence> compute_state_sequence(const State& state, Engine& engine,
                                                   const Introspector& introspector) {
  Value value = state.init();
  QueryResult elems = introspector.query(state.select());
  StateSequence values;
  values.reserve(elems.size() + 1);
  values.push(value);
  for (const Content& elem : elems.as_slice()) {
    const StateUpdate& update = unpack<StateUpdateElem>(elem).update;
    if (const Value* set = update.as_set()) {
      value = *set;
    } else {
      // In an empty context: an update function that reads a state fails instead of asking for
      // the sequence it is part of.
      const Func& func = *update.as_func();
      SharedVec<Arg> items;
      // The old value can be moved out here: either the call's result replaces it or the error
      // leaves the function.
      items.push(Arg{std::nullopt, Spanned<Value>(std::move(value), func.span()), func.span()});
      Context empty;
      value = RUNEL_TRY(func.call_impl(engine, empty, Args(func.span(), std::move(items))));
    }
    values.push(value);
  }
  return values;
}

}  // namespace

SourceResult<StateSequence> State::value_sequence(Engine& engine, const Introspector& introspector) const {
  // Through the process-wide memo cache and not the introspector's own: every `context` body reads
  // through a tracked introspector of its own, and the memo cache reuses one sequence for all of
  // them as long as the query behind it answers alike.
  static auto* cache = new EngineCache<StateSequence>("state_value_sequence");
  StableHasher key;
  // Covers the initial value as well as the key. The updates found depend on the key only, but the
  // sequence starts from the initial value, so states that differ there must not share an entry.
  hash(key);
  // The sequence follows the introspector asked, which the memo cache tracks.
  Engine asking = engine.with_introspector(&introspector);
  // The computation asks the introspector of the engine it is handed, not the one passed to this
  // method, so that its lookups are the tracked ones.
  return memoized(*cache, std::move(key), asking,
                  [&](Engine& tracked) { return compute_state_sequence(*this, tracked, introspector_of(tracked)); });
}

SourceResult<Value> State::value_at(Engine& engine, const Introspector& introspector, Location location) const {
  StateSequence values = RUNEL_TRY(value_sequence(engine, introspector));
  // The number of updates before the location is the index: with 1, 5, 6 and one update before it,
  // the answer is 5. The bound keeps a larger count on the last entry, and the subtraction cannot
  // wrap because the sequence holds at least the initial value.
  size_t k = std::min(introspector.query_count_before(select(), location), values.size() - 1);
  return values[k];
}

SourceResult<Value> State::final_value(Engine& engine, const Introspector& introspector) const {
  StateSequence values = RUNEL_TRY(value_sequence(engine, introspector));
  return values.back();
}

SourceResult<Value> State::at(Engine& engine, Context& context, Span span, const LocatableSelector& selector) const {
  TimingScope timing("state.at", span.raw());
  // A selector that does not resolve to one location returns its error here, before the state is
  // asked.
  Location location = RUNEL_TRY(selector.resolve_unique(engine, context, span));
  return record_introspection(engine, StateAtIntrospection{*this, location, span});
}

SourceResult<Value> State::get(Engine& engine, Context& context, Span span) const {
  TimingScope timing("state.get", span.raw());
  HintedResult<Location> location = context.location();
  if (location.is_err()) return Err(location.error().into_diagnostics(span));
  return record_introspection(engine, StateAtIntrospection{*this, *location, span});
}

SourceResult<Value> State::final_(Engine& engine, Context& context, Span span) const {
  // The final value depends on no location, so this asks the context only for leave to introspect,
  // where `get` needs its location.
  HintedResult<void> known = context.introspect();
  if (known.is_err()) return Err(known.error().into_diagnostics(span));
  return record_introspection(engine, StateFinalIntrospection{*this, span});
}

// Changes no stored value: it returns an element with the key and the update, which counts once a
// query for the key finds it.
Content State::update(Span span, StateUpdate update) const {
  Content content = pack(StateUpdateElem{m_key, std::move(update)});
  // A span the content already has is kept.
  if (content.span().is_detached()) content.set_span(span);
  return content;
}

CompilerDiagnostic State::convergence_warning(Span span, const StateObservations& observations) const {
  SharedString observed = format_observations("values", observations, [](const SourceResult<Value>& value) {
    // Errors show as one fixed text, so runs that failed with different errors look the same in
    // the list.
    return value.is_ok() ? fmt::format("`{}`", value->repr().view()) : std::string("(errored)");
  });
  std::string message = fmt::format("value of `state({})` did not converge", repr::repr_str(m_key.view()).view());
  return CompilerDiagnostic::warning_at(span, SharedString(message))
      .and_hint(std::move(observed))
      .and_hint(SharedString(fmt::format("see {}/help/state-convergence for help", kDocsAddress)));
}

SharedString State::repr() const {
  return SharedString(fmt::format("state({}, {})", repr::repr_str(m_key.view()).view(), m_init.repr().view()));
}

void State::hash(StableHasher& h) const {
  h.write_str(m_key.view());
  m_init.hash(h);
}

// Feeds the same fields in the same order as the overload above; a field added to one belongs in
// the other too.
void State::hash(DynHasher& h) const {
  h.write_str(m_key.view());
  m_init.hash(h);
}

std::string State::debug() const { return fmt::format("State({:?}, {})", m_key.view(), m_init.debug()); }

bool Reflect<State>::castable(const Value& v) {
  return v.kind() == ValueKind::Dyn && v.as<DynValue>().downcast<State>() != nullptr;
}

HintedResult<State> FromValue<State>::from_value(Value v) {
  if (v.kind() == ValueKind::Dyn) {
    if (const State* state = v.as<DynValue>().downcast<State>()) return *state;
  }
  return Err(Reflect<State>::input().error(v));
}

// Boxes the State itself, the type that castable and from_value downcast to.
Value IntoValue<State>::into_value(State state) { return Value(DynValue::make(std::move(state))); }

void stable_hash(StableHasher& h, const SourceResult<Value>& value) { hash_sequence_answer(h, value); }

// --- The language's functions

namespace state {

State construct(Str key, Value init) { return State(std::move(key), std::move(init)); }

SourceResult<Value> get(Engine& engine, Context& context, Span span, State self) {
  return self.get(engine, context, span);
}

SourceResult<Value> at(Engine& engine, Context& context, Span span, State self, LocatableSelector selector) {
  return self.at(engine, context, span, selector);
}

SourceResult<Value> final_(Engine& engine, Context& context, Span span, State self) {
  return self.final_(engine, context, span);
}

Content update(Span span, State self, StateUpdate update) { return self.update(span, std::move(update)); }

}  // namespace state

}  // namespace runel
