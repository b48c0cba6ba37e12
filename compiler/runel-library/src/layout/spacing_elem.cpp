// The hand-written construct of `v`, which stores `attach` as false, and of `repeat`, which reports a
// missing body only after its named arguments.
#include <utility>

#include "runel/library/gen/layout/repeat.gen.h"
#include "runel/library/gen/layout/spacing.gen.h"

namespace runel {

SourceResult<Content> VElem::construct(Engine&, Args& args) {
  VFields fields = RUNEL_TRY(v_construct(args));
  return pack(VElem{fields.amount, fields.weak, fields.attach});
}

SourceResult<Content> RepeatElem::construct(Engine&, Args& args) {
  RepeatFields fields = RUNEL_TRY(repeat_construct(args));
  return pack(RepeatElem{std::move(fields.body), fields.gap, fields.justify});
}

}  // namespace runel
