// The layout of the image element into the one region of the block its show rule wraps it in.
//
// Has the form of a block's single-region body (`BlockSingleCallback::Fn`): `image` is the
// element's content, the result one soft frame holding the image item or the decoding's errors.
// Any page run's thread may call it.
#pragma once

#include "runel/library/diag.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/introspection/locator.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/regions.h"

namespace runel {

class Content;
struct Engine;

SourceResult<Frame> layout_image(const Content& image, Engine& engine, Locator locator, StyleChain styles,
                                 LayoutRegion region);

}  // namespace runel
