// Recording introspections: `record_introspection` answers a question against the engine's
// introspector and leaves its record in the engine's sink; the kinds of question defined so far.
//
// A kind of record is a plain immutable struct that meets `Introspect`: its output type, its debug
// name and field names, `fields()` (std::tie of the fields in declaration order), `introspect`
// (the answer against an introspector) and `diagnose` (the warning when the answers did not
// settle). `RecordedKind<K>` is the one generic shared form. Only sources that record include
// this header.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "runel/library/diag.h"
#include "runel/library/engine/engine.h"
#include "runel/library/foundations/block.h"
#include "runel/library/foundations/content.h"
#include "runel/library/foundations/location.h"
#include "runel/library/foundations/selector.h"
#include "runel/library/introspection/introspect.h"
#include "runel/library/introspection/introspector.h"
#include "runel/syntax/span.h"
#include "runel/utils/hash.h"

namespace runel {

// What one record answered against each of the six introspectors of a history, in order.
template <class T>
using Observations = std::array<std::pair<const Introspector*, T>, 6>;

// "the following <noun> were observed:" then "\n- run 1: <text>" ... "\n- final: <text>".
SharedString format_observation_texts(std::string_view noun, const std::array<std::string, 6>& texts);

template <class T, class F>
SharedString format_observations(std::string_view noun, const Observations<T>& observations, F&& value_text) {
  std::array<std::string, 6> texts;
  for (size_t i = 0; i < 6; i++) texts[i] = std::string(value_text(observations[i].second));
  return format_observation_texts(noun, texts);
}

template <class K>
concept Introspect = requires(const K& kind, Engine& engine, const Introspector& introspector,
                              const Observations<typename K::Output>& observations) {
  { K::kName } -> std::convertible_to<std::string_view>;
  { K::kFieldNames.size() } -> std::convertible_to<size_t>;
  kind.fields();
  { kind.introspect(engine, introspector) } -> std::same_as<typename K::Output>;
  { kind.diagnose(observations) } -> std::same_as<CompilerDiagnostic>;
};

namespace record_detail {

std::string debug_field(u128 v);
std::string debug_field(Span span);
std::string debug_field(const Selector& selector);
inline std::string debug_field(Location location) { return location.debug(); }
inline std::string debug_field(Label label) { return label.debug(); }
template <class T>
  requires requires(const T& v) { v.debug(); }
std::string debug_field(const T& v) {
  return v.debug();
}

void hash_field(StableHasher& h, Span span);
template <class T>
void hash_field(StableHasher& h, const T& v) {
  stable_hash(h, v);
}

}  // namespace record_detail

// Whether two answers of one kind agree, as the stability test compares run 5 with the final
// document: by the kind's own `same_output` where it has one, else by their 128-bit stable hashes.
template <Introspect K>
bool same_outputs(const typename K::Output& a, const typename K::Output& b) {
  if constexpr (requires { K::same_output(a, b); }) {
    return K::same_output(a, b);
  } else {
    return hash128(a) == hash128(b);
  }
}

// A fallible single answer: which case it is, then the element's hash or the error text.
void stable_hash(StableHasher& h, const MessageResult<Content>& found);
// The errors of a failed sequence answer: their count, then each one's message and span.
void hash_errors(StableHasher& h, const Diagnostics& errors);
// A counter's or a state's answer: word 0 and the value, or word 1 and the errors.
template <class T>
void hash_sequence_answer(StableHasher& h, const SourceResult<T>& answer) {
  if (answer.is_ok()) {
    h.write_usize(0);
    stable_hash(h, *answer);
    return;
  }
  h.write_usize(1);
  hash_errors(h, answer.error());
}

template <Introspect K>
class RecordedKind final : public RecordedIntrospection {
 public:
  explicit RecordedKind(K kind) : m_kind(std::move(kind)) {}

  const K& kind() const { return m_kind; }

