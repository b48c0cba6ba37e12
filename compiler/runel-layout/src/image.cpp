// Image layout: the natural size from the pixels and their density, bounded by the region and
// kept at the image's ratio, then fitted by cover, contain or stretch.
#include "runel/layout/image.h"

#include <cmath>
#include <memory>
#include <utility>

#include "runel/library/foundations/packed.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/library/layout/align.h"
#include "runel/library/visualize/curve.h"
#include "runel/timing/timing.h"

namespace runel {

namespace {

// A quotient or product that is not a number counts as 0 before it is compared.
Abs raw_or_zero(double raw) { return Abs::raw(std::isnan(raw) ? 0.0 : raw); }

SourceResult<Frame> infinite_error(Span span, bool width) {
  return Err(Diagnostics{
      CompilerDiagnostic::error_at_str(span, width ? "cannot expand into infinite width" : "cannot expand into infinite height")});
}

}  // namespace

SourceResult<Frame> layout_image(const Content& content, Engine& engine, Locator, StyleChain styles,
                                 LayoutRegion region) {
  TimingScope scope("layout_image", content.span().raw());
  std::shared_ptr<const Image> image = RUNEL_TRY(ImageElem::decode(content, engine, styles));

  double pw = image->pixel_width();
  double ph = image->pixel_height();
  double ratio = pw / ph;
  Size space = region.size;
  double region_ratio = space.x.to_raw() / space.y.to_raw();
  bool wide = ratio > region_ratio;

  Size target;
  if (region.expand.x && !space.x.is_finite()) return infinite_error(content.span(), true);
  if (region.expand.y && !space.y.is_finite()) return infinite_error(content.span(), false);
  if (region.expand.x && region.expand.y) {
    target = space;
  } else if (region.expand.x) {
    target = Size(space.x, space.y.min(raw_or_zero(space.x.to_raw() / ratio)));
  } else if (region.expand.y) {
    target = Size(space.x.min(raw_or_zero(space.y.to_raw() * ratio)), space.y);
  } else {
    double dpi = image->dpi();
    Abs natural_w = raw_or_zero(pw / dpi * 9144.0);
    Abs natural_h = raw_or_zero(ph / dpi * 9144.0);
    target = Size(natural_w.min(space.x).min(raw_or_zero(space.y.to_raw() * ratio)),
                  natural_h.min(space.y).min(raw_or_zero(space.x.to_raw() / ratio)));
  }

  const ImageElem& elem = unpack<ImageElem>(content);
  ImageFit fit = elem.fit_with(styles);
  Size fitted;
  switch (fit) {
    case ImageFit::Cover:
    case ImageFit::Contain:
      // The width decides when being wide coincides with containing, else the height.
      if (wide == (fit == ImageFit::Contain))
        fitted = Size(target.x, raw_or_zero(target.x.to_raw() / ratio));
      else
        fitted = Size(raw_or_zero(target.y.to_raw() * ratio), target.y);
      break;
    case ImageFit::Stretch: fitted = target; break;
  }

  Frame frame = Frame::soft(fitted);
  frame.push(Point(), FrameItem{ImageItem{image, fitted, content.span().raw()}});
  frame.resize(target, Axes<AxisAlignment>(AxisAlignment::Center, AxisAlignment::Center));
  if (fit == ImageFit::Cover && !target.fits(fitted))
    frame.clip(std::make_shared<const Curve>(Curve::rect(frame.size())));
  return frame;
}

}  // namespace runel
