/*
 * Answers document queries through introspection types, each pairing a lookup on the introspector
 * with a diagnosis for answers that keep changing. The `query` function checks the context,
 * records its question and wraps the found elements in an array. For a diagnosis, each type
 * phrases its own opening and reduces six observations to element counts, and finish_query_warning
 * turns both into one warning with an optional hint.
 */
#include "runel/library/introspection/query.h"

#include <string>
#include <utility>

#include <fmt/format.h>

#include "runel/library/foundations/array.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/value.h"
#include "runel/library/gen/introspection/query.gen.h"

namespace runel {

namespace {

// How many elements each run found by a single-element question: one or none.
template <class T>
std::array<size_t, 6> single_query_counts(const Observations<T>& observations) {
  std::array<size_t, 6> counts{};
  for (size_t i = 0; i < 6; i++) counts[i] = observations[i].second.has_value() ? 1 : 0;
  return counts;
}

CompilerDiagnostic unique_query_warning(const Selector& selector, Span span,
                                        const Observations<MessageResult<Content>>& observations) {
  std::string start = fmt::format("query for a unique {}", describe_query_target(selector, "element").view());
  std::array<size_t, 6> counts{};
  // An error counts as 0 whatever its message says, so two runs that fail for different reasons
  // show the same number.
  for (size_t i = 0; i < 6; i++) counts[i] = observations[i].second.is_ok() ? 1 : 0;
  return finish_query_warning(start, span, counts);
}

}  // namespace

// The leading 0 or 1 keeps a found element and an error apart, so a change from one to the other
// shows in the hash.
void stable_hash(StableHasher& h, const MessageResult<Content>& found) {
  if (found.is_ok()) {
    h.write_usize(0);
    found.value().hash(h);
  } else {
    h.write_usize(1);
    h.write_str(found.error().view());
  }
}

SharedString describe_query_target(const Selector& selector, std::string_view word) {
  if (std::optional<Element> element = selector.element()) {
    // With the word "elements" and an element named heading, a filter gives "matching heading
    // elements" and no filter gives "heading elements".
    if (selector.filter()) return SharedString(fmt::format("matching {} {}", element->name(), word));
    return SharedString(fmt::format("{} {}", element->name(), word));
  }
  if (const Label* label = selector.as<Label>()) {
    return SharedString(fmt::format("{} labelled `{}`", word, label->repr().view()));
  }
  return SharedString(fmt::format("{} matching `{}`", word, selector.repr().view()));
}

CompilerDiagnostic finish_query_warning(std::string_view start, Span span, const std::array<size_t, 6>& counts) {
  CompilerDiagnostic warning =
      CompilerDiagnostic::warning_at(span, SharedString(fmt::format("{} did not stabilize", start)));
  // Entries 4 and 5 are the last two observations. If both counted 3, the number is not what
  // changed between them, so the list of counts would explain nothing and is left out. With 2 and
  // then 3, all six counts go into a hint.
  if (hash128(counts[4]) == hash128(counts[5])) return warning;
  Observations<size_t> seen{};
  for (size_t i = 0; i < 6; i++) seen[i].second = counts[i];
  return std::move(warning).and_hint(
      format_observations("numbers of elements", seen, [](size_t count) { return std::to_string(count); }));
}

QueryIntrospection::Output QueryIntrospection::introspect(Engine&, const Introspector& introspector) const {
  return introspector.query(selector);
}

CompilerDiagnostic QueryIntrospection::diagnose(const Observations<Output>& observations) const {
  std::array<size_t, 6> counts{};
  for (size_t i = 0; i < 6; i++) counts[i] = observations[i].second.size();
  // Equal last counts put the blame on which elements were found ("query for"), differing ones on
  // how many ("number of"). Finish_query_warning compares the same two entries, so the wording and
  // the hint agree.
  std::string_view opening = counts[4] == counts[5] ? "query for" : "number of";
  std::string start = fmt::format("{} {}", opening, describe_query_target(selector, "elements").view());
  return finish_query_warning(start, span, counts);
}

QueryFirstIntrospection::Output QueryFirstIntrospection::introspect(Engine&, const Introspector& introspector) const {
  return introspector.query_first(selector);
}

CompilerDiagnostic QueryFirstIntrospection::diagnose(const Observations<Output>& observations) const {
  std::string start = fmt::format("query for the first {}", describe_query_target(selector, "element").view());
  return finish_query_warning(start, span, single_query_counts(observations));
}

QueryLabelIntrospection::Output QueryLabelIntrospection::introspect(Engine&, const Introspector& introspector) const {
  MessageResult<const Content*> found = introspector.query_label(label);
  if (found.is_err()) return Err(found.release_error());
  // The introspector answers with a pointer, while the output holds a Content of its own and does
  // not keep that pointer.
  return **found;
}

CompilerDiagnostic QueryLabelIntrospection::diagnose(const Observations<Output>& observations) const {
  // Wrapping the label in a selector reuses the unique query's wording, which then reads "query
  // for a unique element labelled" and the label.
  return unique_query_warning(Selector::label(label), span, observations);
}

QueryUniqueIntrospection::Output QueryUniqueIntrospection::introspect(Engine&, const Introspector& introspector) const {
  return introspector.query_unique(selector);
}

CompilerDiagnostic QueryUniqueIntrospection::diagnose(const Observations<Output>& observations) const {
  return unique_query_warning(selector, span, observations);
}

namespace introspection {

HintedResult<Array> query(Engine& engine, Context& context, Span span, LocatableSelector target) {
  // Comes first, so that a context that refuses introspection returns its error before any
  // question is recorded.
  RUNEL_TRY(context.introspect());
  QueryResult found = record_introspection(engine, QueryIntrospection{{std::move(target).into_selector(), span}});
  // The elements are shared, not copied: each item is one more handle on its box.
  SharedVec<Value> items;
  items.reserve(found.size());
  for (const Content& elem : found.as_slice()) items.push(Value(elem));
  return Array(std::move(items));
}

}  // namespace introspection

}  // namespace runel
