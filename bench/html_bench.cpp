// Realization of a document of about 100 pages (sections of prose with strong and emphasized
// text, links, bullet and numbered lists and terms) for the HTML target, beside the same document
// realized for paged output. Goal: the HTML realization within 1.5 times the paged one.
//
// Also 1,000 equations of the benchmark document's form realized into MathML (goal: 20 µs an
// equation), and one 5 MB PNG written as a data URL, first converted and then from the memo
// (goal: a hit under 1 µs).
//
// Evaluation runs once outside the measured loop; each iteration starts from fresh arenas.
//
// Also single calls of the typed element functions, html.img with six attributes and html.input
// with ten, on arguments evaluated once. Goal: under 5 µs per call.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/html/tables.h"
#include "runel/html/typed.h"
#include "runel/library/foundations/args.h"
#include "runel/library/gen/foundations/target.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/library_builder.h"
#include "runel/library/visualize/image.h"
#include "runel/library/visualize/raster.h"
#include "runel/memo/cache.h"
#include "runel/realize/realize.h"
#include "runel/web_image/web_image.h"

namespace runel {
namespace {

std::string make_document() {
  std::string text;
  for (int i = 0; i < 100; i++) {
    std::string n = std::to_string(i);
    text += "= Section " + n + "\n\n";
    for (int p = 0; p < 4; p++) {
      text += "A paragraph with *strong* and _emphasized_ words, a #link(\"https://example.com/" + n +
              "\")[link] and more text to fill the line, followed by another sentence of plain prose.\n\n";
    }
    text += "- first item\n- second item with #link(\"https://example.org\")[a link]\n- third item\n\n";
    text += "+ one\n+ two\n+ three\n\n/ Term: its description\n/ Other: another one\n\n";
  }
  return text;
}

std::string make_equations() {
  std::string text;
  for (int i = 0; i < 500; i++) {
    text += "$ sum_(i=0)^n i = (n (n + 1)) / 2 $ and inline $a^2 + b^2 = c^2$.\n\n";
  }
  return text;
}

void realize_for(benchmark::State& state, Target target, const std::string& text) {
  static const Library library =
      LibraryBuilder::from_routines(routines()).with_features(Features().with(Feature::Html)).build();
  MemoryWorld world(library, "html-bench.rnl", text);
  Source source = world.source(world.main()).release_value();
  TraceTarget no_target;
  Sink eval_sink;
  SourceResult<Module> module = eval(world, library, no_target, eval_sink, Route::root(), source);
  if (module.is_err()) {
    state.SkipWithError(("evaluation failed: " + module.error()[0].message.str()).c_str());
    return;
  }
  const Content content = module.value().content();
  Styles root = Styles::from(TargetElem::set_target(target));
  size_t pairs = 0;
  for (auto _ : state) {
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, routines(), &world, nullptr, nullptr, &library};
    RealizeArenas arenas;
    SplitLocator locator = Locator::root().split();
    SourceResult<RealizedPairs> result =
        realize(RealizeMode::document(nullptr), engine, locator, arenas, content, StyleChain(root));
    if (result.is_err()) {
      state.SkipWithError(("realization failed: " + result.error()[0].message.str()).c_str());
      break;
    }
    pairs = result.value().size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}

// The arguments written in `args` as an arguments value, evaluated once.
std::optional<Args> evaluate_args(const std::string& args) {
  static const Library library =
      LibraryBuilder::from_routines(routines()).with_features(Features().with(Feature::Html)).build();
  MemoryWorld world(library, "html-call-bench.rnl", "#let args = arguments(" + args + ")");
  Source source = world.source(world.main()).release_value();
  TraceTarget no_target;
  Sink sink;
  SourceResult<Module> module = eval(world, library, no_target, sink, Route::root(), source);
  if (module.is_err()) return std::nullopt;
  return module.value().scope().get("args")->value().as<Args>();
}

void call_typed(benchmark::State& state, std::string_view name, const std::string& text) {
  const html::ElemInfo* info = nullptr;
  for (const html::ElemInfo& row : html::HTML_ELEMENTS) {
    if (row.name == name) info = &row;
  }
  std::optional<Args> args = evaluate_args(text);
  if (!info || !args) {
    state.SkipWithError("the arguments did not evaluate");
    return;
  }
  for (auto _ : state) {
    Args call = *args;
    SourceResult<Value> result = html::call_typed_element(*info, call);
    if (result.is_err()) {
      state.SkipWithError(("call failed: " + result.error()[0].message.str()).c_str());
      break;
    }
    benchmark::DoNotOptimize(result);
  }
}

void BM_TypedImgSixAttributes(benchmark::State& state) {
  call_typed(state, "img",
             "src: \"a.png\", alt: \"A picture\", width: 640, height: 480, loading: \"lazy\", "
             "srcset: ((src: \"a.png\", width: 640), (src: \"b.png\", density: 2))");
}
void BM_TypedInputTenAttributes(benchmark::State& state) {
  call_typed(state, "input",
             "type: \"number\", name: \"count\", value: 3, min: 1, max: 10, step: \"any\", disabled: true, "
             "required: true, placeholder: \"How many?\", class: (\"field\", \"wide\")");
}
BENCHMARK(BM_TypedImgSixAttributes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedInputTenAttributes)->Unit(benchmark::kMicrosecond);

void BM_RealizeForHtml(benchmark::State& state) { realize_for(state, Target::Html, make_document()); }
void BM_RealizeForPaged(benchmark::State& state) { realize_for(state, Target::Paged, make_document()); }
BENCHMARK(BM_RealizeForHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealizeForPaged)->Unit(benchmark::kMillisecond);

// The time per equation is the iteration's over 1,000.
void BM_EquationsToMathml(benchmark::State& state) {
  realize_for(state, Target::Html, make_equations());
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_EquationsToMathml)->Unit(benchmark::kMillisecond);

// Noise, so that the PNG stays about as large as its pixels.
std::shared_ptr<const Image> large_png() {
  constexpr uint32_t kSide = 1300;
  std::vector<uint8_t> pixels(size_t{kSide} * kSide * 3);
  uint32_t x = 12345;
  for (uint8_t& b : pixels) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  RasterImage raw = RasterImage::new_impl(Bytes::from_vec(std::move(pixels)),
                                          PixelFormat{PixelEncoding::Rgb8, kSide, kSide}, std::nullopt)
                        .release_value();
  WebImage png = WebImage::new_(*Image::new_(raw, std::nullopt, std::nullopt));
  RasterImage file = RasterImage::new_impl(png.data, ExchangeFormat::Png, std::nullopt).release_value();
  return Image::new_(file, std::nullopt, std::nullopt);
}

void BM_PngDataUrl(benchmark::State& state) {
  static const std::shared_ptr<const Image> image = large_png();
  const bool cold = state.range(0) == 0;
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      memo::evict(0);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(WebImage::new_(*image).to_base64_url());
  }
  state.counters["bytes"] = static_cast<double>(image->raster().data().deref().size());
}
BENCHMARK(BM_PngDataUrl)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace runel
