// The hand-written construct and set of `v`, which store `attach` as false, and of `repeat`, which reports a
// missing body only after its named arguments.
#include <utility>

#include "runel/library/gen/layout/repeat.gen.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/spacing.gen.h"

namespace runel {

Content HElem::hole() {
  // Never released, like every shared content.
  static const Content* const hole = new Content(pack(HElem{Spacing(Rel<Length>()), true}));
  return *hole;
}

SourceResult<Content> VElem::construct(Engine&, Args& args) {
  VFields fields = RUNEL_TRY(v_construct(args));
  return pack(VElem{fields.amount, fields.weak, fields.attach});
}

SourceResult<Styles> VElem::set(Engine&, Args& args) {
  VSet given = RUNEL_TRY(v_set(args));
  Styles styles;
  if (given.weak) styles.push(set_weak(*given.weak));
  styles.push(set_attach(*given.attach));
  return styles;
}

SourceResult<Content> RepeatElem::construct(Engine&, Args& args) {
  RepeatFields fields = RUNEL_TRY(repeat_construct(args));
  return pack(RepeatElem{std::move(fields.body), fields.gap, fields.justify});
}

}  // namespace runel
