// Show rules: which rule (the document's or the target's native one) shows an element, the
// element's preparation the first time realization meets it, and the realization of the rule's
// output between the element's introspection tags.
#include <optional>
#include <utility>

#include "runel/library/engine/sink.h"
#include "runel/library/foundations/capability_tables.h"
#include "runel/library/foundations/content_field.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/native_rule.h"
#include "runel/library/foundations/recipe.h"
#include "runel/library/gen/foundations/context.gen.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/introspection/tag.h"
#include "runel/timing/timing.h"
#include "runel/utils/fatal.h"
#include "state.h"

namespace runel::realization {

namespace {

// The rule chosen for an element, if any.
struct ShowStep {
  const Recipe* recipe = nullptr;  // a rule of the document
  RecipeIndex index = 0;
  std::optional<NativeShowRule> native;

  bool chosen() const { return recipe || native; }
};

struct Verdict {
  bool prepared = false;
  // The styles of show-set rules, outermost first.
  Styles map;
  ShowStep step;
};

bool needs_preparation(const Content& content) {
  if (content.header().label || content.header().location) return true;
  const ElemTraits traits = elem_traits(content.vtable());
  return traits.show_set || traits.locatable || traits.tagged || traits.synthesize;
}

std::optional<Verdict> verdict(RealizeState& state, const Content& content, StyleChain styles) {
  Verdict verdict;
  verdict.prepared = content.is_prepared();

  // Selectors with field filters may read fields that only synthesis fills in; without any show
  // rule in the chain there is nothing to match, and the native rule depends on the kind alone.
  std::optional<Content> synthesized;
  if (!verdict.prepared && styles.has_recipes()) {
    if (const SynthesizeImpl* table = elem_traits(content.vtable()).synthesize) {
      Content copy = content;
      (void)table->synthesize(copy, *state.engine, styles);
      synthesized = std::move(copy);
    }
  }
  const Content& target = synthesized ? *synthesized : content;

  // Most chains hold no recipe, and then the walk ends right away.
  size_t seen = 0;
  std::optional<size_t> total;
  styles.walk_recipes([&](const HashedStyle& entry) {
    const Recipe* recipe = entry.style().recipe();
    size_t r = seen++;
    if (!recipe->selector() || !recipe->selector()->matches(target, styles)) return false;
    if (const Styles* show_set = recipe->transformation().styles()) {
      if (!verdict.prepared) verdict.map.apply(*show_set);
      return false;
    }
    if (verdict.step.chosen()) return false;
    if (!total) total = styles.count_recipes();
    RecipeIndex index = *total - r;
    if (target.is_guarded(index)) return false;
    verdict.step.recipe = recipe;
    verdict.step.index = index;
    return verdict.prepared;
  });

  if (!verdict.step.chosen()) {
    verdict.step.native = native_rule(*state.engine->routines.rules, target, styles);
  }

  if (!verdict.step.chosen() && verdict.map.empty() && (verdict.prepared || !needs_preparation(content))) {
    return std::nullopt;
  }
  return verdict;
}

// The introspection tags of a prepared element, kept in the arenas.
struct Tags {
  const Content* start = nullptr;
  const Content* end = nullptr;
};

// Location, show-set styles, synthesis, materialised fields and tags, on the content in place.
SourceResult<Tags> prepare(RealizeState& state, Content& elem, StyleChain styles, Styles& map) {
  const ElemTraits traits = elem_traits(elem.vtable());

  bool had_location = elem.header().location.has_value();
  bool locatable = traits.locatable;
  bool tagged = traits.tagged;
  bool labelled = elem.header().label.has_value();
  const bool locates = !had_location && (locatable || labelled || tagged);
  // The element's hash as it came in keys its location and its end tag; only located elements have
  // either, and most prepared elements are not (nothing below gives the element a location).
  u128 key = 0;
  if (had_location || locates) {
    StableHasher hasher;
    elem.hash(hasher);
    key = hasher.finish128();
  }
  if (locates) elem.set_location(next_element_location(state, key, elem.span()));

  // User show-set rules come after the element's own, so they win.
  if (const ShowSetImpl* table = traits.show_set) {
    Styles own = table->show_set(elem, styles);
    map.apply(std::move(own));
  }
  StyleChain chain = styles.chain(map);
  if (const SynthesizeImpl* table = traits.synthesize) {
    RUNEL_TRY(table->synthesize(elem, *state.engine, chain));
  }
  materialize(elem, chain);

  Tags tags;
  if (elem.header().location) {
    TagFlags flags{locatable || labelled || had_location, tagged};
    auto [start, end] = Tag::pair(elem, key, flags);
    auto [start_content, end_content] = TagElem::packed_pair(std::move(start), std::move(end));
    tags.start = &arena_store(state, std::move(start_content));
    tags.end = &arena_store(state, std::move(end_content));
  }
  elem.mark_prepared();
  return tags;
}

// Replaces the element by the rule's output; a failing rule shows nothing and its errors wait in
// the sink.
void apply_step(RealizeState& state, const ShowStep& step, Content& elem, StyleChain chain) {
  Engine& engine = *state.engine;
  SourceResult<Content> result = [&]() -> SourceResult<Content> {
    if (step.recipe) {
      Context context(elem.header().location, chain);
      Content guarded = std::move(elem).guarded(step.index);
      return step.recipe->apply(engine, context, std::move(guarded));
    }
    TimingScope scope(elem.elem().name().data(), elem.span().raw());
    Span span = elem.span();
    Content shown = RUNEL_TRY(step.native->apply(elem, engine, chain));
    return std::move(shown).spanned(span);
  }();
  if (result.is_ok()) {
    elem = result.release_value();
    return;
  }
  engine.sink.delayed_errors(result.error());
  elem = Content::empty();
}

}  // namespace

SourceResult<bool> apply_show_rules(RealizeState& state, const Content& content, StyleChain styles) {
  Content* owned = std::exchange(state.handed_over, nullptr);
  if (owned != &content) owned = nullptr;
  std::optional<Verdict> found = verdict(state, content, styles);
  if (!found) return false;
  Verdict& v = *found;

  // The content itself may be taken over below: a handed-over container is prepared and shown in
  // its own arena slot, anything else in a new one.
  const Span span = content.span();
  const bool is_context = content.is<ContextElem>();
  Content& stored = owned ? *owned : state.arenas.content.store(content);
  Tags tags;
  if (!v.prepared) tags = RUNEL_TRY(prepare(state, stored, styles, v.map));
  if (v.step.chosen()) apply_step(state, v.step, stored, styles.chain(v.map));

  if (tags.start) RUNEL_TRY(realize_content(state, *tags.start, styles));

  // Show-rule output stands inside the rule, and so inside a container, unless a context
  // expression produced it.
  bool outside = state.outside;
  state.outside = outside && is_context;

  Engine* outer_engine = state.engine;
  Route route = Route::extend(outer_engine->route);
  if (HintedResult<void> depth = route.check_show_depth(); !depth.is_ok()) {
    return Err(depth.error().into_diagnostics(span));
  }
  Engine nested = outer_engine->with_route(route);
  state.engine = &nested;
  SourceResult<void> realized = realize_styled_owned(state, stored, std::move(v.map), styles);
  state.engine = outer_engine;
  state.outside = outside;
  RUNEL_TRY(std::move(realized));

  if (tags.end) RUNEL_TRY(realize_content(state, *tags.end, styles));
  return true;
}

}  // namespace runel::realization
