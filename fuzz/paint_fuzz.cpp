// Input as paints: gradients of every kind, space, stop list and angle, and tilings of any size,
// spacing and offset (nested inside one another), filling and stroking shapes and text of one page.
// The export succeeds or fails cleanly, and qpdf reads back every file it writes. Never a crash.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "qpdf_read_back.h"
#include "runel/layout/paged_document.h"
#include "runel/library/visualize/shape.h"
#include "runel/library/visualize/tiling_inner.h"
#include "runel/pdf/pdf.h"

using namespace runel;

namespace {

// Reads past the end give 0, so a paint or shape begun on the last bytes is still completed.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
  bool done() const { return at >= size; }
  // A length that may be zero, negative, tiny, huge or not finite.
  double length() {
    // Two bytes are used for each length, and a third for kinds 5 to 7, where 3 followed by 128
    // gives 3.5. In the infinite case bit 3 of the kind picks the sign: 4 is positive, 12
    // negative.
    uint8_t kind = next();
    double v = next();
    switch (kind % 8) {
      case 0: return 0;
      case 1: return -v;
      case 2: return v * 1e-6;
      case 3: return v * 1e30;
      case 4: return kind & 8 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
      default: return v + next() / 256.0;
    }
  }
};

const ProcessColorSpace kSpaces[] = {ProcessColorSpace::D65Gray, ProcessColorSpace::Oklab, ProcessColorSpace::Oklch,
                                     ProcessColorSpace::Srgb,    ProcessColorSpace::LinearRgb, ProcessColorSpace::Cmyk,
                                     ProcessColorSpace::Hsl,     ProcessColorSpace::Hsv};

Color color_of(Input& b) {
  float c[4];
  for (float& v : c) v = b.next() / 255.0f;
  return Color(ProcessColor::rgb(c[0], c[1], c[2], c[3]));
}

// Declared ahead because tilings and paints build each other.
Paint paint_of(Input& b, int depth);

Paint gradient_of(Input& b) {
  uint8_t kind = b.next();
  ColorSpace space = ColorSpace(kSpaces[b.next() % 8]);
  // Gives 2 to 41 stops, so the division by n - 1 below never meets zero. Offsets are even from 0
  // to 1: five stops lie at 0, 0.25, 0.5, 0.75 and 1.
  size_t n = 2 + b.next() % 40;
  std::vector<ColorStop> stops;
  for (size_t i = 0; i < n; i++) stops.push_back({color_of(b), Ratio(static_cast<double>(i) / (n - 1))});
  // Converted into the gradient's space as the constructor leaves them.
  for (ColorStop& stop : stops) {
    // The stop's own process colour can be dereferenced unchecked because color_of builds no other
    // kind.
    if (const ProcessColorSpace* process = space.process()) stop.first = Color(stop.first.process()->to_space(*process));
  }
  // The signed byte gives -384 to 381 degrees, more than a full turn either way.
  Angle angle = Angle::deg(static_cast<double>(static_cast<int8_t>(b.next())) * 3.0);
  std::optional<RelativeTo> relative;
  // A remainder of 0 leaves the relation unset, which is a case of its own beside the two explicit
  // ones.
  if (uint8_t r = b.next() % 3) relative = r == 1 ? RelativeTo::Self_ : RelativeTo::Parent;
  // Each coordinate runs from 0 to just under 2, so the centre can lie well outside the painted
  // box.
  Axes<Ratio> center(Ratio(b.next() / 128.0), Ratio(b.next() / 128.0));
  switch (kind % 3) {
    case 0: return Paint(Gradient(LinearGradient{stops, angle, space, relative, true}));
    case 1:
      return Paint(Gradient(RadialGradient{stops, center, Ratio(b.next() / 255.0), center, Ratio(0), space, relative,
                                           true}));
    default: return Paint(Gradient(ConicGradient{stops, angle, center, space, relative, true}));
  }
}

Paint tiling_of(Input& b, int depth) {
  TilingInner inner;
  // Adding 1 keeps each side of the tile between 1 and 256 pt; the odd values are left to the
  // inner shape, the spacing and the offset.
  Size size(Abs::pt(1 + b.next()), Abs::pt(1 + b.next()));
  inner.frame = Frame::soft(size);
  std::optional<Paint> fill;
  // Bounds the recursion: top-level paints start at depth 0, and a tiling at depth 3 leaves its
  // shape unfilled, so at most four tilings nest.
  if (depth < 3) fill = paint_of(b, depth + 1);
  inner.frame.push(Point(), FrameItem{
                                Shape{Geometry::rect(Size(Abs::pt(b.length()), Abs::pt(b.length()))), fill,
                                      FillRule::NonZero, std::nullopt, Span::detached()}});
  inner.size = size;
  inner.spacing = Size(Abs::pt(b.length()), Abs::pt(b.length()));
  inner.offset = Point(Abs::pt(b.length()), Abs::pt(b.length()));
  if (uint8_t r = b.next() % 3) inner.relative = r == 1 ? RelativeTo::Self_ : RelativeTo::Parent;
  return Paint(Tiling(std::move(inner)));
}

Paint paint_of(Input& b, int depth) {
  // Spent input reads as 0 and picks a plain colour, which also ends the nesting.
  switch (b.next() % 3) {
    case 0: return Paint(color_of(b));
    case 1: return gradient_of(b);
    default: return tiling_of(b, depth);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input b{data, size};
  Frame frame = Frame::hard(Size(Abs::pt(200), Abs::pt(200)));
  // The input's end is tested between shapes, so empty input exports a blank page and long input
  // stops after six shapes.
  for (int shapes = 0; shapes < 6 && !b.done(); shapes++) {
    Paint fill = paint_of(b, 0);
    std::optional<FixedStroke> stroke;
    if (b.next() % 2) {
      stroke = FixedStroke::default_();
      stroke->paint = paint_of(b, 0);
      // From 0 to 15.9375 pt, so a stroke of no thickness occurs too.
      stroke->thickness = Abs::pt(b.next() / 16.0);
    }
    Geometry geometry = b.next() % 2 ? Geometry::rect(Size(Abs::pt(b.length()), Abs::pt(b.length())))
                                     : Geometry::line(Point(Abs::pt(b.length()), Abs::pt(b.length())));
    // Positions reach 255 pt on a page of 200, so shapes may start beyond its edge.
    frame.push(Point(Abs::pt(b.next()), Abs::pt(b.next())),
               FrameItem{
                   Shape{geometry, fill, FillRule::NonZero, stroke, Span::detached()}});
  }
  Page page;
  page.frame = std::move(frame);
  SharedVec<Page> pages;
  pages.push(std::move(page));
  PdfOptions options;
  // Taken from the input's length, which spends no byte: one more byte at the end switches
  // tagging.
  options.tagged = size % 2 == 1;
  auto result = runel_pdf::pdf(PagedDocument::new_(std::move(pages), DocumentInfo{}), options);
  // An error is an accepted outcome, as lengths may be infinite or huge; the read-back applies to
  // files that were written.
  if (result.is_err()) return 0;
  const std::vector<uint8_t>& pdf = result.value();
  if (!fuzz_read_back::read_back(pdf.data(), pdf.size())) std::abort();
  return 0;
}
