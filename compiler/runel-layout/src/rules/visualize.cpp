// Rules of the shapes and images: each is a block that does not break, whose single-region body is
// the element's layout. The four shapes that have a size and the image give the block their width
// and height, set even when automatic.
#include <utility>

#include "rules.h"
#include "rules/blocks.h"
#include "runel/layout/image.h"
#include "runel/layout/shapes.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/gen/visualize/shape.gen.h"

namespace runel::rules {

namespace {

template <class Elem>
Content sized_block(const Content& content, StyleChain styles, BlockSingleCallback::Fn layout) {
  const Elem& elem = unpack<Elem>(content);
  BlockElem block = unbreakable_block(content, layout);
  block.width = elem.width_with(styles);
  block.height = elem.height_with(styles);
  return pack(std::move(block));
}

}  // namespace

SourceResult<Content> show_line(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_line));
}

SourceResult<Content> show_curve(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_curve));
}

SourceResult<Content> show_polygon(const Content& content, Engine&, StyleChain) {
  return pack(unbreakable_block(content, layout_polygon));
}

SourceResult<Content> show_rect(const Content& content, Engine&, StyleChain styles) {
  return sized_block<RectElem>(content, styles, layout_rect);
}

SourceResult<Content> show_square(const Content& content, Engine&, StyleChain styles) {
  return sized_block<SquareElem>(content, styles, layout_square);
}

SourceResult<Content> show_ellipse(const Content& content, Engine&, StyleChain styles) {
  return sized_block<EllipseElem>(content, styles, layout_ellipse);
}

SourceResult<Content> show_circle(const Content& content, Engine&, StyleChain styles) {
  return sized_block<CircleElem>(content, styles, layout_circle);
}

SourceResult<Content> show_image(const Content& content, Engine&, StyleChain styles) {
  return sized_block<ImageElem>(content, styles, layout_image);
}

}  // namespace runel::rules
