/*
 * Lays out one paragraph element as a fragment of lines, going through the paragraph memo. Control
 * narrows from the `layout_par` overloads, which fill in the style digest and then the memo key,
 * to `layout_par_at`, which hands the memo a callback that realizes the body and lays its children
 * out inline. A caller that already holds the digest or the key can enter further down and skip
 * that hashing.
 */
#include "runel/layout/flow_par.h"

#include <utility>

#include "layout_memo.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/layout/layout_keys.h"

namespace runel {

namespace {

SourceResult<Fragment> layout_par_body(Engine& outer, const Content& par, const Locator& locator, StyleChain styles,
                                       Size region, bool expand, std::optional<ParSituation> situation) {
  Route route = Route::extend(outer.route);
  Engine engine = outer.with_route(route);
  // Realization and inline layout both draw from this one split, in that order, so changing the
  // order changes which locations elements get.
  SplitLocator split = locator.split();
  const ParElem& elem = unpack<ParElem>(par);
  // The children point into the arenas, which live until the lines are laid out.
  RealizeArenas arenas;
  RealizedPairs children =
      RUNEL_TRY(engine.routines.realize(RealizeMode::paragraph(), engine, split, arenas, elem.body, styles));
  return layout_inline_impl(engine, children, split, styles, region, expand, situation,
                            par_base_config(elem, styles));
}

}  // namespace

InlineBaseConfig par_base_config(const ParElem& par, StyleChain styles) {
  InlineBaseConfig base;
  base.justify = par.justify_with(styles);
  base.linebreaks = par.linebreaks_with(styles);
  base.first_line_indent = par.first_line_indent_with(styles);
  // Resolved to an absolute length here, unlike the first-line indent, which is passed on as read.
  base.hanging_indent = par.hanging_indent_with(styles).resolve(styles);
  return base;
}

SourceResult<Fragment> layout_par(Engine& engine, const Content& par, const Locator& locator, StyleChain styles,
                                  Size region, bool expand, std::optional<ParSituation> situation) {
  return layout_par(engine, par, locator, styles, chain_digest(styles), region, expand, situation);
}

// `chain` must be the digest of `styles`: the key is made from the digest, but the lines are laid
// out with `styles`.
SourceResult<Fragment> layout_par(Engine& engine, const Content& par, const Locator& locator, StyleChain styles,
                                  u128 chain, Size region, bool expand, std::optional<ParSituation> situation) {
  return layout_par_at(engine, par, locator, styles, paragraph_memo_key(par, chain, region, expand, situation, engine),
                       region, expand, situation);
}

// The locator is no part of this key; `layout_par_at` hands it to the memo separately.
u128 paragraph_memo_key(const Content& par, u128 chain, Size region, bool expand,
                        std::optional<ParSituation> situation, const Engine& engine) {
  StableHasher h;
  write_paragraph_key(h, par, chain, region, expand, situation);
  return memoized_key(std::move(h), engine);
}

// `memo_key` must come from these same arguments, since nothing here compares them.
SourceResult<Fragment> layout_par_at(Engine& engine, const Content& par, const Locator& locator, StyleChain styles,
                                     u128 memo_key, Size region, bool expand, std::optional<ParSituation> situation) {
  return memoized_layout_at(paragraph_cache(), memo_key, engine, &locator,
                            [&](Engine& tracked, const Locator& linked) {
                              // Uses the memo's `tracked` engine and `linked` locator, not the
                              // caller's own.
                              return layout_par_body(tracked, par, linked, styles, region, expand, situation);
                            });
}

}  // namespace runel
