// Images: an image element that carries the image inline as a data URL, at its natural size.
#include <cmath>
#include <limits>
#include <string>

#include "../dom.h"
#include "names.h"
#include "rules.h"
#include "runel/html/css.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/visualize/image.h"
#include "runel/web_image/web_image.h"

namespace runel::html::rules {

namespace image_rule {

// Halves away from zero, saturating at the ends of the range.
SharedString pixels(double value) {
  // std::round is what sends 2.5 to 3 and -2.5 to -3; rounding first also lets the range checks
  // see the value that is cast.
  double rounded = std::round(value);
  int64_t n = 0;
  // NaN fails every ordered comparison, so without this branch it would reach the cast, which is
  // undefined for it.
  if (std::isnan(rounded)) {
    n = 0;
  } else if (rounded >= 9223372036854775807.0) {
    // As a double the bound above is 2^63, one more than the largest int64_t, so the comparison
    // must include equality.
    n = std::numeric_limits<int64_t>::max();
  } else if (rounded <= -9223372036854775808.0) {
    n = std::numeric_limits<int64_t>::min();
  } else {
    n = static_cast<int64_t>(rounded);
  }
  return SharedString(std::to_string(n));
}

}  // namespace image_rule

SourceResult<Content> show_image(const Content& content, Engine& engine, StyleChain styles) {
  const ImageElem& elem = unpack<ImageElem>(content);
  std::shared_ptr<const Image> image = RUNEL_TRY(ImageElem::decode(content, engine, styles));
  HtmlElem img = HtmlElem::new_(names::kImg);
  // The image data sits in the attribute itself, so the page needs no separate image file.
  img.with_attr(names::kSrc, WebImage::new_(*image).to_base64_url());
  if (std::optional<Str> alt = elem.alt_with(styles)) img.with_attr(names::kAlt, *alt);
  img.with_attr(names::kWidth, image_rule::pixels(image->pixel_width()));
  img.with_attr(names::kHeight, image_rule::pixels(image->pixel_height()));
  Properties css;
  if (std::optional<ImageScaling> scaling = image->scaling()) {
    css.push("image-rendering", SharedString(*scaling == ImageScaling::Smooth ? "smooth" : "pixelated"));
  }
  Smart<Rel<Length>> width = elem.width_with(styles);
  // An auto width adds no CSS, which leaves the pixel attributes above in charge; a custom width
  // overrides them in the browser.
  if (!width.is_auto()) push_css(css, "width", width.custom_value());
  Sizing height = elem.height_with(styles);
  // Only a relative height has a CSS form here; the other sizing kinds write nothing.
  if (height.kind() == Sizing::Kind::Rel) push_css(css, "height", height.rel());
  img.css = std::move(css);
  return as_block(pack(std::move(img)).spanned(content.span()));
}

}  // namespace runel::html::rules
