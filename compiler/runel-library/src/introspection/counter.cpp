#include "runel/library/introspection/counter.h"

#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/array.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/introspection/counter.gen.h"
#include "runel/library/gen/layout/page.gen.h"
#include "runel/library/introspection/tag.h"
#include "runel/library/layout/frame.h"

namespace runel {

namespace {

constexpr uint64_t kCounterLargestExactInt = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

SourceResult<void> counter_display_unsupported(Span span) {
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(span, "displaying counters is not supported yet")});
}

}  // namespace

// --- CounterKey

void CounterKey::hash(StableHasher& h) const {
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
  return Value(Func::from(Element(PageElem::vtable())));
}

// --- CounterState

CounterState CounterState::init(bool page) { return CounterState(Numbers{page ? 1u : 0u}); }

void CounterState::step(NonZero<uint64_t> level, uint64_t by) {
  const size_t at = static_cast<size_t>(level.get());
  while (m_numbers.size() < at) m_numbers.push_back(0);
  uint64_t& number = m_numbers[at - 1];
  number = number > std::numeric_limits<uint64_t>::max() - by ? std::numeric_limits<uint64_t>::max() : number + by;
  m_numbers.resize(at);
}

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
  for (uint64_t n : m_numbers) {
    Value number = n > kCounterLargestExactInt ? Value(static_cast<double>(n)) : Value(static_cast<int64_t>(n));
    items.push(Arg{std::nullopt, Spanned<Value>(std::move(number), func.span()), func.span()});
  }
  Context empty;
  Value result = RUNEL_TRY(func.call_impl(engine, empty, Args(func.span(), std::move(items))));
  HintedResult<CounterState> state = FromValue<CounterState>::from_value(std::move(result));
  if (state.is_err()) return Err(state.error().into_diagnostics(func.span()));
  *this = state.release_value();
  return {};
}

SharedString CounterState::numbers_text() const { return SharedString(fmt::format("{}", fmt::join(m_numbers, ", "))); }

void CounterState::hash(StableHasher& h) const {
  h.write_length_prefix(m_numbers.size());
  for (uint64_t n : m_numbers) h.write_u64(n);
}

std::string CounterState::debug() const { return fmt::format("CounterState([{}])", fmt::join(m_numbers, ", ")); }

CastInfo Reflect<CounterState>::input() { return CastInfo::type(types::int_) + CastInfo::type(types::array); }

bool Reflect<CounterState>::castable(const Value& v) {
  return v.kind() == ValueKind::Int || v.kind() == ValueKind::Array;
}

HintedResult<CounterState> FromValue<CounterState>::from_value(Value v) {
  if (v.kind() == ValueKind::Int) return CounterState(CounterState::Numbers{RUNEL_TRY(FromValue<uint64_t>::from_value(v))});
  if (v.kind() != ValueKind::Array) return Err(Reflect<CounterState>::input().error(v));
  CounterState::Numbers numbers;
  for (const Value& item : v.as<Array>()) numbers.push_back(RUNEL_TRY(FromValue<uint64_t>::from_value(item)));
  return CounterState(std::move(numbers));
}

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

HintedResult<CounterUpdate> FromValue<CounterUpdate>::from_value(Value v) {
  if (Reflect<Func>::castable(v)) return CounterUpdate::func(RUNEL_TRY(FromValue<Func>::from_value(std::move(v))));
  if (Reflect<CounterState>::castable(v)) {
    return CounterUpdate::set(RUNEL_TRY(FromValue<CounterState>::from_value(std::move(v))));
  }
  return Err(Reflect<CounterUpdate>::input().error(v));
}

// --- Counter

Content Counter::update(Span span, CounterUpdate update) const {
  Content content = pack(CounterUpdateElem{m_key, std::move(update)});
  if (content.span().is_detached()) content.set_span(span);
  return content;
}

SourceResult<Value> Counter::display(Engine&, Context&, Span span, Smart<Numbering>, Smart<LocatableSelector>,
                                     bool) const {
  RUNEL_TRY(counter_display_unsupported(span));
  return Value::none();
}

SourceResult<Content> Counter::display_at(Engine&, Location, StyleChain, const Numbering&, Span span) const {
  RUNEL_TRY(counter_display_unsupported(span));
  return Content::empty();
}

// --- ManualPageCounter

SourceResult<void> ManualPageCounter::visit(Engine& engine, const Frame& frame) {
  // Items still to visit, innermost group last, so deep nesting costs heap and not stack.
  std::vector<std::span<const FrameEntry>> pending{frame.items()};
  while (!pending.empty()) {
    std::span<const FrameEntry>& items = pending.back();
    if (items.empty()) {
      pending.pop_back();
      continue;
    }
    const FrameItem& item = items.front().second;
    items = items.subspan(1);
    if (const GroupItem* group = item.as_group()) {
      pending.push_back(group->frame.items());
      continue;
    }
    const Tag* tag = std::get_if<Tag>(&item.value);
    if (!tag || !tag->as_start()) continue;
    const Content& elem = tag->as_start()->elem;
    if (&elem.vtable() != &CounterUpdateElem::vtable()) continue;
    const CounterUpdateElem& update = unpack<CounterUpdateElem>(elem);
    if (update.key.kind() != CounterKey::Kind::Page) continue;
    CounterState state(CounterState::Numbers{logical});
    RUNEL_TRY(state.update(engine, update.update));
    logical = state.leading_number();
  }
  return {};
}

void ManualPageCounter::step() {
  if (physical.get() < std::numeric_limits<uint64_t>::max()) physical = *NonZero<uint64_t>::make(physical.get() + 1);
  logical += 1;
}

std::optional<CounterUpdate> CounterUpdateElem::count_update(const Content& elem) {
  return unpack<CounterUpdateElem>(elem).update;
}

}  // namespace runel
