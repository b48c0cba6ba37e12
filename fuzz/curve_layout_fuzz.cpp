// Bytes as up to 64 curve components (points, controls, relative flags, close modes), a fill, a
// stroke and a region, laid out as a curve, as a polygon through the components' end points and as
// a line between the first two, then exported and read back with qpdf. Each layout gives a frame
// of finite size or its own infinite-size error; the file always reads back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "qpdf_read_back.h"
#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/shapes.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/visualize/curve.gen.h"
#include "runel/library/gen/visualize/line.gen.h"
#include "runel/library/gen/visualize/polygon.gen.h"
#include "runel/pdf/pdf.h"

namespace {

using namespace runel;

// Caps the work per input; bytes after the last component are ignored.
constexpr size_t kMaxComponents = 64;

// Reads the input a byte at a time; past its end every read is zero.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool done() const { return m_pos >= m_size; }
  uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  int16_t word() { return static_cast<int16_t>(static_cast<uint16_t>(byte() << 8 | byte())); }
  // Up to ±2048pt in sixteenths; the two largest words stand for infinities.
  Abs length() {
    int16_t w = word();
    if (w == INT16_MAX) return Abs::inf();
    if (w == INT16_MIN) return -Abs::inf();
    // A word of 160 is 10pt.
    return Abs::pt(w / 16.0);
  }
  // Up to ±200%.
  Rel<Length> rel() {
    Ratio r(static_cast<int8_t>(byte()) / 64.0);
    return Rel<Length>(r, Length(length()));
  }
  Axes<Rel<Length>> point() {
    // x is read into a local first because the evaluation order of function arguments is
    // unspecified, and the same input must always give the same point.
    Rel<Length> x = rel();
    return Axes<Rel<Length>>(x, rel());
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

const MemoryWorld& fuzz_world() {
  // Built on first use, shared by all inputs and never deleted, so no destructor runs for it at
  // exit.
  static MemoryWorld* world = new MemoryWorld(default_library(), "/main.rnl", "");
  return *world;
}

// One component, and the end point it gives the polygon.
std::pair<Content, std::optional<Axes<Rel<Length>>>> component(Input& in) {
  // The type comes from the remainder by 5 and the options from single bits of the same byte. Tag
  // 40 (32 + 8) has remainder 0 and bit 8 set: a relative move.
  uint8_t tag = in.byte();
  bool relative = tag & 8;
  switch (tag % 5) {
    case 0: {
      CurveMove move{in.point(), {}};
      if (relative) move.relative = true;
      // Copied before the move below empties the element. The polygon takes the point as written,
      // even when the component is relative.
      Axes<Rel<Length>> end = move.start;
      return {pack(std::move(move)), end};
    }
    case 1: {
      CurveLine line{in.point(), {}};
      if (relative) line.relative = true;
      Axes<Rel<Length>> end = line.end;
      return {pack(std::move(line)), end};
    }
    case 2: {
      // Three states: left at its default, explicitly none (16), or a point (32). The point is
      // assigned last, so it wins when both bits are set, and only then are bytes read for it.
      Smart<std::optional<Axes<Rel<Length>>>> control;
      if (tag & 16) control = Smart<std::optional<Axes<Rel<Length>>>>::custom(std::nullopt);
      if (tag & 32) control = Smart<std::optional<Axes<Rel<Length>>>>::custom(in.point());
      CurveQuad quad{std::move(control), in.point(), {}};
      if (relative) quad.relative = true;
      Axes<Rel<Length>> end = quad.end;
      return {pack(std::move(quad)), end};
    }
    case 3: {
      CurveCubic cubic;
      // Tag 48 (32 + 16) has remainder 3 and sets both bits, so the explicit control point
      // replaces the automatic one. Points are read in the order start control, end control, end.
      if (tag & 16) cubic.control_start = Smart<Axes<Rel<Length>>>::auto_();
      if (tag & 32) cubic.control_start = Smart<Axes<Rel<Length>>>::custom(in.point());
      if (tag & 64) cubic.control_end = in.point();
      cubic.end = in.point();
      if (relative) cubic.relative = true;
      Axes<Rel<Length>> end = cubic.end;
      return {pack(std::move(cubic)), end};
    }
    default: {
      CurveClose close;
      if (tag & 16) close.mode = CloseMode::Straight;
      // A close has no end point, so it adds no vertex and the polygon can have fewer vertices
      // than the curve has components.
      return {pack(std::move(close)), std::nullopt};
    }
  }
}

Smart<std::optional<Stroke>> stroke(Input& in) {
  uint8_t flags = in.byte();
  // Read before the early returns, so that a stroke always takes two bytes and the fields after it
  // keep their place in the input.
  uint8_t thickness = in.byte();
  // Flags 0 give auto, 3 no stroke, 1 a stroke with only a thickness and 5 one with a paint too.
  // The thickness runs from 0 to 31.875pt.
  if (!(flags & 1)) return Smart<std::optional<Stroke>>::auto_();
  if (flags & 2) return Smart<std::optional<Stroke>>::custom(std::nullopt);
  Stroke s;
  s.thickness = Smart<Length>::custom(Length(Abs::pt(thickness / 8.0)));
  if (flags & 4) s.paint = Smart<Paint>::custom(Paint(Color(ProcessColor::rgb(0, 0, 1))));
  return Smart<std::optional<Stroke>>::custom(std::optional<Stroke>(std::move(s)));
}

// The layout's frame, or nothing after its one allowed error; any other outcome aborts.
std::optional<Frame> checked(SourceResult<Frame> result, std::string_view allowed) {
  if (result.is_err()) {
    // The count is tested first, so the message is only read when there is exactly one error.
    if (result.error().size() != 1 || result.error()[0].message.str() != allowed) std::abort();
    return std::nullopt;
  }
  Frame frame = std::move(result).value();
  if (!frame.width().is_finite() || !frame.height().is_finite()) std::abort();
  return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  uint8_t head = in.byte();
  std::optional<Paint> fill;
  if (head & 1) fill = Paint(Color(ProcessColor::rgb(1, 0, 0)));
  Smart<std::optional<Stroke>> shape_stroke = stroke(in);
  Abs width = in.length();
  Abs height = in.length();
  // Negative lengths are mirrored and either infinity becomes the positive one, so the region is
  // never negative: a word of -160 gives 10pt.
  LayoutRegion region{Size(width.is_finite() ? width.abs() : Abs::inf(), height.is_finite() ? height.abs() : Abs::inf()),
                      Axes<bool>(head & 2, head & 4)};

  CurveElem curve;
  curve.fill = fill;
  if (head & 8) curve.fill_rule = FillRule::EvenOdd;
  curve.stroke = shape_stroke;
  PolygonElem polygon;
  polygon.fill = fill;
  polygon.stroke = shape_stroke;
  // Input is only tested between components, so the last one may run past the end and is completed
  // with zeros.
  while (!in.done() && curve.components.size() < kMaxComponents) {
    auto [content, end] = component(in);
    HintedResult<CurveComponent> parsed = CurveComponent::try_from(std::move(content));
    // Every element that component() packs must be accepted as a curve component; a refusal counts
    // as a failure, not as bad input.
    if (parsed.is_err()) std::abort();
    curve.components.push_back(std::move(parsed).value());
    if (end) polygon.vertices.push_back(*end);
  }
  LineElem line;
  // Must run before the polygon is moved into its layout call below. With one vertex only the
  // start is set, and with none both ends keep their defaults.
  if (!polygon.vertices.empty()) line.start = polygon.vertices.front();
  if (polygon.vertices.size() > 1) line.end = polygon.vertices[1];

  Sink sink;
  Route route = Route::root();
  const MemoryWorld& world = fuzz_world();
  Engine engine{sink, route, routines(), &world, nullptr, nullptr, &world.library()};
  Styles styles;
  StyleChain chain(styles);
  std::vector<Frame> frames;
  // The layout is a generic parameter so that the three functions share one path. A frame is kept
  // only on success, so frames ends up with zero to three entries.
  auto lay_out = [&](Content shape, auto layout, std::string_view allowed) {
    if (std::optional<Frame> frame = checked(layout(shape, engine, Locator::root(), chain, region), allowed)) {
      frames.push_back(std::move(*frame));
    }
  };
  lay_out(pack(std::move(curve)), layout_curve, "cannot create curve with infinite size");
  lay_out(pack(std::move(polygon)), layout_polygon, "cannot create polygon with infinite size");
  lay_out(pack(std::move(line)), layout_line, "cannot create line with infinite length");

  SharedVec<Page> pages;
  for (Frame& frame : frames) {
    // Every page has the same finite size whatever its shape measures, so extreme frames reach the
    // exporter without making extreme pages.
    Frame page = Frame::hard(Size(Abs::pt(200), Abs::pt(200)));
    page.push_frame(Point(Abs::pt(10), Abs::pt(10)), std::move(frame));
    Page p;
    p.frame = std::move(page);
    pages.push(std::move(p));
  }
  // All three layouts may have ended in their allowed error, which leaves nothing to export.
  if (pages.empty()) return 0;
  PdfOptions options;
  options.tagged = false;
  auto result = runel_pdf::pdf(PagedDocument::new_(std::move(pages), DocumentInfo()), options);
  // An export error is accepted; only a file that was produced has to read back.
  if (result.is_err()) return 0;
  const std::vector<uint8_t>& pdf = result.value();
  auto read = fuzz_read_back::read_back(pdf.data(), pdf.size());
  // The frames were moved out above, but the vector keeps its size, so it still gives the expected
  // page count of one per frame.
  if (!read || read->pages != frames.size()) std::abort();
  return 0;
}
