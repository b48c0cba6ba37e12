// The paragraph entry: a paragraph element's body realized as inline children and laid out into
// lines under the element's own settings.
#include <utility>

#include "runel/layout/flow.h"
#include "runel/layout/inline_layout.h"
#include "runel/library/engine/realize_mode.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/routines.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/model/par.gen.h"
#include "runel/library/introspection/split_locator.h"

namespace runel {

// The memo seam: a plain call until memoised layout lands.
SourceResult<Fragment> layout_paragraph(const Content& par, Engine& engine, const Locator& locator, StyleChain styles,
                                        Size region, bool expand, std::optional<ParSituation> situation) {
  const ParElem& elem = unpack<ParElem>(par);
  Route route = Route::extend(engine.route);
  Engine nested{engine.sink,         route, engine.routines, engine.world, engine.introspector,
                engine.trace_target, engine.library};
  SplitLocator split = locator.split();
  if (!engine.routines || !engine.routines->realize) {
    return Err(diag::internal_error("layout needs the realization routine").into_diagnostics(par.span()));
  }
  RealizeArenas arenas;
  RealizedPairs children =
      RUNEL_TRY(engine.routines->realize(RealizeMode::paragraph(), nested, split, arenas, elem.body, styles));
  InlineBaseConfig base{elem.justify_with(styles), elem.linebreaks_with(styles), elem.first_line_indent_with(styles),
                        elem.hanging_indent_with(styles).resolve(styles)};
  return layout_inline_impl(nested, children, split, styles, region, expand, situation, base);
}

}  // namespace runel
