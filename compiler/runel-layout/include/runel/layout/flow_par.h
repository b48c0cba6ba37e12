// The paragraph entry: how the flow lays out a paragraph element into lines. The body realizes the
// paragraph's content into inline children, reads the element's four base settings (each falling
// back to the styles) and runs paragraph layout over them.
//
// `layout_par` is memoised, keyed by `paragraph_key` (the element, the styles, the region, the expand
// flag and the situation). Any thread may call it with its own engine.
#pragma once

#include <optional>

#include "runel/layout/inline_layout.h"
#include "runel/library/diag.h"
#include "runel/library/layout/fragment.h"
#include "runel/library/layout/size.h"

namespace runel {

class Content;
class Locator;
class StyleChain;
struct Engine;
struct ParElem;

// The justification, line breaking, first-line indent and resolved hanging indent of `par`: its
// own values where it sets them, else the styles'. The indent's amount and `all` flag are taken
// one by one, over the set rules folded together.
InlineBaseConfig par_base_config(const ParElem& par, StyleChain styles);

// One frame per line of the paragraph element `par` in `region` (full width when `expand`), with
// `situation` being where the flow found it. Realization and layout failures come back as they are.
SourceResult<Fragment> layout_par(Engine& engine, const Content& par, const Locator& locator, StyleChain styles,
                                  Size region, bool expand, std::optional<ParSituation> situation);
// The same with the chain's `chain_digest` already taken (a flow's paragraphs mostly share one).
SourceResult<Fragment> layout_par(Engine& engine, const Content& par, const Locator& locator, StyleChain styles,
                                  u128 chain, Size region, bool expand, std::optional<ParSituation> situation);
// The memo's full key of a paragraph for `engine`: the `paragraph_key`'s parts and the engine's in
// one hasher.
u128 paragraph_memo_key(const Content& par, u128 chain, Size region, bool expand,
                        std::optional<ParSituation> situation, const Engine& engine);
// The same under the memo's full key for `engine` (`paragraph_memo_key`).
SourceResult<Fragment> layout_par_at(Engine& engine, const Content& par, const Locator& locator, StyleChain styles,
                                     u128 memo_key, Size region, bool expand, std::optional<ParSituation> situation);

}  // namespace runel