  // The kind's name, then its fields in parentheses (`PageIntrospection(Location(3), Span(9))`);
  // a kind with `kNamedDebug` writes them with their names in braces.
  std::string describe() const override {
    constexpr bool named = requires { K::kNamedDebug; };
    std::string out(K::kName);
    out += named ? " { " : "(";
    size_t i = 0;
    auto write = [&](const auto& field) {
      if (i > 0) out += ", ";
      if constexpr (named) {
        out += K::kFieldNames[i];
        out += ": ";
      }
      out += record_detail::debug_field(field);
      i++;
    };
    std::apply([&](const auto&... field) { (write(field), ...); }, m_kind.fields());
    out += named ? " }" : ")";
    return out;
  }
  u128 kind_id() const override { return kKindId; }
  const void* as_any() const override { return &m_kind; }
  // Asks all six introspectors before comparing; only run 5 and the final answer decide.
  std::optional<CompilerDiagnostic> check(Engine& env, const IntrospectorHistory& history) const override {
    Observations<typename K::Output> seen = observe(env, history, std::make_index_sequence<6>());
    if (same_outputs<K>(seen[4].second, seen[5].second)) return std::nullopt;
    return m_kind.diagnose(seen);
  }
  bool equals(const RecordedIntrospection& other) const override {
    if (other.kind_id() != kKindId) return false;
    return m_kind.fields() == static_cast<const K*>(other.as_any())->fields();
  }
  void hash_into(StableHasher& h) const override {
    h.write_u64(static_cast<uint64_t>(kKindId));
    std::apply([&](const auto&... field) { (record_detail::hash_field(h, field), ...); }, m_kind.fields());
  }

 private:
  // Outputs need not have a default, so the six are made in place, in order.
  template <size_t... I>
  Observations<typename K::Output> observe(Engine& env, const IntrospectorHistory& history,
                                           std::index_sequence<I...>) const {
    return {{{history.entries[I], ask(env, *history.entries[I])}...}};
  }
  // On a throwaway sink: what re-asking warns or records is never reported. On a fresh route: the
  // depth and files of whoever asks for the check do not bound the answer.
  typename K::Output ask(const Engine& env, const Introspector& introspector) const {
    Sink throwaway;
    Route route = Route::fresh(env.route);
    Engine engine = env.with_sink(throwaway).with_route(route).with_introspector(&introspector);
    return m_kind.introspect(engine, introspector);
  }

  static constexpr u128 kKindId = detail::fnv128(K::kName);
  K m_kind;
};

// Answers `record` against the engine's introspector, pushes its record and returns the answer
// (an error answer too: the record is kept all the same).
template <Introspect K>
typename K::Output record_introspection(Engine& engine, K record) {
  typename K::Output output = record.introspect(engine, introspector_of(engine));
  engine.sink.introspection(std::make_shared<const RecordedKind<K>>(std::move(record)));
  return output;
}

// Where a measured element stands: the previous document's element with the same key nearest the
// anchor.
struct MeasureIntrospection {
  using Output = std::optional<Location>;
  static constexpr std::string_view kName = "MeasureIntrospection";
  static constexpr bool kNamedDebug = true;
  static constexpr std::array<std::string_view, 4> kFieldNames{"key", "base", "measure_span", "elem_span"};

  u128 key;
  Location base;
  Span measure_span;
  Span elem_span;

  auto fields() const { return std::tie(key, base, measure_span, elem_span); }
  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "a measured element did not stabilize", with one hint, and a second at `elem_span` when that
  // is not detached.
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

namespace query_detail {

// The fields and the field names every selector query shares.
struct SelectorQuestion {
  static constexpr std::array<std::string_view, 2> kFieldNames{"selector", "span"};

  Selector selector;
  Span span;

  auto fields() const { return std::tie(selector, span); }
};

}  // namespace query_detail

// The one element a locatable selector names.
struct QueryUniqueIntrospection : query_detail::SelectorQuestion {
  using Output = MessageResult<Content>;
  static constexpr std::string_view kName = "QueryUniqueIntrospection";

  Output introspect(Engine& engine, const Introspector& introspector) const;
  // "query for a unique <target> did not stabilize", with the counts when the element came or went.
  CompilerDiagnostic diagnose(const Observations<Output>& observations) const;
};

}  // namespace runel
