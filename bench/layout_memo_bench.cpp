// Memoised layout of a 100-page document (a heading and seven paragraphs per page, a page break every
// ten pages): laid out cold (every cache emptied first), again unchanged, and after one letter of a
// middle paragraph changed (the next letter each iteration, so no text repeats; the edit and the
// evaluation are outside the measured time). Goals: the unchanged relayout under 1 ms, the edited
// one under 5% of the cold layout.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "runel/compiler/library.h"
#include "runel/eval/eval.h"
#include "runel/eval/memory_world.h"
#include "runel/layout/pages.h"
#include "runel/memo/eviction.h"

#include "layout_document.h"

namespace runel {
namespace {

constexpr size_t kPages = 100;

std::string make_document() {
  std::string text;
  for (size_t p = 0; p < kPages; p++) {
    text += "= Section " + std::to_string(p) + "\n\n";
    for (size_t i = 0; i < 7; i++) text += bench::layout_paragraph(p * 7 + i) + "\n\n";
    if (p % 10 == 9 && p + 1 < kPages) text += "#pagebreak()\n\n";
  }
  return text;
}

// The document as a project: its main source edited in place and evaluated again.
class Project {
 public:
  Project() : m_text(make_document()), m_world(default_library(), "layout-memo.rnl", m_text) {
    m_world.add_builtin_fonts();
    m_source = m_world.source(m_world.main()).release_value();
    // The middle page's third paragraph.
    m_middle = m_text.find(bench::layout_paragraph((kPages / 2) * 7 + 2));
    m_middle_end = m_middle + bench::layout_paragraph((kPages / 2) * 7 + 2).size();
    m_next = m_middle;
  }

  bool evaluate() {
    Sink sink;
    TraceTarget no_target;
    SourceResult<Module> module = eval(m_world, m_world.library(), no_target, sink, Route::root(), *m_source);
    if (module.is_err()) return false;
    m_content = module.value().content();
    return true;
  }

  // The next letter of the middle paragraph, one further along the alphabet; past the paragraph's
  // end the walk starts over, each letter then one step further still. A 'z' becomes an 'a': the
  // walk would otherwise search forever once every letter is one, which a few thousand edits of
  // the repetitions sharing the project reach.
  bool edit_next_letter() {
    while (m_text[m_next] < 'a' || m_text[m_next] > 'z') advance();
    m_text[m_next] = m_text[m_next] == 'z' ? 'a' : static_cast<char>(m_text[m_next] + 1);
    advance();
    m_source->replace(m_text);
    return evaluate();
  }

  SourceResult<PagedDocument> lay_out() {
    Sink sink;
    Route route = Route::root();
    Engine engine{sink, route, routines(), &m_world, nullptr, nullptr, &m_world.library()};
    return create(engine, m_content, StyleChain());
  }

 private:
  void advance() { m_next = m_next + 1 < m_middle_end ? m_next + 1 : m_middle; }

  std::string m_text;
  MemoryWorld m_world;
  std::optional<Source> m_source;
  Content m_content;
  size_t m_middle = 0;
  size_t m_middle_end = 0;
  size_t m_next = 0;
};

bool lay_out_or_skip(benchmark::State& state, Project& project) {
  SourceResult<PagedDocument> document = project.lay_out();
  if (document.is_ok()) {
    benchmark::DoNotOptimize(document);
    return true;
  }
  state.SkipWithError(("layout failed: " + document.error()[0].message.str()).c_str());
  return false;
}

void BM_LayoutMemoCold(benchmark::State& state) {
  Project project;
  if (!project.evaluate()) return state.SkipWithError("evaluation failed");
  for (auto _ : state) {
    state.PauseTiming();
    memo::evict(0);
    state.ResumeTiming();
    if (!lay_out_or_skip(state, project)) break;
  }
}

void BM_LayoutMemoUnchanged(benchmark::State& state) {
  Project project;
  if (!project.evaluate()) return state.SkipWithError("evaluation failed");
  if (!lay_out_or_skip(state, project)) return;
  for (auto _ : state) {
    if (!lay_out_or_skip(state, project)) break;
  }
}

void BM_LayoutMemoEdited(benchmark::State& state) {
  // One project for every repetition, so that no repetition repeats an earlier one's edits.
  static Project* const shared = new Project();
  Project& project = *shared;
  if (!project.evaluate()) return state.SkipWithError("evaluation failed");
  if (!lay_out_or_skip(state, project)) return;
  for (auto _ : state) {
    state.PauseTiming();
    bool evaluated = project.edit_next_letter();
    state.ResumeTiming();
    if (!evaluated) {
      state.SkipWithError("evaluation failed");
      break;
    }
    if (!lay_out_or_skip(state, project)) break;
  }
}

BENCHMARK(BM_LayoutMemoCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayoutMemoUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LayoutMemoEdited)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace runel
