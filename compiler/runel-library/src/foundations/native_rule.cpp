/*
 * Keeps the built-in show functions in a table keyed by element vtable address and target, and
 * runs them. `new_` fills the table through `insert`, `get` hands out the entry for a content's
 * own vtable, and `apply` compares that vtable once more before calling the function. A pair
 * without an entry is an ordinary empty result, whereas a pair entered twice, or a rule applied to
 * another element, is fatal.
 */
#include "runel/library/foundations/native_rule.h"

#include <algorithm>
#include <string>
#include <vector>

#include "runel/library/diag.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/content_value.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/foundations/context.gen.h"
#include "runel/library/gen/introspection/counter.gen.h"
#include "runel/library/gen/introspection/metadata.gen.h"
#include "runel/library/gen/introspection/state.gen.h"
#include "runel/library/gen/model/asset.gen.h"
#include "runel/library/gen/model/document.gen.h"
#include "runel/library/gen/model/outline.gen.h"
#include "runel/library/model/document.h"
#include "runel/utils/fatal.h"

namespace runel {

namespace {

// The context element's function, called where the element ended up.
SourceResult<Content> show_context(const Content& content, Engine& engine, StyleChain styles) {
  // `func` refers into `content`, so the content has to outlive the call below.
  const Func& func = unpack<ContextElem>(content).func;
  Context context(content.header().location, styles);
  // A closure's call is memoised inside `call_impl`, which tracks what it reads of the context.
  Value value = RUNEL_TRY(func.call_impl(engine, context, Args(func.span())));
  return display(std::move(value));
}

// The counter's value where the element ended up, shown as content.
SourceResult<Content> show_counter_display(const Content& content, Engine& engine, StyleChain styles) {
  const CounterDisplayElem& elem = unpack<CounterDisplayElem>(content);
  Context context(content.header().location, styles);
  Value value = RUNEL_TRY(elem.counter.display(engine, context, content.span(), elem.numbering,
                                               Smart<LocatableSelector>::auto_(), elem.both));
  return display(std::move(value));
}

SourceResult<Content> show_nothing(const Content&, Engine&, StyleChain) { return Content::empty(); }

// Registering a function that fails gives the user an error with a hint at the element's span;
// without an entry, `get` would just return empty.
SourceResult<Content> reject_asset(const Content& content, Engine&, StyleChain) {
  return Err(Diagnostics{CompilerDiagnostic::error_at_str(content.span(), "assets are only supported in the bundle target")
                             .and_hint_str("try enabling the bundle target")});
}

}  // namespace

// Vtables are compared by address. The check comes first because functions such as `show_context`
// unpack the content as one concrete element type.
SourceResult<Content> NativeShowRule::apply(const Content& content, Engine& engine, StyleChain styles) const {
  if (&content.vtable() != element) fatal("internal error: a native show rule was applied to another element");
  return rule(content, engine, styles);
}

NativeRuleMap NativeRuleMap::new_() {
  NativeRuleMap map;
  for (Target target : {Target::Paged, Target::Html, Target::Bundle}) {
    map.insert(ContextElem::vtable(), target, show_context);
    map.insert(CounterDisplayElem::vtable(), target, show_counter_display);
    map.insert(CounterUpdateElem::vtable(), target, show_nothing);
    map.insert(StateUpdateElem::vtable(), target, show_nothing);
    map.insert(MetadataElem::vtable(), target, show_nothing);
    map.insert(PrefixInfo::vtable(), target, show_nothing);
  }
  // The bundle target gets no entry for these two elements, so `get` returns empty for them there.
  for (Target target : {Target::Paged, Target::Html}) {
    map.insert(AssetElem::vtable(), target, reject_asset);
    map.insert(DocumentElem::vtable(), target, document::reject_outside_bundle);
  }
  return map;
}

void NativeRuleMap::insert(const ContentVtable& element, Target target, NativeShowRule::Rule rule) {
  // `emplace` leaves an existing entry untouched and reports false, so a second rule for the same
  // pair cannot silently replace the first.
  bool fresh = m_rules.emplace(std::pair(&element, target), NativeShowRule{&element, rule}).second;
  if (!fresh) {
    fatal("duplicate native show rule for `" + std::string(element.name) + "` on " +
          std::string(debug_name(target)) + " target");
  }
}

std::optional<NativeShowRule> NativeRuleMap::get(Target target, const Content& content) const {
  auto found = m_rules.find(std::pair(&content.vtable(), target));
  if (found == m_rules.end()) return std::nullopt;
  return found->second;
}

void NativeRuleMap::hash(StableHasher& h) const {
  // The map's order is its own; sorting makes equal maps hash alike.
  std::vector<std::pair<std::pair<const ContentVtable*, Target>, NativeShowRule::Rule>> rules;
  rules.reserve(m_rules.size());
  for (const auto& [key, rule] : m_rules) rules.emplace_back(key, rule.rule);
  // `std::less` gives a total order even for pointers to unrelated objects, which the built-in `<`
  // does not promise. The target breaks ties, and since the pairs are unique map keys, the
  // function need not take part.
  std::sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) {
    if (a.first.first != b.first.first) return std::less<const void*>()(a.first.first, b.first.first);
    return a.first.second < b.first.second;
  });
  h.write_length_prefix(rules.size());
  for (const auto& [key, rule] : rules) {
    // Elements and functions count by address, so two maps hash alike when they bind the same
    // pairs to the same functions.
    h.write_usize(reinterpret_cast<uintptr_t>(key.first));
    h.write_usize(static_cast<uint64_t>(key.second));
    h.write_usize(reinterpret_cast<uintptr_t>(rule));
    h.write_usize(0);
  }
}

}  // namespace runel
