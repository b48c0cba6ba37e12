#include "runel/library/gen/model/table.gen.h"

#include <utility>

#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/layout/grid_settings.h"

namespace runel {

SourceResult<Content> TableElem::construct(Engine&, Args& args) {
  TableElem table = RUNEL_TRY(take_grid_settings<TableElem>(args));
  // TODO: children cast to table children, refusing grid parts, once those casts come with grid
  // layout.
  table.children = RUNEL_TRY(args.take_all<Content>());
  return pack(std::move(table));
}

SourceResult<Styles> TableElem::set(Engine&, Args& args) {
  return grid_settings_styles(RUNEL_TRY(take_grid_settings<TableElem>(args)));
}

// TODO: the resolved cell grid is stored with grid layout.
SourceResult<void> TableElem::synthesize(Content&, Engine&, StyleChain) { return {}; }

}  // namespace runel
