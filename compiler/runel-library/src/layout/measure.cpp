#include "runel/library/layout/measure.h"

#include "runel/library/engine/engine.h"
#include "runel/library/foundations/context.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/layout/axes.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/size.h"

namespace runel {

namespace {

// The extent on one axis: unlimited for `auto`, else the length with its ems resolved.
Abs available(const Smart<Length>& extent, StyleChain styles) {
  if (extent.is_auto()) return Abs::inf();
  return extent.custom_value().resolve(styles);
}

}  // namespace

namespace layout {

SourceResult<Dict> measure(Engine& engine, Context& context, Span span, Smart<Length> width, Smart<Length> height,
                           Content content) {
  auto styles = context.styles();
  if (styles.is_err()) return Err(styles.error().into_diagnostics(span));
  StyleChain chain = styles.value();
  Size size(available(width, chain), available(height, chain));

  auto location = context.location();
  if (location.is_err()) return Err(location.error().into_diagnostics(span));
  // Measured content finds its locations among the previous document's elements near the calling
  // one, so it never takes over those of the content's real occurrence by hashing.
  LocatorLink link = LocatorLink::measure(content.span(), location.value());
  Locator locator(0, &link);

  // Measured content is laid out as pages would lay it out, whatever the document's target.
  Styles paged_target = Styles::from(TargetElem::set_target(Target::Paged));
  StyleChain paged = chain.chain(paged_target);

  Frame frame =
      RUNEL_TRY(engine.routines.layout_frame(engine, content, locator, paged, size, Axes<bool>::splat(false)));

  Dict dict;
  dict.insert(Str("width"), Value(Length(frame.width())));
  dict.insert(Str("height"), Value(Length(frame.height())));
  return dict;
}

}  // namespace layout

}  // namespace runel
