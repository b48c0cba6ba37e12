// Page: one finished page of a paged document.
//
// A plain record; a copy shares the frame's items and the paints, numbering functions and content
// it holds (reference increments), so copying is cheap and any thread may read a page.
#pragma once

#include <cstdint>
#include <optional>

#include "runel/library/foundations/cast.h"
#include "runel/library/foundations/content.h"
#include "runel/library/layout/abs.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/sides.h"
#include "runel/library/model/numbering.h"
#include "runel/library/visualize/paint.h"
#include "runel/syntax/span.h"

namespace runel {

struct Page {
  // Background, header, body, footer and foreground, in drawing order.
  Frame frame;
  // Auto, none or a paint, as the page rule set it.
  Smart<std::optional<Paint>> fill = Smart<std::optional<Paint>>::auto_();
  // The rule that set the fill, where an export that cannot draw it reports; detached for auto.
  Span fill_span = Span::detached();
  // None when the page is not numbered.
  std::optional<Numbering> numbering;
  // What page references put before the number.
  Content supplement;
  // Per side, inside and outside already given to left and right.
  Sides<Abs> bleed;
  // The page counter's value on this page, not its position among the pages.
  uint64_t number = 1;

  // The fill with auto as opaque white, for views that draw every page on a background.
  std::optional<Paint> fill_or_white() const;
  // The fill with auto as none, for exports that leave unfilled pages transparent.
  std::optional<Paint> fill_or_transparent() const;
};

}  // namespace runel
