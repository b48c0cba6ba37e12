// Layout support on the path of a fully cached recompile: the key of a page frame whose hashes are
// cached, a style chain of 64 links, and parallel jobs that do nothing, at one and all threads;
// and the shapes of a rounded rectangle with four different side strokes, a hit test of a curve
// of 100 segments, and an image laid out again once decoded (goal: under 2 µs).
#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/image.h"
#include "runel/layout/rect_shapes.h"
#include "runel/library/engine/engine.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/visualize/image.gen.h"
#include "runel/parallel/parallel.h"
#include "runel/library/foundations/element.h"
#include "runel/library/foundations/styles.h"
#include "runel/library/layout/frame.h"
#include "runel/library/layout/layout_hash.h"
#include "runel/library/visualize/curve.h"

namespace runel {
namespace {

const FieldVtable kFields[] = {{.name = "size", .settable = true}, {.name = "gap", .settable = true}};
const ContentVtable kText{.name = "text", .fields = kFields};

// A page of 40 lines, each a group of 12 tagged words, hashed once so that every list is cached.
Frame page_frame() {
  Frame page = Frame::hard(Size(Abs::pt(595), Abs::pt(842)));
  for (int line = 0; line < 40; line++) {
    Frame frame = Frame::hard(Size(Abs::pt(500), Abs::pt(12)));
    for (int word = 0; word < 12; word++) {
      frame.push(Point(Abs::pt(word * 40.0), Abs::zero()), FrameItem{Tag::end(Location(line * 100 + word + 1), 1)});
    }
    page.push(Point(Abs::pt(50), Abs::pt(60 + line * 18.0)), FrameItem::group(GroupItem(std::move(frame))));
  }
  (void)page.items_hash();
  return page;
}

void BM_PageFrameKeyCached(benchmark::State& state) {
  Frame page = page_frame();
  for (auto _ : state) {
    StableHasher h;
    hash_frame(h, page);
    benchmark::DoNotOptimize(h.finish128());
  }
}
BENCHMARK(BM_PageFrameKeyCached);

// The same page with its cache emptied before each key: the cost a first compile pays.
void BM_PageFrameKeyUncached(benchmark::State& state) {
  Frame page = page_frame();
  for (auto _ : state) {
    state.PauseTiming();
    Frame fresh = page;
    fresh.push(Point::zero(), FrameItem{Tag::end(Location(1), 1)});
    state.ResumeTiming();
    StableHasher h;
    hash_frame(h, fresh);
    benchmark::DoNotOptimize(h.finish128());
  }
}
BENCHMARK(BM_PageFrameKeyUncached);

void BM_StyleChain64Links(benchmark::State& state) {
  std::vector<Styles> lists(64);
  std::vector<StyleChain> links;
  links.reserve(64);
  for (int i = 0; i < 64; i++) {
    lists[i].push(Property(kText, 0, Block::make(int64_t{i})));
    links.push_back(i == 0 ? StyleChain(lists[0]) : links.back().chain(lists[i]));
  }
  for (auto _ : state) {
    StableHasher h;
    hash_style_chain(h, links.back());
    benchmark::DoNotOptimize(h.finish128());
  }
}
BENCHMARK(BM_StyleChain64Links);

// 100 jobs that return at once; the argument is the thread count, 0 for all.
void BM_RunParallel100Empty(benchmark::State& state) {
  int threads = state.range(0) == 0 ? tbb::info::default_concurrency() : static_cast<int>(state.range(0));
  tbb::global_control control(tbb::global_control::max_allowed_parallelism, threads);
  std::vector<int> items(100);
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines()};
  for (auto _ : state) {
    std::vector<int> out = run_parallel(engine, std::span<const int>(items), [](Engine&, int item) { return item; });
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_RunParallel100Empty)->Arg(1)->Arg(0)->UseRealTime();

FixedStroke side(double thickness, Paint paint, bool dashed) {
  FixedStroke stroke = FixedStroke::default_();
  stroke.thickness = Abs::pt(thickness);
  stroke.paint = std::move(paint);
  if (dashed) stroke.dash = DashPattern<Abs, Abs>{{Abs::pt(2), Abs::pt(1)}, Abs::zero()};
  return stroke;
}

// Every corner joins two different strokes, so each side is its own segment.
void BM_RectShapesFourStrokes(benchmark::State& state) {
  Sides<std::optional<FixedStroke>> strokes(side(1, Color(ProcessColor::rgb(1, 0, 0)), false),
                                            side(2, Color(ProcessColor::rgb(0, 0, 1)), false),
                                            side(3, Color(ProcessColor::luma(0)), true),
                                            side(1.5, Color(ProcessColor::rgb(0, 1, 0)), false));
  Corners<Rel<Abs>> radius = Corners<Rel<Abs>>::splat(Rel<Abs>(Abs::pt(6)));
  std::optional<Paint> fill = Color(ProcessColor::luma(0.9));
  Size size(Abs::pt(200), Abs::pt(80));
  for (auto _ : state) benchmark::DoNotOptimize(rect_shapes(size, radius, fill, strokes));
}
BENCHMARK(BM_RectShapesFourStrokes);

// A closed polygon of 100 segments round a circle, asked about its centre.
void BM_CurveContains100Segments(benchmark::State& state) {
  Curve curve;
  for (int i = 0; i < 100; i++) {
    double angle = 2.0 * M_PI * i / 100.0;
    Point p(Abs::pt(100 + 50 * std::cos(angle)), Abs::pt(100 + 50 * std::sin(angle)));
    if (i == 0) {
      curve.move_(p);
    } else {
      curve.line(p);
    }
  }
  curve.close();
  Point center(Abs::pt(100), Abs::pt(100));
  for (auto _ : state) benchmark::DoNotOptimize(curve.contains(FillRule::NonZero, center));
}
BENCHMARK(BM_CurveContains100Segments);

// Raw pixels of 720 × 360 in a 500 pt square; the decoding cache holds the raster after the first.
void BM_LayoutImageWarm(benchmark::State& state) {
  static MemoryWorld* world = new MemoryWorld(default_library(), "/bench-image.rnl", "");
  Bytes bytes = Bytes::from_string(std::string(size_t{720} * 360 * 3, '\x40'));
  ImageElem elem{LoadedSource{DataSource(bytes), LoadedData{Span::detached(), std::nullopt, bytes}},
                 Smart<ImageFormat>::custom(ImageFormat::pixel(PixelFormat{PixelEncoding::Rgb8, 720, 360})),
                 {}, {}, {}, {}, {}, {}, {}, {}};
  Content image = pack(std::move(elem));
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines(), world, nullptr, nullptr, &world->library()};
  Styles styles;
  LayoutRegion region{Size(Abs::pt(500), Abs::pt(500)), Axes<bool>(false, false)};
  for (auto _ : state)
    benchmark::DoNotOptimize(layout_image(image, engine, Locator::root(), StyleChain(styles), region).is_ok());
}
BENCHMARK(BM_LayoutImageWarm);

}  // namespace
}  // namespace runel
