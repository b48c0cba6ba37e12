// The hand-written parts of the transform elements: the scale factor that stands for both axes.
#include <utility>

#include "runel/library/gen/layout/transform.gen.h"
#include "runel/library/foundations/args.h"
#include "runel/library/foundations/packed.h"

namespace runel {

namespace {

struct ScaleArgs {
  std::optional<Smart<ScaleAmount>> x;
  std::optional<Smart<ScaleAmount>> y;
  std::optional<Alignment> origin;
  std::optional<bool> reflow;
};

// The factor is the first positional auto, ratio or length wherever it stands; a named axis wins
// over it for that axis.
SourceResult<ScaleArgs> take_scale(Args& args) {
  std::optional<Smart<ScaleAmount>> factor = RUNEL_TRY(args.find_positional<Smart<ScaleAmount>>());
  ScaleArgs out;
  out.x = RUNEL_TRY(args.take_named<Smart<ScaleAmount>>("x"));
  if (!out.x) out.x = factor;
  out.y = RUNEL_TRY(args.take_named<Smart<ScaleAmount>>("y"));
  if (!out.y) out.y = factor;
  out.origin = RUNEL_TRY(args.take_named<Alignment>("origin"));
  out.reflow = RUNEL_TRY(args.take_named<bool>("reflow"));
  return out;
}

}  // namespace

SourceResult<Content> ScaleElem::construct(Engine&, Args& args) {
  ScaleArgs scale = RUNEL_TRY(take_scale(args));
  Content body = RUNEL_TRY(args.expect_positional<Content>("body"));
  return pack(ScaleElem{scale.x, scale.y, scale.origin, scale.reflow, std::move(body)});
}

SourceResult<Styles> ScaleElem::set(Engine&, Args& args) {
  ScaleArgs scale = RUNEL_TRY(take_scale(args));
  Styles styles;
  if (scale.x) styles.push(set_x(*scale.x));
  if (scale.y) styles.push(set_y(*scale.y));
  if (scale.origin) styles.push(set_origin(*scale.origin));
  if (scale.reflow) styles.push(set_reflow(*scale.reflow));
  return styles;
}

}  // namespace runel
