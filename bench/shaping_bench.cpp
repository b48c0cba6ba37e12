// Text shaping: a mebibyte of English prose shaped paragraph by paragraph with the built-in faces,
// and a shaping plan that the process-wide memo already holds.
#include <benchmark/benchmark.h>

#include <hb.h>

#include <string>
#include <vector>

#include "inline/shaping_plan.h"
#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/font_lookup.h"
#include "runel/layout/shaping.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace {

// Both benchmarks share this world. It is built on the first call and never deleted, so no
// destructor runs for it at exit.
const MemoryWorld& bench_world() {
  static MemoryWorld* world = [] {
    auto* w = new MemoryWorld(default_library(), "/main.rnl", "");
    w->add_builtin_fonts();
    return w;
  }();
  return *world;
}

// Paragraphs of about 1.5 KiB of ordinary words with punctuation, 1 MiB in all.
std::vector<std::string> prose() {
  static const char* kWords[] = {"the",     "office",   "of",        "typesetting", "is",     "to",      "make",
                                 "reading", "easy,",    "and",       "a",           "good",   "page",    "shows",
                                 "its",     "structure", "without",  "effort.",     "Words",  "flow",    "into",
                                 "lines",   "that",     "break",     "well;",       "fine",   "spacing", "matters."};
  std::vector<std::string> paragraphs;
  // The fixed seed makes the text identical in every run, which keeps timings comparable.
  size_t total = 0, word = 7;
  // The check comes before each paragraph, so the total passes 1 MiB by less than one paragraph.
  while (total < (1u << 20)) {
    std::string paragraph;
    while (paragraph.size() < 1500) {
      // From seed 7 the first step gives 7724619060 mod 2^31 = 1282168116, and that mod 28 words
      // is 12, so the text starts with "page".
      word = (word * 1103515245 + 12345) % 2147483648u;
      if (!paragraph.empty()) paragraph += ' ';
      paragraph += kWords[word % std::size(kWords)];
    }
    total += paragraph.size();
    paragraphs.push_back(std::move(paragraph));
  }
  return paragraphs;
}

void BM_ShapeProse1MiB(benchmark::State& state) {
  std::vector<std::string> paragraphs = prose();
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines(), &bench_world(), nullptr, nullptr, nullptr};
  Styles styles;
  StyleChain chain(styles);
  // A paragraph ends at 1,511 bytes at most (1,499, a space and the 11 letters of "typesetting"),
  // so 2,048 levels cover each one. Longer paragraphs need a larger vector.
  std::vector<uint8_t> levels(2048, 0);
  size_t bytes = 0;
  for (auto _ : state) {
    // Reset on each pass, so it ends as the size of one pass, which is multiplied by the iteration
    // count below.
    bytes = 0;
    for (const std::string& paragraph : paragraphs) {
      // Fresh items for each paragraph keep the output from piling up; creating and freeing them
      // is part of the measured time.
      InlineItems items;
      shape_text_range(items, engine, paragraph, levels, ByteRange{0, paragraph.size()}, chain);
      benchmark::DoNotOptimize(items.data());
      bytes += paragraph.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ShapeProse1MiB)->Unit(benchmark::kMillisecond);

void BM_ShapingPlanHit(benchmark::State& state) {
  FontVariations none;
  // The result is dereferenced at once, so the family has to be among the built-in fonts that
  // bench_world() adds.
  FontInstance font = *lookup_family_font(bench_world(), FontFamily::with_coverage("Libertinus Serif", std::nullopt),
                                          FontVariant{FontStyle::Normal, FontWeight{400}, FontStretch{1000}}, none,
                                          Abs::pt(11));
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = HB_DIRECTION_LTR;
  props.script = HB_SCRIPT_LATIN;
  props.language = hb_language_from_string("en", 2);
  // Value 0 from the first cluster to the global end turns kerning off for the whole text.
  std::vector<hb_feature_t> features = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, HB_FEATURE_GLOBAL_END}};
  // This untimed call fills the memo; the loop must repeat the same font, properties and features
  // to measure a hit.
  benchmark::DoNotOptimize(shaping_plans::get(font, props, features));
  for (auto _ : state) benchmark::DoNotOptimize(shaping_plans::get(font, props, features));
}
BENCHMARK(BM_ShapingPlanHit);

}  // namespace
}  // namespace runel
