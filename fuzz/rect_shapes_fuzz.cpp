// The backgrounds and clip outlines of rounded rectangles from arbitrary sizes, radii, outsets,
// fills and side strokes (negative and zero sizes, huge radii, ratios beyond 100%): every point of
// every shape and of the clip outline must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "runel/layout/rect_shapes.h"
#include "runel/library/layout/frame.h"

namespace {

using namespace runel;

// Reads the input two bytes at a time; past its end every read is zero.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  int16_t word() { return static_cast<int16_t>(static_cast<uint16_t>(byte() << 8 | byte())); }
  // Up to ±2048pt in sixteenths; the two largest words stand for lengths far beyond any page.
  Abs length() {
    int16_t w = word();
    if (w == INT16_MAX) return Abs::pt(1e300);
    if (w == INT16_MIN) return Abs::pt(-1e300);
    return Abs::pt(w / 16.0);
  }
  // Up to ±200%.
  Ratio ratio() { return Ratio(static_cast<int8_t>(byte()) / 64.0); }
  Rel<Abs> rel() {
    Ratio r = ratio();
    return Rel<Abs>(r, length());
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

std::optional<FixedStroke> side_stroke(Input& in) {
  uint8_t flags = in.byte();
  uint8_t thickness = in.byte();
  if (!(flags & 1)) return std::nullopt;
  FixedStroke stroke = FixedStroke::default_();
  // Up to 32pt in eighths, and the largest byte far beyond any page.
  stroke.thickness = Abs::pt(thickness == 255 ? 1e300 : thickness / 8.0);
  stroke.cap = static_cast<LineCap>((flags >> 1) % 3);
  if (flags & 8) stroke.paint = Color(ProcessColor::rgb(1, 0, 0));
  if (flags & 16) stroke.dash = DashPattern<Abs, Abs>{{Abs::pt(2), Abs::pt(1)}, Abs::zero()};
  if (flags & 32) stroke.dash = DashPattern<Abs, Abs>{{}, Abs::zero()};
  return stroke;
}

void check_finite(const Curve& curve) {
  for (const CurveItem& item : curve.items) {
    for (size_t i = 0; i < item.point_count(); i++) {
      if (!item.points[i].x.is_finite() || !item.points[i].y.is_finite()) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  // Sizes stay within pages: a frame is never infinite, nor beyond 2048pt here.
  Size box(Abs::pt(in.word() / 16.0), Abs::pt(in.word() / 16.0));
  Corners<Rel<Abs>> radius(in.rel(), in.rel(), in.rel(), in.rel());
  Sides<Rel<Abs>> outset(in.rel(), in.rel(), in.rel(), in.rel());
  std::optional<Paint> fill;
  if (in.byte() & 1) fill = Color(ProcessColor::luma(0.5));
  std::optional<FixedStroke> left = side_stroke(in);
  std::optional<FixedStroke> top = side_stroke(in);
  std::optional<FixedStroke> right = side_stroke(in);
  std::optional<FixedStroke> bottom = side_stroke(in);
  Sides<std::optional<FixedStroke>> strokes(left, top, right, bottom);

  // Through the frame, so that the outsets grow the shapes' rectangle as a block's do.
  Frame frame = Frame::soft(box);
  fill_and_stroke_frame(frame, fill, strokes, outset, radius, Span::detached());
  for (const FrameEntry& entry : frame.items()) {
    if (!entry.first.x.is_finite() || !entry.first.y.is_finite()) std::abort();
    const Shape& shape = *entry.second.as_shape();
    if (shape.geometry.kind() == Geometry::Kind::Curve) {
      check_finite(*std::get<std::shared_ptr<const Curve>>(shape.geometry.value));
    }
  }
  check_finite(rounded_clip_path(box, radius, strokes, outset));
  return 0;
}
