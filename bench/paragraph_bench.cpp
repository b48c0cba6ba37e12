// Paragraph lines: collecting and preparing a 500-word English paragraph, building a candidate line
// of about twelve words, committing one line. Goals: 0.25 ms, 1 µs and 4 µs, the paragraphs' share
// of a page's layout budget. The same paragraph with twenty of its words in filled boxes: within
// 1.2 times the plain one. Line breaking of 100 to 10,000 words, 400 pt wide, ragged and
// justified: goals 50,000 lines/s first fit, 20,000 lines/s total fit, flat per line as it grows.
// The 500 words laid out into committed lines, plain and under an evading underline: goal within
// 1.3 times of plain.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/inline_line.h"
#include "runel/layout/linebreak.h"
#include "runel/library/engine/route.h"
#include "runel/library/engine/sink.h"
#include "runel/library/foundations/packed.h"
#include "runel/library/gen/layout/container.gen.h"
#include "runel/library/introspection/split_locator.h"
#include "runel/library/text/deco.h"
#include "runel/library/text/space.h"
#include "runel/library/text/text_elem.h"

namespace runel {
namespace {

const MemoryWorld& paragraph_world() {
  static MemoryWorld* world = [] {
    auto* w = new MemoryWorld(default_library(), "/main.rnl", "");
    w->add_builtin_fonts();
    return w;
  }();
  return *world;
}

// Words as realization hands them over: a text element per word, spaces between; with `boxed`,
// every `boxed`-th word sits in a filled box.
std::vector<Content> words(size_t count = 500, size_t boxed = 0) {
  static const char* kWords[] = {"the",  "office", "of",    "typesetting", "is",   "to",      "make",  "reading",
                                 "easy,", "and",   "a",     "good",        "page", "shows",   "its",   "structure",
                                 "without", "effort.", "Words", "flow",   "into", "lines",   "that",  "break"};
  std::vector<Content> out;
  size_t word = 7;
  for (size_t i = 0; i < count; ++i) {
    word = (word * 1103515245 + 12345) % 2147483648u;
    if (i > 0) out.push_back(SpaceElem::shared());
    Content text = TextElem::packed(Str(kWords[word % std::size(kWords)]));
    if (boxed == 0 || (i + 1) % boxed != 0) {
      out.push_back(std::move(text));
      continue;
    }
    BoxElem box;
    box.fill = std::optional<Paint>(Paint(Color(ProcessColor::rgb(0.9, 0.9, 0.9))));
    box.body = std::optional<Content>(std::move(text));
    out.push_back(pack(std::move(box)));
  }
  return out;
}

struct Fixture {
  Sink sink;
  Route route = Route::root();
  Engine engine{sink, route, routines(), &paragraph_world(), nullptr, nullptr, nullptr};
  std::vector<Content> contents;
  Styles styles;
  std::vector<std::pair<const Content*, StyleChain>> children;
  InlineConfig config;

  explicit Fixture(size_t count = 500, size_t boxed = 0) : contents(words(count, boxed)) {
    for (const Content& content : contents) children.emplace_back(&content, StyleChain(styles));
  }
  PreparedParagraph prepare() {
    SplitLocator locator(0, nullptr);
    CollectedInline collected =
        collect_inline_items(children, engine, locator, config, Size(Abs::pt(400), Abs::pt(600))).value();
    return prepare_paragraph(engine, config, std::move(collected));
  }
};

// About twelve words from the start, ending after a space.
ByteRange twelve_words(const PreparedParagraph& prepared) {
  size_t spaces = 0;
  for (size_t i = 0; i < prepared.text->size(); ++i) {
    if ((*prepared.text)[i] == ' ' && ++spaces == 12) return {0, i + 1};
  }
  return {0, prepared.text->size()};
}

void BM_CollectAndPrepare500Words(benchmark::State& state) {
  Fixture fixture;
  for (auto _ : state) benchmark::DoNotOptimize(fixture.prepare());
}
BENCHMARK(BM_CollectAndPrepare500Words)->Unit(benchmark::kMicrosecond);

// Each box's body comes from the memoised fragment layout after the first iteration, as it does
// when a page is laid out again.
void BM_CollectAndPrepare500WordsTwentyBoxes(benchmark::State& state) {
  Fixture fixture(500, 25);
  for (auto _ : state) benchmark::DoNotOptimize(fixture.prepare());
}
BENCHMARK(BM_CollectAndPrepare500WordsTwentyBoxes)->Unit(benchmark::kMicrosecond);

void BM_BuildLineOf12Words(benchmark::State& state) {
  Fixture fixture;
  PreparedParagraph prepared = fixture.prepare();
  ByteRange range = twelve_words(prepared);
  for (auto _ : state) {
    benchmark::DoNotOptimize(build_line(fixture.engine, prepared, range, Breakpoint::normal(), nullptr));
  }
}
BENCHMARK(BM_BuildLineOf12Words)->Unit(benchmark::kNanosecond);

void BM_CommitLine(benchmark::State& state) {
  Fixture fixture;
  PreparedParagraph prepared = fixture.prepare();
  InlineLine line = build_line(fixture.engine, prepared, twelve_words(prepared), Breakpoint::normal(), nullptr);
  for (auto _ : state) {
    SplitLocator locator(0, nullptr);
    benchmark::DoNotOptimize(commit_line(fixture.engine, prepared, line, Abs::pt(400), Abs::pt(600), locator));
  }
}
BENCHMARK(BM_CommitLine)->Unit(benchmark::kNanosecond);

// Arguments: words, total fit (0 or 1), justified (0 or 1).
void BM_Linebreak(benchmark::State& state) {
  Fixture fixture(static_cast<size_t>(state.range(0)));
  fixture.config.linebreaks = state.range(1) ? Linebreaks::Optimized : Linebreaks::Simple;
  fixture.config.justify = state.range(2) != 0;
  // As layout resolves the defaults: hyphenation follows justification, the language is shared.
  fixture.config.hyphenate = fixture.config.justify;
  fixture.config.lang = Lang::parse("en").value();
  PreparedParagraph prepared = fixture.prepare();
  size_t lines = 0;
  for (auto _ : state) {
    std::vector<InlineLine> broken = linebreak(fixture.engine, prepared, Abs::pt(400));
    lines += broken.size();
    benchmark::DoNotOptimize(broken);
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Linebreak)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}, {0, 1}})
    ->ArgNames({"words", "optimized", "justified"})
    ->Unit(benchmark::kMicrosecond);

// Argument: underlined (0 or 1). Breaks the prepared paragraph and commits every line, which is
// where decorations are drawn.
void BM_LayOut500WordsUnderlined(benchmark::State& state) {
  Fixture fixture;
  if (state.range(0)) {
    fixture.styles.push(TextElem::set_deco(Decoration{{DecorationLine::Underline{}}, Abs::zero()}));
    fixture.children.clear();
    for (const Content& content : fixture.contents) fixture.children.emplace_back(&content, StyleChain(fixture.styles));
  }
  PreparedParagraph prepared = fixture.prepare();
  for (auto _ : state) {
    SplitLocator locator(0, nullptr);
    for (const InlineLine& line : linebreak(fixture.engine, prepared, Abs::pt(400))) {
      benchmark::DoNotOptimize(commit_line(fixture.engine, prepared, line, Abs::pt(400), Abs::pt(600), locator));
    }
  }
}
BENCHMARK(BM_LayOut500WordsUnderlined)->Arg(0)->Arg(1)->ArgName("underlined")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace runel
